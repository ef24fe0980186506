/*
 * Tests the log configuration editor, first on database entries alone and then against a simulated
 * analyzer. In LogEditor the read and write commands are replaced by recorders, so a test sees
 * which ones ran and in what order, while the entries stay as it set them. Drops, removals, row
 * drags and rate entries go through a frame's handlers or through widget events, and the checks
 * compare the grid with the entry behind it. A scripted dialog service answers the questions, so
 * an answer must be queued before the action that asks for it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QTest>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "commands/activeobjectengine.h"
#include "controls/Klabelededit.h"
#include "database/database.h"
#include "database/logid.h"
#include "database/pointtree.h"
#include "live_commands.h"
#include "logs/logfrm.h"
#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"
#include "tests/support/grab.h"

namespace {

// Records the log commands the editor runs.
struct Recorded : Command {
    // Points into the fixture, so the engine has to be shut down while the fixture's vector still
    // exists.
    std::vector<std::string> *log;
    std::string name;
    Recorded(std::vector<std::string> *l, std::string n) : log(l), name(std::move(n)) {}
    void Execute() override { log->push_back(name); }
};

constexpr uint16_t kPurge = 10, kFloatA = 12, kFloatB = 15;

// Six logs with the distinct ids 1 to 6 and a form over them. Logs count from 0, so log i starts
// with id i + 1, and its first renewed id is eight higher: log 3 goes from 4 to 12.
class LogEditor : public ::testing::Test {
protected:
    // Owned by the dialog service once SetUp has handed it over; not to be used after TearDown.
    platform::ScriptedDialogService *dialogs = nullptr;
    std::vector<std::string> commands;
    std::unique_ptr<TLogFrm> form;
    DataBase *db = nullptr;

    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        db = DataBase::Instance();
        for (const char *name : {"ReadLogConfig", "WriteLogConfig", "WriteConfig"})
            MyActiveObjectEngine::Instance().AddCommand(name, new Recorded(&commands, name));
        // The ids go into the registry as well as into the entries, because a renewal looks there
        // for a free one. The form is built last, over entries that are already filled.
        for (int i = 0; i < 6; ++i) {
            db->LogConfig()[static_cast<size_t>(i)].LogIDCode = static_cast<uint8_t>(i + 1);
            UniqueLogID::Instance()->Add(i + 1);
        }
        form = std::make_unique<TLogFrm>();
    }
    void TearDown() override
    {
        // The form goes first, while the engine and the database it works with still exist.
        form.reset();
        MyActiveObjectEngine::Shutdown();
        DataBase::Shutdown();
        platform::SetDialogs(nullptr);
    }
    LogConfigEntry &Entry(int i) { return db->LogConfig()[static_cast<size_t>(i)]; }
    // Drag and drop handlers take a point's catalogue index and not its id, so the tests convert
    // with this.
    static int CatalogueIndex(uint16_t id) { return DataBase::Instance()->FindPoint(id)->GetIndex(); }
    // Writes the points from slot 1 on and leaves slot 0 alone. The count includes slot 0, so
    // three points give ParametersInLog = 4. Slots behind the last point keep what they held.
    void SetPoints(int log, std::vector<uint16_t> ids)
    {
        Entry(log).ParametersInLog = static_cast<uint8_t>(ids.size() + 1);
        for (size_t k = 0; k < ids.size(); ++k)
            Entry(log).Rosetta[k + 1] = ids[k];
    }
    // The inverse of SetPoints: the ids from slot 1 up to the count, without slot 0. A count of 0
    // or 1 gives an empty list.
    std::vector<uint16_t> Slots(int log)
    {
        std::vector<uint16_t> out;
        for (int k = 1; k < Entry(log).ParametersInLog; ++k)
            out.push_back(Entry(log).Rosetta[static_cast<size_t>(k)]);
        return out;
    }
    std::string Description(uint16_t id) { return db->FindPoint(id)->GetDescription(); }
};

TEST_F(LogEditor, TabsRatesAndCountersAsBuilt)
{
    ASSERT_EQ(form->pcArchives->count(), 5);
    EXPECT_EQ(form->pcArchives->tabText(1), " Log Hourly");
    EXPECT_EQ(form->pcArchives->tabText(4), " Log Periodic 2");
    EXPECT_EQ(form->Frames[2]->edtFrequency->EditLabel()->text(), "Hour Taken");
    EXPECT_EQ(form->Frames[2]->edtUnit->text(), "Hour");
    // Cells takes the column first, then the row. Row 0 is the header, so the point in slot k
    // stands in row k.
    EXPECT_EQ(form->Frames[2]->gridArchiveHdr->Cells(form->Frames[2]->colFrequency, 0), "Hour Taken");
    // The rate field depends on the log: read-only for log 0, hidden for the hourly log, shown for
    // the periodic one.
    EXPECT_TRUE(form->Frames[0]->edtFrequency->isReadOnly());
    EXPECT_TRUE(form->Frames[1]->edtFrequency->isHidden());
    EXPECT_FALSE(form->Frames[3]->edtFrequency->isHidden());
    EXPECT_EQ(form->RecordLabels[0]->text(), "000000");
    EXPECT_EQ(form->findChild<QLabel *>("labDayPeriodic2")->text(), "000000");
}

TEST_F(LogEditor, DropsIntoALogRenewItsIdOncePerLoad)
{
    TfraArchiveHdr *log3 = form->Frames[3];
    log3->LoadFromDatabase();
    db->SetLogMemorySize(65536);

    // The first point of an empty periodic log enables it at one second with a new id.
    log3->edtFrequency->setText("");
    // Column and row -1 stand for a drop on no cell, which appends the point.
    log3->gridArchiveHdrDragDrop(-1, -1, CatalogueIndex(kFloatA));
    EXPECT_TRUE(log3->chkEnable->isChecked());
    EXPECT_EQ(log3->edtFrequency->text(), "1");
    EXPECT_EQ(Entry(3).Enable, 1);
    EXPECT_EQ(Entry(3).Frequency, 1);
    EXPECT_EQ(Entry(3).LogIDCode, 12);  // the first free of 4 + 8, 4 + 16, ...
    EXPECT_EQ(Entry(3).ParametersInLog, 2);
    EXPECT_EQ(Slots(3), std::vector<uint16_t>{kFloatA});
    EXPECT_EQ(log3->gridArchiveHdr->Cells(log3->colPointName, 1).toStdString(), Description(kFloatA));
    EXPECT_NE(form->RecordLabels[3]->text(), "000000");  // the counters follow every drop

    // A second drop between loads keeps the renewed id.
    log3->gridArchiveHdrDragDrop(-1, -1, CatalogueIndex(kPurge));
    EXPECT_EQ(Entry(3).LogIDCode, 12);
    EXPECT_EQ(Slots(3), (std::vector<uint16_t>{kFloatA, kPurge}));
    EXPECT_EQ(log3->gridArchiveHdr->Cells(log3->colLogID, 1), "12");
    EXPECT_EQ(log3->gridArchiveHdr->Cells(log3->colSeq, 2), "2");

    // After a read the next drop renews it again.
    form->btnReadClick();
    // The recorder changes no entry, so id 12 is still in place. The read only permits one more
    // renewal, and 12 + 8 = 20.
    EXPECT_EQ(commands, std::vector<std::string>{"ReadLogConfig"});
    log3->gridArchiveHdrDragDrop(-1, -1, CatalogueIndex(kFloatB));
    EXPECT_EQ(Entry(3).LogIDCode, 20);

    // A folder is never dropped.
    EXPECT_FALSE(log3->gridArchiveHdrDragOver(log3->colPointName, 1, -1));
}

TEST_F(LogEditor, SeventhPointEndsTheListButARowCanTakeAnotherPoint)
{
    TfraArchiveHdr *log4 = form->Frames[4];
    SetPoints(4, {12, 15, 10, 25, 26, 46, 138});
    Entry(4).Frequency = 60;
    log4->LoadFromDatabase();
    // Seven points and slot 0 fill all eight slots of an entry, so a drop on no cell has nowhere
    // to go.
    ASSERT_EQ(log4->PointRows(), 7);
    EXPECT_FALSE(log4->gridArchiveHdrDragOver(-1, -1, CatalogueIndex(139)));
    // A full list still takes a replacement, but only over the point name column; the same row
    // under colSeq refuses it.
    EXPECT_FALSE(log4->gridArchiveHdrDragOver(log4->colSeq, 3, CatalogueIndex(139)));
    ASSERT_TRUE(log4->gridArchiveHdrDragOver(log4->colPointName, 3, CatalogueIndex(139)));

    // Dropped on row 3, the point takes that row's place and the others stay.
    log4->gridArchiveHdrDragDrop(log4->colPointName, 3, CatalogueIndex(139));
    // Row 3 is slot 3, so 139 replaces point 10 and the count stays the same.
    EXPECT_EQ(Slots(4), (std::vector<uint16_t>{12, 15, 139, 25, 26, 46, 138}));
    EXPECT_EQ(log4->gridArchiveHdr->Cells(log4->colPointName, 3).toStdString(), Description(139));
    EXPECT_EQ(log4->PointRows(), 7);
}

TEST_F(LogEditor, RemovingAPointShiftsTheSlotsAndRenewsTheId)
{
    TfraArchiveHdr *log1 = form->Frames[1];
    SetPoints(1, {12, 15, 10});
    log1->LoadFromDatabase();

    // No: nothing removed, but the id is renewed once.
    log1->gridArchiveHdr->setCurrentIndex(log1->gridArchiveHdr->model()->index(1, 1));
    // Queued before the click, because the handler asks and acts in one call. The model leaves the
    // header out, so its row 1, made current above, is grid row 2 with point 15.
    dialogs->PushResult(platform::mrNo);
    log1->mnuDeleteCurrItemClick();
    EXPECT_EQ(dialogs->Records().back().text.toStdString(),
              "Are you sure you want to remove \"" + Description(15) + "\"?");
    EXPECT_EQ(Slots(1), (std::vector<uint16_t>{12, 15, 10}));
    EXPECT_EQ(Entry(1).LogIDCode, 10);

    dialogs->PushResult(platform::mrYes);
    log1->mnuDeleteCurrItemClick();
    // The points behind the removed one move up a slot, and the last slot, now free, is cleared.
    EXPECT_EQ(Entry(1).ParametersInLog, 3);
    EXPECT_EQ(Slots(1), (std::vector<uint16_t>{12, 10}));
    EXPECT_EQ(Entry(1).Rosetta[3], 0);
    // The refused removal already renewed the id since the load, so it stays at 10 and does not go
    // on to 18.
    EXPECT_EQ(Entry(1).LogIDCode, 10);
    EXPECT_EQ(log1->gridArchiveHdr->Cells(log1->colPointName, 2).toStdString(), Description(10));
    EXPECT_EQ(log1->gridArchiveHdr->Cells(log1->colSeq, 2), "2");

    // The menu entry shows only for a point row.
    log1->gridArchiveHdrRightClickCell(0, 1);
    EXPECT_TRUE(log1->mnuDeleteCurrItem->isVisible());
    // Two points are left, so row 5 lies below the last of them.
    log1->gridArchiveHdrRightClickCell(0, 5);
    EXPECT_FALSE(log1->mnuDeleteCurrItem->isVisible());
}

TEST_F(LogEditor, DraggingARowByItsHeaderReordersGridAndEntryOnceAndARemovalTakesTheConfirmedPoint)
{
    // The mouse positions below come from the header's layout, so the form is sized and shown,
    // with log 0's tab in front, before they are read.
    form->resize(900, 600);
    form->show();
    form->pcArchives->setCurrentIndex(0);
    TfraArchiveHdr *log0 = form->Frames[0];
    SetPoints(0, {12, 15, 10});
    log0->LoadFromDatabase();
    QHeaderView *header = log0->gridArchiveHdr->verticalHeader();
    ASSERT_TRUE(header->isVisible());
    QWidget *area = header->viewport();
    const int x = header->width() / 2;
    const int from = header->sectionViewportPosition(2) + header->sectionSize(2) / 2;  // the third point
    const int to = header->sectionViewportPosition(0) + 2;                             // onto the first
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(x, from));
    // The pointer goes up in steps of 4 pixels, so the header sees a continuous drag; a last move
    // then lands exactly on the target.
    for (int y = from - 4; y > to; y -= 4)
        QTest::mouseMove(area, QPoint(x, y));
    QTest::mouseMove(area, QPoint(x, to));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(x, to));

    // The third point comes to the front and the other two go down one slot each. The cells below
    // are read by row number, so a row moved once by the header and again in the data would show
    // there.
    EXPECT_EQ(Slots(0), (std::vector<uint16_t>{10, 12, 15}));
    EXPECT_EQ(log0->gridArchiveHdr->Cells(log0->colPointName, 1).toStdString(), Description(10));
    EXPECT_EQ(log0->gridArchiveHdr->Cells(log0->colPointName, 2).toStdString(), Description(12));
    EXPECT_EQ(log0->gridArchiveHdr->Cells(log0->colSeq, 1), "1");
    EXPECT_EQ(Entry(0).LogIDCode, 9);  // a new record layout, a new id

    // The removal confirmed for the second row takes the point that row shows.
    log0->gridArchiveHdr->setCurrentIndex(log0->gridArchiveHdr->model()->index(1, 1));
    // Model row 1 must now mean the second row as shown, which is point 12; before the drag it was
    // point 15.
    dialogs->PushResult(platform::mrYes);
    log0->mnuDeleteCurrItemClick();
    EXPECT_EQ(dialogs->Records().back().text.toStdString(), "Are you sure you want to remove \"" + Description(12) + "\"?");
    EXPECT_EQ(Slots(0), (std::vector<uint16_t>{10, 15}));
}

TEST_F(LogEditor, AtItsOwnSizeTheFormShowsEveryLogTabAndWholePointNames)
{
    // The form is not resized, because the size it opens with is what is being tested.
    form->show();
    TfraArchiveHdr *log0 = form->Frames[0];
    SetPoints(0, {12, 0x0394});  // the second has one of the longest names
    log0->LoadFromDatabase();
    // Lets pending layout events run before any geometry is read.
    QApplication::processEvents();
    const QTabBar *tabs = form->pcArchives->tabBar();
    for (int t = 0; t < tabs->count(); ++t)
        EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(t))) << tabs->tabText(t).toStdString();
    KAdvColumnGrid *grid = log0->gridArchiveHdr;
    for (int row = 1; row <= 2; ++row) {
        const QString name = grid->Cells(log0->colPointName, row);
        // An empty name has no width, so it would pass the width check without proving anything.
        ASSERT_FALSE(name.isEmpty());
        EXPECT_GE(grid->columnWidth(log0->colPointName), grid->fontMetrics().horizontalAdvance(name) + 8)
            << name.toStdString();
    }
}

TEST_F(LogEditor, RateEntryChecksAndWrites)
{
    struct Case {
        int log;
        const char *text;
        const char *message;  // nullptr: accepted
    };
    // Log 2's rate is an hour of the day, so 23 is the last value accepted. For log 3 a negative
    // number gets its own message, and 70000 is more than 16 bits can hold (65535).
    const Case cases[] = {
        {2, "24", "The value is out of range."},
        {2, "23", nullptr},
        {3, "-5", "The value should be positive."},
        {3, "70000", "The value is out of range."},
        {3, "600", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TfraArchiveHdr *frame = form->Frames[static_cast<size_t>(c.log)];
        // No case enters 7, so an entry that was left alone can be told from one that was written.
        Entry(c.log).Frequency = 7;
        commands.clear();
        // The records add up over the cases, so a case is judged by how much their number grows.
        const size_t boxes = dialogs->Records().size();
        frame->edtFrequency->setText(c.text);
        frame->edtFrequencyKeyDown();
        if (c.message) {
            ASSERT_EQ(dialogs->Records().size(), boxes + 1);
            EXPECT_EQ(dialogs->Records().back().text, c.message);
            EXPECT_EQ(Entry(c.log).Frequency, 7);
            EXPECT_TRUE(commands.empty());
        } else {
            EXPECT_EQ(dialogs->Records().size(), boxes);
            EXPECT_EQ(Entry(c.log).Frequency, QString(c.text).toInt());
            EXPECT_EQ(commands, std::vector<std::string>{"WriteLogConfig"});
        }
    }
    form->Frames[3]->edtFrequency->setText("1x");  // not a number: the conversion's error
    form->Frames[3]->edtFrequencyKeyDown();
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);
    // 600 comes from the last accepted case; a failed conversion must leave it in place.
    EXPECT_EQ(Entry(3).Frequency, 600);
}

TEST_F(LogEditor, DuplicateIdsAreFixedOnlyWhenTheUserAgrees)
{
    Entry(3).LogIDCode = 3;  // logs 2 and 3 share an id
    dialogs->PushResult(platform::mrNo);
    // Activation reads the configuration before it checks it. The recorder leaves the entries
    // alone, so the duplicate set above is what the check finds.
    form->FormActivate();
    EXPECT_EQ(commands, std::vector<std::string>{"ReadLogConfig"});
    EXPECT_TRUE(dialogs->Records().back().text.startsWith("Invalid Log Configuration was found."));
    // After a No the tabs and the read button are disabled, so the refused configuration cannot be
    // edited.
    EXPECT_FALSE(form->pcArchives->isEnabled());
    EXPECT_FALSE(form->btnRead->isEnabled());

    // Closing keeps the user's No: nothing fixed, nothing written.
    commands.clear();
    form->FormClose();
    EXPECT_EQ(Entry(3).LogIDCode, 3);
    EXPECT_TRUE(commands.empty());

    // Log 4 now clashes with log 0 as well. A Yes gives the logs their default ids again, 4 + 1 =
    // 5 for this one, and writes the result at once.
    Entry(4).LogIDCode = 1;
    commands.clear();
    dialogs->PushResult(platform::mrYes);
    form->FormActivate();
    EXPECT_EQ(commands, (std::vector<std::string>{"ReadLogConfig", "WriteLogConfig", "WriteConfig"}));
    EXPECT_EQ(Entry(4).LogIDCode, 5);
    EXPECT_TRUE(form->pcArchives->isEnabled());
    EXPECT_GT(form->OrgPointsTreeView->topLevelItemCount(), 0);
}

TEST_F(LogEditor, TreeDragCarriesThePointsCatalogueIndex)
{
    // The form is not shown in this test, so activation is called directly to build the tree of
    // root, folders and points.
    form->FormActivate();
    QTreeWidgetItem *root = form->OrgPointsTreeView->topLevelItem(0);
    ASSERT_TRUE(root && root->childCount() > 0);
    QTreeWidgetItem *folder = root->child(0);
    ASSERT_GT(folder->childCount(), 0);
    QTreeWidgetItem *point = folder->child(0);

    form->OrgPointsTreeView->setCurrentItem(point);
    form->OrgPointsTreeViewStartDrag();
    // Starting a drag copies the catalogue index stored in the current item to TreeTag. Index 0 is
    // a valid point, which is why -1 marks an item that cannot be dropped.
    EXPECT_EQ(form->TreeTag(), point->data(0, PointTreeAdapter::DataRole).toInt());
    EXPECT_GE(form->TreeTag(), 0);
    form->OrgPointsTreeView->setCurrentItem(folder);
    form->OrgPointsTreeViewStartDrag();
    EXPECT_EQ(form->TreeTag(), -1);  // a folder is never dropped
}

TEST_F(LogEditor, PointsArriveThroughTheWindowSystemsDragEvents)
{
    form->resize(900, 500);
    form->show();  // activation builds the tree and loads the frames
    QTreeWidgetItem *folder = form->OrgPointsTreeView->topLevelItem(0)->child(0);
    QTreeWidgetItem *point = folder->child(0);
    TfraArchiveHdr *log3 = form->Frames[3];
    form->pcArchives->setCurrentIndex(3);
    QWidget *viewport = log3->gridArchiveHdr->viewport();
    // 5 pixels above the lower edge of the viewport, clear of any row in the still empty log, so
    // the drop appends.
    const QPoint below(20, viewport->height() - 5);
    // Sends one event to the grid and tells whether it was accepted. The format only identifies
    // the tree as the source; its data stays empty, since the tree's current item decides which
    // point is meant. sendEvent returns after delivery, so the mime data on the stack lives long
    // enough.
    auto send = [&](QEvent::Type type, const char *format) {
        QMimeData mime;
        mime.setData(format, QByteArray());
        // QDragEnterEvent derives from QDropEvent, so one pointer type holds either event.
        std::unique_ptr<QDropEvent> event;
        if (type == QEvent::Drop)
            event = std::make_unique<QDropEvent>(QPointF(below), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        else
            event = std::make_unique<QDragEnterEvent>(below, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, event.get());
        return event->isAccepted();
    };

    form->OrgPointsTreeView->setCurrentItem(folder);
    EXPECT_FALSE(send(QEvent::DragEnter, "application/x-korrin-log-point"));  // a folder
    form->OrgPointsTreeView->setCurrentItem(point);
    EXPECT_FALSE(send(QEvent::DragEnter, "text/plain"));  // not from the tree
    EXPECT_TRUE(send(QEvent::DragEnter, "application/x-korrin-log-point"));
    EXPECT_TRUE(send(QEvent::Drop, "application/x-korrin-log-point"));
    EXPECT_EQ(log3->PointRows(), 1);
    // The tree item holds a catalogue index and the slot a point id, so the index is looked up
    // before the two are compared.
    EXPECT_EQ(Entry(3).Rosetta[1], db->PointAt(point->data(0, PointTreeAdapter::DataRole).toInt())->GetId());
}

// The editor against the simulated analyzer: the configuration it reads shows in the
// frames, and closing writes the edited entries back.
class LogEditorLive : public livecmd::LiveCommands {};

TEST_F(LogEditorLive, ShowsTheAnalyzersConfigurationAndWritesItBackAtClose)
{
    LogConfigEntry hourly{};
    hourly.LogNumber = 1;
    hourly.Enable = 1;
    hourly.LogIDCode = 2;
    // Slot 0 and two points, so the frame must show two rows.
    hourly.ParametersInLog = 3;
    hourly.Rosetta = {388, 12, 15};
    for (int i = 0; i < 6; ++i) {
        LogConfigEntry &e = analyzer.logConfig[static_cast<size_t>(i)];
        e.LogNumber = static_cast<uint8_t>(i);
        e.LogIDCode = static_cast<uint8_t>(i + 1);
    }
    // Assigned after the loop, which would overwrite parts of it. Its id 2 keeps the six ids
    // distinct, so activation finds no duplicate to ask about.
    analyzer.logConfig[1] = hourly;
    {
        // The form is destroyed at the end of this block, before the analyzer's entries are
        // checked.
        TLogFrm form;
        form.resize(900, 520);
        form.show();  // activation reads the configuration
        TfraArchiveHdr *log1 = form.Frames[1];
        ASSERT_EQ(log1->PointRows(), 2);
        EXPECT_EQ(log1->gridArchiveHdr->Cells(log1->colPointName, 2).toStdString(),
                  db->FindPoint(15)->GetDescription());
        EXPECT_TRUE(log1->chkEnable->isChecked());
        log1->chkEnable->setChecked(false);
        form.pcArchives->setCurrentIndex(1);
        // Saves a picture to look at; no check depends on it.
        testsupport::GrabToPng(&form, testsupport::ShotsFolder() + "/log_configuration.png");
        form.reject();  // every close writes
    }
    EXPECT_EQ(analyzer.logConfig[1].Enable, 0);
    // Only the enable box was changed, so the points must come through the read and the write as
    // they were.
    EXPECT_EQ(analyzer.logConfig[1].Rosetta[2], 15);
}

} // namespace
