// A form holding one of each control, filled with values through the protocol, grabbed to a
// PNG: every control's area must show something besides its background.
#include <QFormLayout>
#include <QImage>
#include <QSet>

#include "control_fixture.h"
#include "controls/Pendrix.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kbitbtn.h"
#include "controls/Kbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcheckbox32.h"
#include "controls/Kchecklistbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kgroupbox.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Klistbox.h"
#include "controls/Klistview.h"
#include "controls/Kpanel.h"
#include "controls/Kprogressbar.h"
#include "controls/Kradiobutton.h"
#include "controls/Kradiogroup.h"
#include "controls/Kscrollbar.h"
#include "controls/Kscrollbox.h"
#include "controls/Kspeedbutton.h"
#include "controls/Kstatusbar.h"
#include "controls/Ktabcontrol.h"
#include "controls/Ktrackbar.h"
#include "controls/Ktreelist.h"
#include "controls/Kupdown.h"
#include "fake_glue.h"
#include "support/grab.h"

namespace {

class ScreenshotTest : public ControlsTest {};

// Sets the id and the database switch before the control is registered, then returns the same
// pointer, so a control can be created, bound and added in one expression. The ids passed in run
// from 1 to 11 and match the list given to FakeGlue below.
template <class T>
T *Bound(T *control, TDbId id)
{
    control->DbId = id;
    control->UseDatabase = true;
    return control;
}

// The page's part of a lamp: pick the picture from the state the image has set.
void ShowLamp(KStateImage *image, Qt::GlobalColor on)
{
    // The handler is stored in the image it captures, so the pointer lasts as long as the handler
    // does. State must be up to date before the handler runs, because it alone picks the colour: 1
    // gives the "on" colour, anything else dark grey.
    image->OnDBPointValueChanged = [image, on](QObject *, const char *) {
        QPixmap lamp(20, 20);
        lamp.fill(image->State == 1 ? on : Qt::darkGray);
        image->setPixmap(lamp);
    };
}

// Counts the different pixel values inside the rectangle. The rectangle is clipped to the image
// first, so pixel() is not asked for a point outside it; a rectangle wholly outside becomes empty
// and gives 0. QRect's bottom() and right() are the last row and column inside it, hence the <= in
// both loops.
int DistinctIn(const QImage &image, const QRect &rect)
{
    QSet<QRgb> colours;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

TEST_F(ScreenshotTest, FormWithEveryControlShowsItsValues)
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Every control"));
    auto *layout = new QFormLayout(&form);
    std::vector<std::pair<QString, QWidget *>> rows;
    // The layout belongs to the form, so addRow makes each widget a child of the form, which
    // deletes it at the end of the test. The rows list only borrows the pointers, for the pixel
    // check at the end.
    auto add = [&](const QString &caption, QWidget *w) {
        w->setObjectName(caption);
        layout->addRow(caption, w);
        rows.emplace_back(caption, w);
    };

    add(QStringLiteral("TKEdit"), Bound(new TKEdit, 1));
    auto *labeled = Bound(new TKLabeledEdit, 2);
    add(QStringLiteral("TKLabeledEdit"), labeled);
    auto *combo = Bound(new TKComboBox, 3);
    // The items must be there before a value arrives: the published "1" is a zero-based index and
    // selects "Stream 2".
    combo->addItems({QStringLiteral("Stream 1"), QStringLiteral("Stream 2"), QStringLiteral("Stream 3")});
    add(QStringLiteral("TKComboBox"), combo);
    auto *group = Bound(new TKRadioGroup, 4);
    group->setTitle(QStringLiteral("Units"));
    group->SetColumns(2);
    group->SetItems({QStringLiteral("ppm"), QStringLiteral("mg/m3")});
    add(QStringLiteral("TKRadioGroup"), group);
    auto *radio = Bound(new TKRadioButton, 5);
    radio->setText(QStringLiteral("Enabled"));
    add(QStringLiteral("TKRadioButton"), radio);
    auto *check = Bound(new TKCheckBox, 6);
    check->setText(QStringLiteral("Alarm bit 2"));
    // The value published for this box is 4, which is 1 << 2, so bit 2 is the only bit set.
    check->WatchBitNumber = bnBit2;
    add(QStringLiteral("TKCheckBox"), check);
    auto *check32 = Bound(new TKCheckBox32, 7);
    check32->setText(QStringLiteral("Alarm bit 31"));
    // The highest bit of a 32-bit value: the published 2147483648 is 1 << 31, one more than a
    // signed 32-bit integer can hold.
    check32->WatchBitNumber = bnBit31;
    add(QStringLiteral("TKCheckBox32"), check32);
    add(QStringLiteral("TKLabel"), Bound(new TKLabel, 8));
    auto *image = Bound(new TKImage, 9);
    ShowLamp(image, Qt::red);
    add(QStringLiteral("TKImage"), image);
    auto *image16 = Bound(new KTImage16, 10);
    image16->WatchBitNumber = bnBit8;
    ShowLamp(image16, Qt::green);
    add(QStringLiteral("KTImage16"), image16);
    auto *scroll = Bound(new TKScrollBar, 11);
    scroll->setRange(0, 100);
    add(QStringLiteral("TKScrollBar"), scroll);

    auto *upEdit = new QLineEdit;
    add(QStringLiteral("Up-down edit"), upEdit);
    auto *updown = new TKUpDown;
    updown->SetAssociatedControl(upEdit);
    add(QStringLiteral("TKUpDown"), updown);
    auto *checks = new TKCheckListBox;
    // Passing the list to the constructor inserts the item and makes the list its owner, so no
    // addItem call follows.
    auto *item = new QListWidgetItem(QStringLiteral("Log 1"), checks);
    item->setCheckState(Qt::Checked);
    checks->setMaximumHeight(40);
    add(QStringLiteral("TKCheckListBox"), checks);
    auto *progress = new TKProgressBar;
    progress->setValue(60);
    add(QStringLiteral("TKProgressBar"), progress);
    auto *track = new TKTrackBar;
    track->setValue(40);
    add(QStringLiteral("TKTrackBar"), track);
    auto *panel = new TKPanel;
    // A panel has no text here, so its raised frame has to supply the colours that differ from the
    // background. The minimum height below keeps room for it.
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setMinimumHeight(16);
    add(QStringLiteral("TKPanel"), panel);
    auto *button = new TKButton;
    button->setText(QStringLiteral("Apply"));
    add(QStringLiteral("TKButton"), button);
    auto *box = new TKGroupBox;
    box->setTitle(QStringLiteral("Group"));
    box->setMinimumHeight(30);
    add(QStringLiteral("TKGroupBox"), box);
    auto *list = new TKListBox;
    list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    list->setMaximumHeight(40);
    add(QStringLiteral("TKListBox"), list);
    auto *view = new TKListView;
    view->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Old"), QStringLiteral("New")});
    new QTreeWidgetItem(view, {QStringLiteral("Gain"), QStringLiteral("1"), QStringLiteral("2")});
    view->setMaximumHeight(60);
    add(QStringLiteral("TKListView"), view);
    auto *bitBtn = new TKBitBtn;
    bitBtn->setText(QStringLiteral("OK"));
    add(QStringLiteral("TKBitBtn"), bitBtn);
    auto *scrollBox = new TKScrollBox;
    scrollBox->setWidget(new QLabel(QStringLiteral("scrolled content")));
    scrollBox->setMaximumHeight(40);
    add(QStringLiteral("TKScrollBox"), scrollBox);
    auto *speed = new TKSpeedButton;
    speed->setText(QStringLiteral("Speed"));
    add(QStringLiteral("TKSpeedButton"), speed);
    auto *tree = new TKTreeList;
    tree->setHeaderLabels({QStringLiteral("Sequencer Items")});
    tree->AddNode(nullptr, QStringLiteral("Automatic Entries"));
    tree->setMaximumHeight(50);
    add(QStringLiteral("TKTreeList"), tree);
    auto *tabs = new TKTabControl;
    tabs->addTab(QStringLiteral("Stream 1"));
    tabs->addTab(QStringLiteral("Stream 2"));
    add(QStringLiteral("TKTabControl"), tabs);
    auto *tool = new TKAdvToolButton;
    tool->setText(QStringLiteral("Calibrate AO1"));
    tool->setCheckable(true);
    // Qt ignores setChecked on a button that is not checkable, so this has to follow setCheckable.
    tool->setChecked(true);
    add(QStringLiteral("TKAdvToolButton"), tool);
    auto *bar = new TKStatusBar;
    bar->AddPanel(0);
    bar->AddPanel(120);
    bar->setMinimumWidth(300);
    add(QStringLiteral("TKStatusBar"), bar);

    FakeGlue glue{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    // Registration waits until every control is in the form, and the values are published only
    // after it.
    Register(&form, &glue);
    glue.Publish(1, "12.5");
    glue.Publish(2, "Analyzer 1");
    glue.Publish(3, "1");
    glue.Publish(4, "True");
    glue.Publish(5, "True");
    glue.Publish(6, "4");
    glue.Publish(7, "2147483648");
    glue.Publish(8, "3.25 ppm");
    glue.Publish(9, "True");
    glue.Publish(10, "256");
    glue.Publish(11, "30");
    // The arrows have no point id, so a step takes the place of a published value: from 0 it goes
    // to 1, and the associated edit must then show "1".
    updown->Step(+1);
    // After the values: a check box's click (also one caused by a value) empties panel 0.
    bar->SetPanelText(0, QStringLiteral("Ready"));
    bar->SetPanelText(1, QStringLiteral("Logged off"));

    EXPECT_EQ(combo->currentText(), QStringLiteral("Stream 2"));
    EXPECT_EQ(upEdit->text(), QStringLiteral("1"));

    const QString path = testsupport::ShotsFolder() + QStringLiteral("/controls_every_control.png");
    // The checks below read the PNG back from disk, so they judge what was really written. Without
    // a file they would mean nothing, which is why this one and the isNull check stop the test.
    ASSERT_TRUE(testsupport::GrabToPng(&form, path));
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(testsupport::DistinctColours(path), 30);
    for (const auto &[caption, widget] : rows) {
        // A widget's own position is relative to its parent, so its corner is mapped to the form,
        // whose top left is the picture's origin. The areas match as long as one unit of the form
        // is one pixel of the picture.
        const QRect area(widget->mapTo(&form, QPoint(0, 0)), widget->size());
        // A lamp is one flat colour, so with the background it can show only two. Every other
        // control needs a third, for instance from text or a frame, to count as filled.
        const bool lamp = widget == image || widget == image16; // background and the lamp
        EXPECT_GE(DistinctIn(shot, area), lamp ? 2 : 3) << caption.toStdString() << " looks blank";
    }
    // The lamps show the pictures their handlers chose from the reported state.
    EXPECT_EQ(shot.pixelColor(image->mapTo(&form, QPoint(10, 10))), QColor(Qt::red));
    // The published 256 is 1 << 8, the watched bit, so the state is 1 and the lamp green; with any
    // other state it would be dark grey. The point (10, 10) is the middle of the 20 by 20 picture
    // when that is drawn from the widget's top left.
    EXPECT_EQ(shot.pixelColor(image16->mapTo(&form, QPoint(10, 10))), QColor(Qt::green));
}

} // namespace
