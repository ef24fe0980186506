// The wait window and the small dialogs: the CSV column chooser's rows and ticks, the
// scale dialog's check on OK, and pictures of the wait window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "controls/Klabelededit.h"
#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"
#include "shell/smallforms.h"
#include "shell/wait.h"
#include "support/grab.h"

namespace {

// Builds rows whose third field counts up from 0 in list order, so the third row gets 2. The first
// test reads that number back as ParamIndex to show that saving keeps a row's identity.
std::vector<Config_item> Items(std::initializer_list<std::pair<const char *, bool>> rows)
{
    std::vector<Config_item> items;
    int j = 0;
    for (const auto &[name, selected] : rows)
        items.push_back(Config_item{name, 1, j++, selected});
    return items;
}

TEST(CsvColumnChooser, RowsFollowTheListAndTicksGoBackToIt)
{
    TfmCSVConfig form;
    KAdvColumnGrid *grid = form.AdvColGridCSVConfig;
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("Log Name"));
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("Enable Output to CSV File"));

    form.Items = Items({{"H2S", true}, {"SO2", false}, {"Total S", true}});
    // FormShow() is called directly, so the grid is filled from Items without showing the window.
    // It has to be called again after each change of Items.
    form.FormShow();
    // Row 0 is the heading, so three items make four rows and item i stands on row i + 1: SO2,
    // item 1, is read from row 2. Cells are addressed column first.
    ASSERT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("SO2"));
    bool ticked = false;
    ASSERT_TRUE(grid->GetCheckBoxState(1, 1, ticked));
    EXPECT_TRUE(ticked);

    // One tick is taken away, one is set and the third row is left alone, so the save is checked
    // in both directions and for a row nobody touched.
    grid->SetCheckBoxState(1, 1, false);
    grid->SetCheckBoxState(1, 2, true);
    form.SaveExitClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.Items[0].Selected);
    EXPECT_TRUE(form.Items[1].Selected);
    EXPECT_TRUE(form.Items[2].Selected);
    EXPECT_EQ(form.Items[2].ParamIndex, 2);

    // A shorter list replaces every row of the longer one.
    form.Items = Items({{"CH4", false}});
    form.FormShow();
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(0, 1), QStringLiteral("CH4"));

    // With no items the heading row alone remains, and saving then must cope with a grid that has
    // no item rows.
    form.Items.clear();
    form.FormShow();
    EXPECT_EQ(grid->RowCount(), 1);
    form.SaveExitClick();
    EXPECT_TRUE(form.Items.empty());
}

TEST(CsvColumnChooser, ChooseReturnsTheTicksOnlyAfterSaveAndExit)
{
    TfmCSVConfig form;
    std::vector<Config_item> rows = Items({{"H2S", true}, {"SO2", false}});
    // Choose() does not return until the dialog has ended, so the user's part is queued
    // beforehand; the zero timer fires once an event loop runs inside the call.
    QTimer::singleShot(0, &form, [&form] {
        form.AdvColGridCSVConfig->SetCheckBoxState(1, 1, false);
        form.AdvColGridCSVConfig->SetCheckBoxState(1, 2, true);
        form.SaveExit->click();
    });
    ASSERT_TRUE(form.Choose(rows));
    EXPECT_FALSE(rows[0].Selected);
    EXPECT_TRUE(rows[1].Selected);

    // The first round left rows[0] unticked. Ticking it in the grid and then rejecting must leave
    // it so, which shows that the caller's rows are not written while the grid is being edited.
    QTimer::singleShot(0, &form, [&form] {
        form.AdvColGridCSVConfig->SetCheckBoxState(1, 1, true);
        form.reject();
    });
    EXPECT_FALSE(form.Choose(rows));
    EXPECT_FALSE(rows[0].Selected);
}

TEST(ScaleDialog, OkClosesOnlyWithTwoNumbers)
{
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    // The plain pointer is taken before the move, because the unique_ptr is empty afterwards and
    // the test still has to read the recorded messages.
    platform::ScriptedDialogService *dialogs = scripted.get();
    platform::SetDialogs(std::move(scripted));
    TfrmScaleDlg dialog;
    EXPECT_EQ(dialog.ledMinY->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.ledMaxY->text(), QStringLiteral("100"));
    dialog.show();
    // An empty maximum is not a number: OK must leave the dialog open and put a message on record
    // with the scripted service, where no real message box waits for an answer.
    dialog.ledMaxY->setText(QString());
    dialog.btnOKClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialogs->Records().empty());
    // A fraction counts as a number, and the minimum still holds its initial 0, so this OK accepts
    // and closes.
    dialog.ledMaxY->setText(QStringLiteral("250.5"));
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // The service was set for the whole program, not for this dialog, so it is taken out again
    // before other tests run.
    platform::SetDialogs(nullptr);
}

TEST(SmallForms, AutoCreatedFormsKeepTheirValuesUntilCleanedUp)
{
    // Repeated calls hand out the same dialog, so an index set through one call is seen by the
    // next. After the cleanup the next call makes a new one, which starts at 0 again.
    NewModbusDlg()->SetItemIndex(2);
    EXPECT_EQ(NewModbusDlg()->ItemIndex(), 2);
    EXPECT_EQ(NewModbusDlg()->windowTitle(), QStringLiteral("Create Modbus"));
    EXPECT_EQ(frmSplash()->ProgressBar1->maximum(), 20);
    EXPECT_EQ(frmSplash()->size(), QSize(411, 302));
    CleanupSmallForms();
    EXPECT_EQ(NewModbusDlg()->ItemIndex(), 0);
    // The check above has just created the dialog anew, so a second cleanup is needed to leave
    // nothing behind.
    CleanupSmallForms();
}

TEST(WaitWindow, StepsStopAtTheMaximumAndThePictureShowsTheParts)
{
    TWait *wait = Wait();
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Information"));
    // Four steps of 2 would add up to 8; the value must stop at the maximum of 5 instead of
    // passing it or wrapping round.
    wait->Progress->setMaximum(5);
    wait->Progress->SetStep(2);
    for (int i = 0; i < 4; ++i)
        wait->Progress->StepIt();
    EXPECT_EQ(wait->Progress->value(), 5);
    wait->Progress->setValue(3);
    wait->AniIcon1->NextFrame();
    wait->show();
    // Picture grabs a window at the size it has, so the window is fitted to its contents before
    // the grab.
    wait->adjustSize();
    const testsupport::Picture shot(wait, QStringLiteral("wait_window.png"));
    ASSERT_TRUE(shot.Saved());
    EXPECT_TRUE(shot.ShowsText(wait->Label1, QStringLiteral("Processing Data, Please Wait...")));
    EXPECT_TRUE(shot.ShowsWhole(wait->AniIcon1));
    // Three of five: the segments fill three fifths of the bar.
    TAdvProgressBar *bar = wait->Progress;
    EXPECT_TRUE(shot.ShowsWhole(bar));
    // Walks along the middle of the bar and keeps the last pixel in the level colour, so gaps
    // between segments do not matter. A bar 200 wide must end near 120, give or take 10. If the
    // colour is not found, end stays -1 and the check fails.
    int end = -1;
    for (int x = 0; x < bar->width(); ++x)
        if (shot.ColourAt(bar, QPoint(x, bar->height() / 2)) == bar->LevelColor())
            end = x;
    EXPECT_NEAR(end, bar->width() * 3 / 5, bar->width() / 20);

    // The splash window's bar at 7 of 20 is filled about a third of its length.
    frmSplash()->ProgressBar1->setValue(7);
    const testsupport::Picture splash(frmSplash(), QStringLiteral("splash.png"));
    QProgressBar *loading = frmSplash()->ProgressBar1;
    EXPECT_TRUE(splash.ShowsWhole(loading));
    // At 7 of 20 the fill ends at 35 % of the length. The two points lie at 20 % and 50 %, well to
    // either side of that edge, so small differences in drawing do not move them across it.
    const QPoint filled(loading->width() / 5, loading->height() / 2), empty(loading->width() / 2, loading->height() / 2);
    EXPECT_NE(splash.ColourAt(loading, filled), splash.ColourAt(loading, empty));
    EXPECT_EQ(splash.ColourAt(loading, empty), loading->palette().color(QPalette::Base));
    CleanupWait();
    CleanupSmallForms();
}

} // namespace
