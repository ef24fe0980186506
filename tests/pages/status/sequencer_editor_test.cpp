// The sequencer page: loading the database's sequencer image into the editor and storing
// it back, the pointer mark, drags and drops with their limits, the entry keys, the edit
// lock, and the image's way to the simulated analyzer through the point database.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <QTest>

#include "commands/linkstate.h"
#include "controls/Klabelededit.h"
#include "controls/Ktreelist.h"
#include "database/sequencer.h"
#include "page_fixture.h"
#include "post_edits.h"
#include "pages/status/sequencereditor.h"
#include "shell/statemgr.h"
#include "support/grab.h"

namespace {

using namespace seqimage;

struct Calls : ISObserver {
    int count = 0;
    void Respond(int, void *) override { ++count; }
};

SequencerImage Image(std::initializer_list<std::pair<int, int>> automatic)
{
    SequencerImage image{};
    image[Enable] = 1;
    image[Depth] = static_cast<uint8_t>(automatic.size());
    int i = 0;
    for (auto [s, r] : automatic) {
        image[Automatic + 2 * i] = static_cast<uint8_t>(s);
        image[Automatic + 2 * i + 1] = static_cast<uint8_t>(r);
        ++i;
    }
    return image;
}

void AddManual(SequencerImage &image, int k, std::initializer_list<std::pair<int, int>> steps)
{
    const std::size_t block = ManualAt(k - 1);
    image[block + MDepth] = static_cast<uint8_t>(steps.size());
    int i = 0;
    for (auto [s, r] : steps) {
        image[block + MSequence + 2 * i] = static_cast<uint8_t>(s);
        image[block + MSequence + 2 * i + 1] = static_cast<uint8_t>(r);
        ++i;
    }
}

QStringList Texts(QTreeWidgetItem *heading)
{
    QStringList out;
    for (int i = 0; i < heading->childCount(); ++i)
        out << heading->child(i)->text(0);
    return out;
}

// The entries of a list shown with the pointer mark.
std::vector<int> Marked(QTreeWidgetItem *heading)
{
    std::vector<int> out;
    for (int i = 0; i < heading->childCount(); ++i)
        if (heading->child(i)->data(0, TfrSequencer::kImageRole).toInt() == 2)
            out.push_back(i);
    return out;
}

// The run-type leaf of a stream (1..4) and run type position (0..4) in the tree.
QTreeWidgetItem *Leaf(TfrSequencer &page, int stream, int position)
{
    return page.RunTypeTree()->topLevelItem(0)->child(stream - 1)->child(position);
}

class SequencerEditorTest : public LivePageTest {
protected:
    void SetUp() override
    {
        LivePageTest::SetUp();
        page = new TfrSequencer(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        Register(&window);
        sequencer = db->GetSequencer();
    }
    void TearDown() override
    {
        StateMgr::Release();
        LinkState::Release();
        LivePageTest::TearDown();
    }
    // What the database publishes after a read of the block.
    void Publish(const SequencerImage &image)
    {
        sequencer->SetImage(image);
        sequencer->SetLoaded();
    }
    // The stream count as the analyzer reports it (streams less one).
    void SetStreamCount(int value)
    {
        db->FindPoint(DataBase::kStreamsId)->AssignText(std::to_string(value));
    }
    // Drags a leaf onto a node of the entry list: true when the drop was accepted.
    bool Drag(QTreeWidgetItem *leaf, QTreeWidgetItem *target)
    {
        page->treeRunTypeMouseDown(Qt::LeftButton, leaf);
        page->treeRunTypeStartDrag();
        const bool accepted = page->tlSequencerDragOver(page->RunTypeTree(), target);
        if (accepted)
            page->tlSequencerDragDrop(page->RunTypeTree(), target);
        return accepted;
    }
    int32_t SendToDatabase() { return PostEdits(&window); }

    QWidget window;
    TfrSequencer *page = nullptr;
    Sequencer *sequencer = nullptr;
};

} // namespace

TEST_F(SequencerEditorTest, LoadShowsTheImageAndStoringGivesItBack)
{
    SequencerImage image = Image({{0, 0}, {1, 2}, {3, 5}});
    image[ManualEnable] = 1;
    image[ManualDigitalInput] = 5;
    const std::size_t m3 = ManualAt(2);
    image[m3 + MEnable] = 1;
    image[m3 + MLoopEnable] = 1;
    image[m3 + MDigitalInput] = 7;
    AddManual(image, 3, {{2, 4}, {0, 3}});
    AddManual(image, 8, {{1, 0}});
    Publish(image);
    page->ActivatePage();

    EXPECT_EQ(Texts(page->Heading(0)),
              (QStringList{"Stream 1:Sample", "Stream 2:Reference 1", "Stream 4:Calibrate"}));
    EXPECT_EQ(Texts(page->Heading(3)), (QStringList{"Stream 3:Zero", "Stream 1:Reference 2"}));
    EXPECT_EQ(Texts(page->Heading(8)), (QStringList{"Stream 2:Sample"}));
    EXPECT_EQ(page->Heading(1)->text(0), QStringLiteral("Manual Entries #1"));
    EXPECT_TRUE(page->findChild<QRadioButton *>("sel6")->isChecked());
    EXPECT_TRUE(page->findChild<QRadioButton *>("sel83")->isChecked());
    EXPECT_TRUE(page->findChild<QCheckBox *>("MSLoopEnable3")->isChecked());
    EXPECT_EQ(page->CollectImage(), image);

    platform::TMessage post{platform::KM_BEFOREPOST, 0, 0, 0};
    sequencer->SetImage({});
    platform::Broadcast(&window, post);
    EXPECT_EQ(post.Result, 0);
    EXPECT_EQ(sequencer->GetImage(), image);
}

TEST_F(SequencerEditorTest, OutOfRangeEntriesAndFlagsAreDroppedOrKeptAsTheEditorShowsThem)
{
    // Stream 4 and run 6 are out of range; run 1 has no name; loops in 2 and 6 leave 6.
    SequencerImage image = Image({{4, 0}, {2, 1}, {0, 6}});
    image[ManualDigitalInput] = 9;
    image[ManualAt(1) + MLoopEnable] = 1;
    image[ManualAt(5) + MLoopEnable] = 1;
    AddManual(image, 1, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    image[ManualAt(0) + MDepth] = 200;  // beyond the block's eight places
    Publish(image);

    EXPECT_EQ(Texts(page->Heading(0)), QStringList{"Stream 3:"});
    EXPECT_EQ(page->Heading(1)->childCount(), 8);
    const SequencerImage stored = page->CollectImage();
    EXPECT_EQ(stored[Depth], 1);
    EXPECT_EQ(stored[Automatic], 2);
    EXPECT_EQ(stored[Automatic + 1], 1);
    EXPECT_EQ(stored[ManualDigitalInput], 0);
    EXPECT_EQ(stored[ManualAt(0) + MDepth], 8);
    EXPECT_EQ(stored[ManualAt(1) + MLoopEnable], 0);
    EXPECT_EQ(stored[ManualAt(5) + MLoopEnable], 1);
}

TEST_F(SequencerEditorTest, TheEntryAtTheSequencerPointerIsMarked)
{
    // Marked entries as (list, position) over all nine lists.
    using Marks = std::vector<std::pair<int, int>>;
    struct Case {
        int state, pointer, enable;
        Marks marked;
    };
    const Case cases[] = {
        {1, 2, 1, {{0, 1}}},  // automatic sequencer at its second entry
        {5, 1, 1, {{3, 0}}},  // manual sequence 3 at its first entry
        {5, 3, 1, {}},        // a pointer past the running list's end
        {2, 1, 1, {}},
        {0, 1, 1, {}},
        {1, 2, 0, {}},        // a disabled sequencer marks nothing
    };
    for (const Case &c : cases) {
        page->findChild<TKLabeledEdit *>("labSequencerState")->setText(QString::number(c.state));
        page->findChild<TKLabeledEdit *>("lblSePointer")->setText(QString::number(c.pointer));
        SequencerImage image = Image({{0, 0}, {1, 0}, {2, 0}});
        image[Enable] = static_cast<uint8_t>(c.enable);
        AddManual(image, 3, {{0, 2}, {1, 2}});
        Publish(image);
        Marks marks;
        for (int list = 0; list <= 8; ++list)
            for (int at : Marked(page->Heading(list)))
                marks.emplace_back(list, at);
        EXPECT_EQ(marks, c.marked) << c.state << "/" << c.pointer << "/" << c.enable;
    }
}

TEST_F(SequencerEditorTest, EveryNotificationReplacesEditsAndPostsWaitForTheFirstShow)
{
    Publish(Image({{0, 0}}));
    // Not shown yet: a post leaves the image alone.
    page->Heading(0)->addChild(new QTreeWidgetItem(QStringList{"x"}));
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_EQ(sequencer->GetImage(), Image({{0, 0}}));

    // The next notification replaces the unsaved edit.
    Publish(Image({{1, 4}, {2, 5}}));
    EXPECT_EQ(Texts(page->Heading(0)), (QStringList{"Stream 2:Zero", "Stream 3:Calibrate"}));

    // Shown: a post stores the edits without a notification.
    page->ActivatePage();
    Calls calls;
    sequencer->Subscribe(&calls);
    page->findChild<QCheckBox *>("chkEnableSequencer")->setChecked(false);
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_EQ(sequencer->GetImage()[Enable], 0);
    EXPECT_EQ(sequencer->GetImage()[Depth], 2);
    EXPECT_EQ(calls.count, 0);
    sequencer->Detach(&calls);
}

TEST_F(SequencerEditorTest, ActivationSetsTheScanListAndPage)
{
    page->ActivatePage();
    EXPECT_EQ(Primary(), (std::vector<TDbId>{1431, 1432, 1609, 1610, 1611, 1612, 1613, 1632, 1633, 1634, 1635, 20}));
    EXPECT_EQ(db->GetExpressScan().GetPage(), 12);
    EXPECT_TRUE(db->GetExpressScan().GetWaitFlag());
    EXPECT_FALSE(page->NeverShown());
    EXPECT_EQ(page->RunTypeTree()->topLevelItem(0)->text(0), QStringLiteral("Available Run Types"));
    EXPECT_EQ(Leaf(*page, 3, 3)->text(0), QStringLiteral("Zero"));
}

TEST_F(SequencerEditorTest, TheRunTypeTreesExpandArrowsOpenAndCloseOnAClick)
{
    page->ActivatePage();
    window.resize(800, 600);
    window.show();
    QTreeWidget *tree = page->RunTypeTree();
    QTreeWidgetItem *stream = tree->topLevelItem(0)->child(0);
    ASSERT_TRUE(stream->isExpanded());
    // The arrow sits in the indentation just left of the item's text.
    const QRect row = tree->visualItemRect(stream);
    const QPoint arrow(row.left() - tree->indentation() / 2, row.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, arrow);
    EXPECT_FALSE(stream->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, arrow);
    EXPECT_TRUE(stream->isExpanded());
}

TEST_F(SequencerEditorTest, DropsFollowTheStreamCountAndTheListCapacity)
{
    SequencerImage image = Image({});
    AddManual(image, 2, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    Publish(image);
    page->ActivatePage();

    // Zero of stream 3 needs three streams.
    SetStreamCount(1);
    EXPECT_FALSE(Drag(Leaf(*page, 3, 3), page->Heading(0)));
    for (int count : {2, 3}) {
        SetStreamCount(count);
        EXPECT_TRUE(Drag(Leaf(*page, 3, 3), page->Heading(0))) << count;
    }
    EXPECT_EQ(Texts(page->Heading(0)), (QStringList{"Stream 3:Zero", "Stream 3:Zero"}));

    // Onto an entry, a full manual list, from a stream node or the root: refused.
    EXPECT_FALSE(Drag(Leaf(*page, 1, 0), page->Heading(0)->child(0)));
    EXPECT_FALSE(Drag(Leaf(*page, 1, 0), page->Heading(2)));
    EXPECT_FALSE(Drag(page->RunTypeTree()->topLevelItem(0)->child(1), page->Heading(0)));
    EXPECT_EQ(page->DragKind(), -1);
    EXPECT_FALSE(Drag(page->RunTypeTree()->topLevelItem(0), page->Heading(1)));
    // From a widget that is not a tree, or over no node: refused.
    page->treeRunTypeMouseDown(Qt::LeftButton, Leaf(*page, 1, 0));
    page->treeRunTypeStartDrag();
    EXPECT_FALSE(page->tlSequencerDragOver(page->EntryList()->viewport(), page->Heading(1)));
    EXPECT_FALSE(page->tlSequencerDragOver(page->RunTypeTree(), nullptr));
    EXPECT_TRUE(page->tlSequencerDragOver(page->RunTypeTree(), page->Heading(1)));

    // The automatic list takes 32 entries.
    for (int entries = page->Heading(0)->childCount(); entries < 32; ++entries)
        ASSERT_TRUE(Drag(Leaf(*page, 1, 0), page->Heading(0)));
    ASSERT_EQ(page->Heading(0)->childCount(), 32);
    EXPECT_FALSE(Drag(Leaf(*page, 1, 0), page->Heading(0)));
    EXPECT_TRUE(Drag(Leaf(*page, 2, 4), page->Heading(1)));
    EXPECT_EQ(Texts(page->Heading(1)), QStringList{"Stream 2:Calibrate"});
}

TEST_F(SequencerEditorTest, OffLineADropIsStoredAtOnceConnectedOnlyAtThePost)
{
    Publish(Image({{0, 0}}));
    page->ActivatePage();
    SetStreamCount(3);
    Calls calls;
    sequencer->Subscribe(&calls);

    ASSERT_TRUE(Drag(Leaf(*page, 4, 1), page->Heading(0)));
    EXPECT_EQ(sequencer->GetImage(), Image({{0, 0}, {3, 2}}));
    EXPECT_EQ(calls.count, 0);

    LinkState::Instance().Set(LinkStatus::OnLine);
    page->SetReadOnly(false);
    ASSERT_TRUE(Drag(Leaf(*page, 1, 4), page->Heading(0)));
    EXPECT_EQ(sequencer->GetImage(), Image({{0, 0}, {3, 2}}));
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_EQ(sequencer->GetImage(), Image({{0, 0}, {3, 2}, {0, 5}}));
    sequencer->Detach(&calls);
}

TEST_F(SequencerEditorTest, KeysDeleteAndMoveEntriesUnlessLocked)
{
    Publish(Image({{0, 0}, {1, 0}, {2, 0}}));
    page->ActivatePage();
    SetStreamCount(3);
    QTreeWidgetItem *list = page->Heading(0);
    TKTreeList *tree = page->EntryList();
    auto press = [&](int row, int key, Qt::KeyboardModifiers mods = Qt::AltModifier) {
        tree->setCurrentItem(row < 0 ? list : list->child(row));
        return page->tlSequencerKeyDown(key, mods);
    };

    EXPECT_TRUE(press(1, Qt::Key_Down));  // second-to-last goes to the end
    EXPECT_EQ(Texts(list), (QStringList{"Stream 1:Sample", "Stream 3:Sample", "Stream 2:Sample"}));
    EXPECT_EQ(tree->currentItem(), list->child(2));
    EXPECT_TRUE(press(2, Qt::Key_Up));
    EXPECT_EQ(Texts(list), (QStringList{"Stream 1:Sample", "Stream 2:Sample", "Stream 3:Sample"}));
    EXPECT_EQ(tree->currentItem(), list->child(1));
    // The same keys arrive through the list's own key events.
    tree->setCurrentItem(list->child(2));
    QKeyEvent altUp(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(tree, &altUp);
    EXPECT_EQ(Texts(list), (QStringList{"Stream 1:Sample", "Stream 3:Sample", "Stream 2:Sample"}));
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
    QApplication::sendEvent(tree, &altDown);
    EXPECT_EQ(Texts(list), (QStringList{"Stream 1:Sample", "Stream 2:Sample", "Stream 3:Sample"}));
    EXPECT_TRUE(press(0, Qt::Key_Up));    // at the top: swallowed, nothing moves
    EXPECT_TRUE(press(2, Qt::Key_Down));  // at the bottom: the same
    EXPECT_EQ(Texts(list), (QStringList{"Stream 1:Sample", "Stream 2:Sample", "Stream 3:Sample"}));
    EXPECT_FALSE(press(-1, Qt::Key_Delete, {}));
    EXPECT_EQ(page->EntryList()->topLevelItemCount(), 9);

    // Connected and read-only: keys and drags do nothing.
    LinkState::Instance().Set(LinkStatus::OnLine);
    EXPECT_FALSE(press(0, Qt::Key_Delete, {}));
    EXPECT_FALSE(Drag(Leaf(*page, 1, 0), page->Heading(0)));
    EXPECT_EQ(list->childCount(), 3);
    // Off line the read-only flag does not lock the editor.
    LinkState::Instance().Set(LinkStatus::OffLine);
    ASSERT_TRUE(page->ReadOnly());
    EXPECT_TRUE(press(0, Qt::Key_Delete, {}));
    EXPECT_EQ(Texts(list), (QStringList{"Stream 2:Sample", "Stream 3:Sample"}));
    // Deletes wait for the next store.
    EXPECT_EQ(sequencer->GetImage()[Depth], 3);
}

TEST_F(SequencerEditorTest, LiveStateStreamsAndTheWriteToTheAnalyzer)
{
    Set(DataBase::kStreamsId, "2");
    Set(1431, "1");
    Set(1432, "2");
    Set(1610, "True");
    analyzer.sequencer = Image({{0, 0}, {1, 2}, {2, 5}});
    db->Synchronise();  // reads the points, then the block
    page->ActivatePage();
    Poll(false);

    auto *state = page->findChild<TKLabeledEdit *>("SequencerState");
    EXPECT_EQ(state->text(), QStringLiteral("Automatic Sequencer On"));
    EXPECT_EQ(host.streamDisplay, QStringLiteral("3-STREAMS"));
    EXPECT_TRUE(page->findChild<QCheckBox *>("chkRun1")->isChecked());
    EXPECT_EQ(page->SequencerStateValue(), 1);
    EXPECT_EQ(page->SequencerPointer(), 2);
    EXPECT_EQ(Texts(page->Heading(0)), (QStringList{"Stream 1:Sample", "Stream 2:Reference 1", "Stream 3:Calibrate"}));

    // The next read of the block marks the running entry.
    sequencer->ReadFromUnit();
    EXPECT_EQ(Marked(page->Heading(0)), std::vector<int>{1});

    for (auto [value, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"0", "Sequencer Off"}, {"2", "Manual Sequencer On"}, {"10", "Manual Sequencer 8 On"},
             {"11", "Manual Sequencer 8 On"}}) {
        Set(1431, value);
        Poll(false);
        EXPECT_EQ(state->text(), QString::fromLatin1(text)) << value;
    }

    // Connected in update mode: a drop, the post and the database's write of the page.
    LinkState::Instance().Set(LinkStatus::OnLine);
    page->SetReadOnly(false);
    ASSERT_TRUE(Drag(Leaf(*page, 2, 3), page->Heading(4)));
    ASSERT_EQ(SendToDatabase(), 0);
    ASSERT_EQ(db->WriteChanges(), 0);
    SequencerImage expected = Image({{0, 0}, {1, 2}, {2, 5}});
    AddManual(expected, 4, {{1, 4}});
    EXPECT_EQ(analyzer.sequencer, expected);
    EXPECT_EQ(Texts(page->Heading(4)), QStringList{"Stream 2:Zero"});  // reloaded from the read-back

    window.resize(1200, 700);
    EXPECT_TRUE(testsupport::GrabToPng(&window, testsupport::ShotsFolder() + QStringLiteral("/sequencer_page.png")));
}
