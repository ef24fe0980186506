// The Modbus page on the real point database and command engine, linked through the real
// Lintrel to the simulated analyzer: activation, the drop rules, register numbering, the
// paired Modicon groups, removal and moves, the full map, the lock, a new list, the map
// file, the analyzer round trip, the values shown by the bound controls and the failures
// shown with their reason.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "commands/servicecommands.h"
#include "controls/Kcheckbox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "database/pointtree.h"
#include "database/rosetta.h"
#include "support/grab.h"
#include "support/whenshown.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "pages/config/modbuspage.h"
#include "shell/smallforms.h"
#include "tests/commands/live_commands.h"

namespace {

using Lines = std::vector<std::string>;

class ModbusPage : public livecmd::LiveCommands {
protected:
    std::unique_ptr<QWidget> host;
    QStatusBar *status = nullptr;
    TfraModbus *page = nullptr;
    std::vector<int> mappable;  // catalogue indexes of mappable points, tree order

    void SetUp() override
    {
        LiveCommands::SetUp();
        if (HasFatalFailure())
            return;
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        page = new TfraModbus(host.get());
        layout->addWidget(page);
        status = new QStatusBar(host.get());
        layout->addWidget(status);
        TKMDATABASE reg = RegisterDatabaseMessage(db);
        platform::Broadcast(host.get(), reg);
        page->ActivatePage();
        for (QTreeWidgetItemIterator it(page->treeDB); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->data(0, PointTreeAdapter::DataRole).toInt() >= 0)
                mappable.push_back((*it)->data(0, PointTreeAdapter::DataRole).toInt());
    }
    void TearDown() override
    {
        if (host) {
            platform::TMessage unreg{platform::KM_UNREGISTERDATABASE, 0, 0, 0};
            platform::Broadcast(host.get(), unreg);
            host.reset();
        }
        CleanupSmallForms();
        configpage::SetHost(nullptr);
        LiveCommands::TearDown();
    }

    ModbusList *List() const { return db->GetModbusList(); }
    void NewLayout(int mode)
    {
        List()->SetMode(mode);
        List()->Clear();
        List()->ExportToAdapter();
        page->BuildMapTree();
    }
    QTreeWidgetItem *Top(int g) const { return page->tlModbus->topLevelItem(g); }

    // Starts a drag of a catalogue index from the available-points tree (a node of its own
    // when the tree does not list it).
    void StartDrag(int catalogueIndex)
    {
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(page->treeDB); *it && !node; ++it)
            if ((*it)->childCount() == 0 && (*it)->data(0, PointTreeAdapter::DataRole).toInt() == catalogueIndex)
                node = *it;
        if (!node) {
            node = new QTreeWidgetItem(page->treeDB->topLevelItem(0));
            node->setData(0, PointTreeAdapter::DataRole, catalogueIndex);
        }
        page->treeDB->setCurrentItem(node);
        page->treeDBStartDrag();
    }
    // Drags a point onto a node of the map tree; true when the drop was accepted.
    bool Drop(int catalogueIndex, QTreeWidgetItem *target)
    {
        StartDrag(catalogueIndex);
        if (!page->tlModbusDragOver(target))
            return false;
        page->tlModbusDragDrop(target);
        return true;
    }
    // Drops n points into a group the way a user does: on the group while it is empty,
    // then on its first item (a subgroup of the 32-bit layout takes every drop itself).
    bool DropN(int n, QTreeWidgetItem *group)
    {
        for (int i = 0; i < n; ++i) {
            const bool onItem = group->childCount() > 0 && group->data(0, TfraModbus::NodeRole) != TfraModbus::SubgroupNode;
            if (!Drop(mappable.at(static_cast<size_t>(i) % mappable.size()), onItem ? group->child(0) : group))
                return false;
        }
        return true;
    }
    // The map tree, one line per node: captions, and "register name" for items.
    Lines Tree() const
    {
        Lines out;
        for (QTreeWidgetItemIterator it(page->tlModbus); *it; ++it) {
            const QTreeWidgetItem *n = *it;
            std::string indent = n->parent() ? (n->parent()->parent() ? "    " : "  ") : "";
            if (n->data(0, TfraModbus::NodeRole).toInt() == TfraModbus::ItemNode)
                out.push_back(indent + n->text(1).toStdString() + " " + n->text(0).toStdString());
            else
                out.push_back(indent + n->text(0).toStdString());
        }
        return out;
    }
    std::string Name(int i) const { return db->PointAt(mappable.at(static_cast<size_t>(i)))->GetDescription(); }
    // The ids of a group of the list, in order.
    std::vector<int> GroupIds(int kind) const
    {
        std::vector<int> ids;
        MBGroup *group = List()->Collection()->FindGroupByKind(kind);
        for (int i = 0; i < group->Count(); ++i)
            ids.push_back(group->At(i)->point->GetId());
        return ids;
    }
    int Id(int i) const { return db->PointAt(mappable.at(static_cast<size_t>(i)))->GetId(); }
    void Select(QTreeWidgetItem *node) { page->tlModbus->setCurrentItem(node); }
    // Sends a drag event of the page's own drags over a node of the map tree, as the window
    // system delivers it to the tree's viewport; true when the tree accepted it.
    bool SendDrag(QEvent::Type type, QTreeWidgetItem *target)
    {
        const QPointF at = page->tlModbus->visualItemRect(target).center();
        QMimeData mime;
        mime.setData("application/x-korrin-modbus-drag", QByteArray());
        std::unique_ptr<QDropEvent> event;
        if (type == QEvent::Drop)
            event = std::make_unique<QDropEvent>(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        else if (type == QEvent::DragEnter)
            event = std::make_unique<QDragEnterEvent>(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton,
                                                      Qt::NoModifier);
        else
            event = std::make_unique<QDragMoveEvent>(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton,
                                                     Qt::NoModifier, type);
        QApplication::sendEvent(page->tlModbus->viewport(), event.get());
        return event->isAccepted();
    }
};

TEST_F(ModbusPage, ActivationSetsTheScanListAndBuildsBothTreesOnce)
{
    ASSERT_GE(mappable.size(), 6u);
    ExpressScan &scan = db->GetExpressScan();
    EXPECT_EQ(scan.GetPage(), 7);
    EXPECT_TRUE(scan.GetWaitFlag());
    EXPECT_EQ(scan.ActiveCount(), 0);  // the poll reads the empty secondary list
    EXPECT_EQ(page->treeDB->topLevelItem(0)->text(0), "Avaiable Points");
    EXPECT_EQ(page->lblMBModeText->text(), "ENRON");
    EXPECT_EQ(Tree(), (Lines{"Coils (0)", "Short Integers (0)", "Long Integers (0)", "Floating Point (0)"}));

    // Mapped points join the scan list; a later activation sets the page's own points
    // again and leaves the trees to the notifications.
    Drop(mappable[0], Top(3));
    std::vector<int32_t> primary;
    for (int i = 0; i < scan.PrimaryCount(); ++i)
        primary.push_back(scan.PrimaryAt(i));
    EXPECT_EQ(primary, (std::vector<int32_t>{389, 20, 1630, 1631, Id(0)}));
    page->treeDB->clear();
    page->ActivatePage();
    EXPECT_EQ(page->treeDB->topLevelItemCount(), 0);
    EXPECT_EQ(scan.PrimaryCount(), 4);
}

TEST_F(ModbusPage, TheMainWindowFindsThePageUnderTheModbusTab)
{
    InstallModbusPage();
    std::unique_ptr<QWidget> frame(GetPageFactory(page::Modbus)(nullptr));
    auto *shellPage = dynamic_cast<ShellPage *>(frame.get());
    ASSERT_TRUE(qobject_cast<TfraModbus *>(frame.get()) && shellPage);
    db->GetExpressScan().Clear();
    shellPage->ActivatePage();
    EXPECT_EQ(db->GetExpressScan().GetPage(), 7);
    shellPage->SetLocked(true);
    EXPECT_FALSE(qobject_cast<TfraModbus *>(frame.get())->NewModbusList->isEnabled());
    ResetPageFactories();
}

TEST_F(ModbusPage, DropsFollowTheGroupRulesOfEachLayout)
{
    // Enron: an empty group header takes a drop, a header over items does not, an item
    // appends to its group.
    EXPECT_TRUE(Drop(mappable[0], Top(0)));
    EXPECT_FALSE(Drop(mappable[1], Top(0)));
    EXPECT_TRUE(Drop(mappable[1], Top(0)->child(0)));
    EXPECT_EQ(Tree(), (Lines{"Coils (2)", "  1001 " + Name(0), "  1002 " + Name(1), "Short Integers (0)",
                             "Long Integers (0)", "Floating Point (0)"}));
    EXPECT_EQ(GroupIds(mbkEnronCoil), (std::vector<int>{Id(0), Id(1)}));

    // A text point and a folder map nothing.
    const int textIndex = db->FindPoint(0)->GetIndex();
    ASSERT_STREQ(RosettaManager::Instance()->GetTable()->TypeName(static_cast<uint16_t>(textIndex)), "text");
    EXPECT_FALSE(Drop(textIndex, Top(1)));
    page->treeDB->setCurrentItem(page->treeDB->topLevelItem(0));
    page->treeDBStartDrag();
    EXPECT_EQ(page->DraggedPoint(), -1);
    EXPECT_FALSE(page->tlModbusDragOver(Top(1)));
    EXPECT_EQ(List()->Count(), 2);

    // 32-bit: the register group header and items inside a subgroup refuse; a subgroup
    // takes a drop even when it holds items.
    NewLayout(2);
    QTreeWidgetItem *inputShort = Top(2)->child(0);
    EXPECT_FALSE(Drop(mappable[0], Top(2)));
    EXPECT_TRUE(Drop(mappable[0], inputShort));
    EXPECT_TRUE(Drop(mappable[1], inputShort));
    EXPECT_FALSE(Drop(mappable[2], inputShort->child(0)));
    EXPECT_EQ(inputShort->childCount(), 2);
}

TEST_F(ModbusPage, ThirtyTwoBitRegistersNumberAfterTheShortsAndPairWithTheHoldingRegisters)
{
    NewLayout(2);
    ASSERT_TRUE(DropN(2, Top(2)->child(0)));
    ASSERT_TRUE(DropN(3, Top(2)->child(1)));
    ASSERT_TRUE(DropN(1, Top(2)->child(2)));
    const Lines expected{
        "Output \"Coils\" Status (0)",
        "Input Status (0)",
        "Input Register (6)",
        "  Input Register Short (2)", "    30001 " + Name(0), "    30002 " + Name(1),
        "  Input Register Long (3)", "    30003 " + Name(0), "    30005 " + Name(1), "    30007 " + Name(2),
        "  Input Register Float (1)", "    30009 " + Name(0),
        "Output \"Holding\" Register (6)",
        "  Holding Register Short (2)", "    40001 " + Name(0), "    40002 " + Name(1),
        "  Holding Register Long (3)", "    40003 " + Name(0), "    40005 " + Name(1), "    40007 " + Name(2),
        "  Holding Register Float (1)", "    40009 " + Name(0),
    };
    EXPECT_EQ(Tree(), expected);
    // The image mirrors the list, and the tree rebuilt from the image is the same tree.
    EXPECT_EQ(ModmapAdapter::Instance()->GetEntryCount(), 12);
    page->BuildMapTree();
    EXPECT_EQ(Tree(), expected);

    // Removing a long renumbers the floats; its paired holding long goes too.
    Select(Top(2)->child(1)->child(0));
    page->mnuDeleteSelectedClick();
    EXPECT_EQ(Top(2)->child(2)->child(0)->text(1), "30007");
    EXPECT_EQ(Top(3)->child(1)->childCount(), 2);
    EXPECT_EQ(GroupIds(mbkM32InputLong), (std::vector<int>{Id(1), Id(2)}));
    EXPECT_EQ(GroupIds(mbkM32HoldingLong), (std::vector<int>{Id(1), Id(2)}));
}

TEST_F(ModbusPage, ModiconPairsAddRemoveAndMoveTogether)
{
    NewLayout(1);
    ASSERT_TRUE(DropN(3, Top(1)));  // input status: coils first
    EXPECT_EQ(GroupIds(mbkM16OutputStatus), (std::vector<int>{Id(0), Id(1), Id(2)}));
    EXPECT_EQ(GroupIds(mbkM16InputStatus), (std::vector<int>{Id(0), Id(1), Id(2)}));

    // A group node selected: Delete changes nothing.
    Select(Top(0));
    EXPECT_FALSE(page->tlModbusKeyDown(Qt::Key_Delete, Qt::NoModifier));
    EXPECT_EQ(List()->Count(), 6);

    // Alt+Up on the first and Alt+Down on the last item change nothing; a move in between
    // swaps both groups in the tree and in the list.
    Select(Top(0)->child(0));
    page->tlModbusKeyDown(Qt::Key_Up, Qt::AltModifier);
    Select(Top(0)->child(2));
    page->tlModbusKeyDown(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(GroupIds(mbkM16OutputStatus), (std::vector<int>{Id(0), Id(1), Id(2)}));
    Select(Top(1)->child(0));
    page->tlModbusKeyDown(Qt::Key_Down, Qt::AltModifier);
    const std::vector<int> swapped{Id(1), Id(0), Id(2)};
    EXPECT_EQ(GroupIds(mbkM16OutputStatus), swapped);
    EXPECT_EQ(GroupIds(mbkM16InputStatus), swapped);
    EXPECT_EQ(page->tlModbus->currentItem(), Top(1)->child(1));
    EXPECT_EQ(Top(1)->child(1)->text(1), "10002");
    EXPECT_EQ(Top(1)->child(1)->text(0).toStdString(), Name(0));

    // Removing the third coil removes the third input status.
    Select(Top(0)->child(2));
    page->tlModbusKeyDown(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(GroupIds(mbkM16OutputStatus), (std::vector<int>{Id(1), Id(0)}));
    EXPECT_EQ(GroupIds(mbkM16InputStatus), (std::vector<int>{Id(1), Id(0)}));
    EXPECT_EQ(Top(0)->text(0), "Output \"Coils\" Status (2)");
    EXPECT_EQ(ModmapAdapter::Instance()->GetEntryCount(), 4);

    // Dragging an item back onto the available points removes it (and its pair).
    Select(Top(0)->child(0));
    page->tlModbusStartDrag();
    ASSERT_TRUE(page->treeDBDragOver());
    page->treeDBDragDrop();
    EXPECT_EQ(GroupIds(mbkM16InputStatus), (std::vector<int>{Id(0)}));
}

TEST_F(ModbusPage, TheTreesTakeDragsAndKeysFromTheWindowSystem)
{
    host->resize(900, 500);
    host->show();
    auto send = [this](QEvent::Type type, QTreeWidgetItem *target) { return SendDrag(type, target); };
    // The drag enters the map tree (which makes it the drop target), moves and drops.
    StartDrag(mappable[0]);
    EXPECT_TRUE(send(QEvent::DragEnter, Top(1)));
    EXPECT_TRUE(send(QEvent::DragMove, Top(1)));
    EXPECT_TRUE(send(QEvent::Drop, Top(1)));
    StartDrag(mappable[1]);
    EXPECT_FALSE(send(QEvent::DragMove, Top(1)));  // a header over items
    EXPECT_EQ(GroupIds(mbkEnronShort), (std::vector<int>{Id(0)}));

    Select(Top(1)->child(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(page->tlModbus, &del);
    EXPECT_EQ(List()->Count(), 0);
    EXPECT_EQ(Top(1)->text(0), "Short Integers (0)");
}

TEST_F(ModbusPage, FailuresWhileShowingTheMapOrDraggingAreShownWithTheirReason)
{
    // The analyzer's list is read back while the map image cannot name its points: the box
    // gives the reason, and the available points are still there to pick from.
    NewLayout(1);
    ASSERT_TRUE(DropN(2, Top(2)));
    ASSERT_TRUE(List()->WriteToUnit());
    ModmapAdapter::Instance()->SetLookup([](uint16_t) -> DatabasePoint * {
        throw std::runtime_error("the point catalogue is not loaded");
    });
    page->btnLoadModbus->click();
    ModmapAdapter::Instance()->SetLookup([this](uint16_t id) { return db->FindPoint(id); });
    ASSERT_FALSE(dialogs->Records().empty());
    EXPECT_EQ(dialogs->Records().back().text, "the point catalogue is not loaded");
    EXPECT_EQ(page->treeDB->topLevelItemCount(), 1);

    // A drag naming no point of the catalogue is refused with its reason, never silently.
    host->resize(900, 500);
    host->show();
    page->BuildMapTree();
    const size_t shown = dialogs->Records().size();
    StartDrag(RosettaManager::Instance()->GetTable()->Count() + 5);
    ASSERT_TRUE(SendDrag(QEvent::DragEnter, Top(0)));
    EXPECT_FALSE(SendDrag(QEvent::DragMove, Top(0)));
    ASSERT_EQ(dialogs->Records().size(), shown + 1);
    EXPECT_TRUE(dialogs->Records().back().text.contains("beyond the table")) << dialogs->Records().back().text.toStdString();
}

TEST_F(ModbusPage, AFullMapRefusesFurtherPointsWithAMessage)
{
    ASSERT_TRUE(DropN(99, Top(3)));
    EXPECT_TRUE(Drop(mappable[0], Top(3)->child(0)));  // the 100th
    EXPECT_TRUE(dialogs->Records().empty());
    Drop(mappable[1], Top(3)->child(0));  // the 101st
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].caption, "Attention");
    EXPECT_EQ(dialogs->Records()[0].text, "The Modbus List if full. The total amount should be less than 100 points.");
    EXPECT_EQ(List()->Count(), 100);
    EXPECT_EQ(Top(3)->childCount(), 100);

    // Modicon with 99 entries: the paired group takes the point, the target does not.
    NewLayout(1);
    ASSERT_TRUE(DropN(49, Top(0)));
    List()->AddPoint(db->PointAt(mappable[0]), mbkM16InputRegister);
    List()->ExportToAdapter();
    page->BuildMapTree();
    ASSERT_EQ(List()->Count(), 99);
    Drop(mappable[1], Top(3));
    EXPECT_EQ(dialogs->Records().size(), 2u);
    EXPECT_EQ(Top(2)->childCount(), 2);
    EXPECT_EQ(Top(3)->childCount(), 0);
    EXPECT_EQ(GroupIds(mbkM16InputRegister), (std::vector<int>{Id(0), Id(1)}));
}

TEST_F(ModbusPage, LockedPageTakesNoEdits)
{
    ASSERT_TRUE(Drop(mappable[0], Top(0)));
    page->SetLocked(true);
    EXPECT_FALSE(page->mnuDeleteSelected->isEnabled());
    EXPECT_FALSE(page->NewModbusList->isEnabled());
    EXPECT_TRUE(page->mnuPrint->isEnabled());
    EXPECT_TRUE(page->btnLoadModbus->isEnabled());
    EXPECT_FALSE(Drop(mappable[1], Top(1)));
    Select(Top(0)->child(0));
    EXPECT_FALSE(page->tlModbusKeyDown(Qt::Key_Delete, Qt::NoModifier));
    page->mnuDeleteSelectedClick();
    page->tlModbusStartDrag();
    EXPECT_FALSE(page->treeDBDragOver());
    EXPECT_EQ(List()->Count(), 1);
    page->SetLocked(false);
    EXPECT_TRUE(page->NewModbusList->isEnabled());
}

TEST_F(ModbusPage, NewListAsksForTheLayoutAndEmptiesTheMap)
{
    ASSERT_TRUE(Drop(mappable[0], Top(0)));
    // Cancel changes nothing.
    {
        testsupport::WhenShown<TNewModbusDlg> cancel([](TNewModbusDlg *dialog) { dialog->reject(); });
        page->NewModbusList->click();
        EXPECT_TRUE(cancel.Done());
    }
    EXPECT_EQ(List()->Count(), 1);

    testsupport::WhenShown<TNewModbusDlg> choose([](TNewModbusDlg *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Create Modbus");
        dialog->Items[2]->setChecked(true);
        dialog->btnOK->click();
    });
    page->NewModbusList->click();
    EXPECT_TRUE(choose.Done());
    EXPECT_EQ(List()->GetMode(), 2);
    EXPECT_EQ(List()->Count(), 0);
    EXPECT_EQ(page->lblMBModeText->text(), "MODICON32");
    EXPECT_EQ(page->tlModbus->topLevelItemCount(), 4);
    EXPECT_EQ(Top(2)->childCount(), 3);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(ModbusPage, MapFilesSaveAndOpenWithTheirErrorsShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("map.640mb");
    NewLayout(1);
    ASSERT_TRUE(DropN(2, Top(2)));
    dialogs->PushFile(path);
    page->mnuSaveModbusList->trigger();
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].file.Title, "Save Veltranix Modbus Configuration");
    EXPECT_EQ(dialogs->Records()[0].file.DefaultExt, "640mb");
    EXPECT_EQ(dialogs->Records()[0].file.Filter, "Veltranix Modbus List (*.640mb)|*.640MB");
    EXPECT_EQ(status->currentMessage(), "Modbus List successfully saved to file");
    EXPECT_EQ(QFileInfo(path).size(), 517);

    // Opening it while another layout is shown switches the groups; the available points
    // keep their state.
    NewLayout(0);
    page->treeDB->collapseAll();
    dialogs->PushFile(path);
    page->mnuLoadModbusList->trigger();
    EXPECT_EQ(status->currentMessage(), "Loaded Modbus list from file");
    EXPECT_EQ(page->lblMBModeText->text(), "MODICON16");
    EXPECT_EQ(Top(2)->text(0), "Input Register (2)");
    EXPECT_EQ(Top(3)->text(0), "Output \"Holding\" Register (2)");
    EXPECT_FALSE(page->treeDB->topLevelItem(0)->isExpanded());

    // A file that is no map: the box names the file and the reason; the map stays.
    const QString bad = dir.filePath("bad.640mb");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a map");
    file.close();
    const Lines before = Tree();
    dialogs->PushFile(bad);
    page->mnuLoadModbusList->trigger();
    ASSERT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);
    EXPECT_TRUE(dialogs->Records().back().text.startsWith("Error opening file \"" + bad + "\"\n"))
        << dialogs->Records().back().text.toStdString();
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(List()->Count(), 4);

    // A name that cannot be created asks once more; a cancel there stops, a second name
    // that fails too shows the failure and never the success text.
    const QString impossible = bad + "/map.640mb";  // below a plain file
    const size_t shown = dialogs->Records().size();
    status->clearMessage();
    dialogs->PushFile(impossible);
    dialogs->PushCancel();
    page->mnuSaveModbusList->trigger();
    EXPECT_EQ(dialogs->Records().size(), shown + 2);
    EXPECT_EQ(dialogs->Records().back().kind, platform::ScriptedDialogService::Kind::Save);
    EXPECT_TRUE(status->currentMessage().isEmpty());
    dialogs->PushFile(impossible);
    dialogs->PushFile(impossible);
    page->mnuSaveModbusList->trigger();
    EXPECT_NE(status->currentMessage(), "Modbus List successfully saved to file");
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Error);
    EXPECT_TRUE(dialogs->Records().back().text.startsWith("Error saving file"));
}

TEST_F(ModbusPage, MapRoundTripsThroughTheAnalyzerAndShowsValuesOnlyWhenLoggedOn)
{
    NewLayout(2);
    ASSERT_TRUE(DropN(2, Top(2)->child(0)));
    ASSERT_TRUE(DropN(1, Top(0)));
    for (QTreeWidgetItemIterator it(page->tlModbus); *it; ++it) {
        if ((*it)->data(0, TfraModbus::NodeRole).toInt() == TfraModbus::ItemNode) {
            EXPECT_EQ((*it)->text(4), "0");
        }
    }
    const Lines mapped = Tree();
    ASSERT_TRUE(List()->WriteToUnit());

    // A new empty list, then the analyzer's map read back through the command.
    NewLayout(0);
    struct Online : ConfigPageHost {
        bool Connected() const override { return true; }
    } online;
    configpage::SetHost(&online);
    page->btnLoadModbus->click();
    EXPECT_EQ(Tree(), mapped);
    QTreeWidgetItem *item = Top(2)->child(0)->child(0);
    EXPECT_EQ(item->text(4).toStdString(), db->GetPointText(static_cast<TDbId>(Id(0))));
    EXPECT_EQ(item->text(2).toStdString(), db->FindPoint(static_cast<TDbId>(Id(0)))->GetTypeName());
    EXPECT_TRUE(item->text(3) == "Writable" || item->text(3) == "Read Only");
}

TEST_F(ModbusPage, BoundControlsShowTheAnalyzerValues)
{
    struct Host : PageHost {
        QString streamDisplay;
        void SetStreamDisplay(const QString &text) override { streamDisplay = text; }
        platform::TDateTime TimestampTokenToDate(uint32_t) override { return 0; }
        uint32_t DateToTimestampToken(platform::TDateTime) override { return 0; }
    } pageHost;
    pagehost::SetHost(&pageHost);
    analyzer.SetValue(static_cast<uint16_t>(RosettaManager::Instance()->PointIndex(389)), 17);
    analyzer.SetValue(static_cast<uint16_t>(RosettaManager::Instance()->PointIndex(1630)), 1);
    analyzer.SetValue(static_cast<uint16_t>(RosettaManager::Instance()->PointIndex(20)), 1);
    page->ActivatePage();
    Run("ExpressRead");
    EXPECT_EQ(page->ledAddress->text(), "17");
    EXPECT_TRUE(page->chkEndianSwap->isChecked());
    EXPECT_FALSE(page->chkRegisterSwap->isChecked());
    EXPECT_EQ(pageHost.streamDisplay, "DUAL STREAM");
    EXPECT_TRUE(page->lblStream2->text().isEmpty());
    pagehost::SetHost(nullptr);

    ASSERT_TRUE(DropN(3, Top(3)));
    page->resize(900, 420);
    EXPECT_TRUE(testsupport::GrabToPng(host.get(), testsupport::ShotsFolder() + "/modbus_page.png"));
}

} // namespace
