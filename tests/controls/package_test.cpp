// The controls without a point: zoom history, up-down, status bar, help-context controls,
// the package's class list, and the help system.
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "control_fixture.h"
#include "controls/Kpanel.h"
#include "controls/Kstatusbar.h"
#include "controls/Ktreelist.h"
#include "controls/Kupdown.h"
#include "controls/Kzoominfo.h"
#include "controls/Pendrix.h"

namespace {

// An empty subclass: the tests run on the setup of ControlsTest unchanged, under a suite name of
// their own. The widgets a test needs are built in its body, so no test depends on what an earlier
// one left in a control.
class PackageTest : public ControlsTest {};

TEST_F(PackageTest, ZoomHistoryStepsBackToTheFirstZoom)
{
    // The level is the index of the current entry, so -1 means an empty history and three added
    // zooms give level 2.
    TKZoomInfo zoom;
    EXPECT_EQ(zoom.GetZoomLevel(), -1);
    for (int i = 1; i <= 3; ++i)
        zoom.AddZoom(i, i + 0.5f, -i, 10.0f * i);
    EXPECT_EQ(zoom.GetZoomLevel(), 2);
    // Stepping back lowers the level first and then returns the entry it lands on: from level 2 to
    // level 1, which holds the values added for i = 2, not the newest ones.
    TZoomEntry e = zoom.GetPreviousZoom();
    EXPECT_EQ(zoom.GetZoomLevel(), 1);
    EXPECT_EQ((std::array<float, 4>{e.a, e.b, e.c, e.d}), (std::array<float, 4>{2, 2.5f, -2, 20}));
    // The first pass reaches level 0. The second has nowhere further to go and must return the
    // same first entry instead of running below the start.
    for (int i = 0; i < 2; ++i) {
        e = zoom.GetPreviousZoom();
        EXPECT_EQ(e.a, 1);
        EXPECT_EQ(zoom.GetZoomLevel(), 0);
    }

    zoom.ClearZoomInfo();
    EXPECT_EQ(zoom.GetZoomLevel(), -1);
    zoom.AddZoom(7, 7, 7, 7);
    EXPECT_EQ(zoom.GetZoomLevel(), 0);
    // With a single entry, stepping back returns that entry, because the level is already 0.
    EXPECT_EQ(zoom.GetPreviousZoom().a, 7);

    // The history stops growing at 50 entries and keeps its oldest ones. Index 0 still holds 7 and
    // index 1 holds 100, so index 48, one step back from 49, holds 147. Had the oldest been
    // dropped instead, the same index would hold 158.
    for (int i = 0; i < 60; ++i)
        zoom.AddZoom(100 + i, 0, 0, 0);
    EXPECT_EQ(zoom.GetZoomLevel(), 49);
    EXPECT_EQ(zoom.GetPreviousZoom().a, 100 + 47);
}

TEST_F(PackageTest, UpDownMirrorsPositionWithOffset)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *updown = new TKUpDown(&form);
    updown->setRange(-32768, 32767);
    // The edit shows position plus offset, which maps the signed 16-bit range to 0 through 65535:
    // -32768 + 32768 = 0 and 32767 + 32768 = 65535.
    updown->AssociatedControlOffset = 32768;
    updown->SetAssociatedControl(edit);

    // Starting one step inside each limit makes the step itself land on the limit, so both the
    // move and the text written at the extreme are checked.
    updown->setValue(-32767);
    updown->Step(-1);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    updown->setValue(32766);
    updown->Step(+1);
    EXPECT_EQ(edit->text(), QStringLiteral("65535"));
    EXPECT_EQ(updown->value(), 32767);

    // On focus the control takes its position from the edit by subtracting the offset: 40000 -
    // 32768 = 7232. Text that is no number gives position 0. That case follows 7232, so the 0
    // cannot be a leftover from before.
    struct { const char *text; int position; } entering[] = {{"40000", 7232}, {"x", 0}, {"32768", 0}};
    for (const auto &c : entering) {
        edit->setText(QString::fromLatin1(c.text));
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(updown, &in);
        EXPECT_EQ(updown->value(), c.position) << c.text;
    }

    // A refused change leaves both the position and the edit.
    updown->OnChanging = [](QObject *, int16_t, int) { return false; };
    edit->setText(QStringLiteral("keep"));
    // The position is 0 after the last focus case, so a step that ignored the refusal would show
    // as 1 and overwrite the text.
    updown->Step(+1);
    EXPECT_EQ(edit->text(), QStringLiteral("keep"));
    EXPECT_EQ(updown->value(), 0);
}

TEST_F(PackageTest, UpDownMovesByItsIncrementOnlyAndEveryMoveTakesTheArrowClickPath)
{
    QWidget form;
    auto *edit = new QLineEdit(&form);
    auto *updown = new TKUpDown(&form);
    updown->setRange(0, 100);
    // The increment and the page step differ, so a move that used the page step would ask for a
    // position 10 away instead of 2 and fail the comparison.
    updown->setSingleStep(2);
    updown->setPageStep(10);
    updown->AssociatedControlOffset = 1000;
    updown->SetAssociatedControl(edit);
    std::vector<int> asked;
    bool allow = true;
    // The handler receives the proposed position before it takes effect. Recording it even when
    // the answer is no lets the refused cases check what was asked.
    updown->OnChanging = [&](QObject *, int16_t position, int) {
        asked.push_back(position);
        return allow;
    };
    std::vector<QString> clicked;  // what the edit showed when the page's click handler ran
    // Capturing the text inside the handler proves the order: the edit must already hold the new
    // number when the click handler runs.
    updown->OnClick = [&](QObject *, int) { clicked.push_back(edit->text()); };
    // Qt reports one notch of a common wheel as 120 units, so 60 is half a notch and -240 is two
    // notches down in a single event.
    const auto wheel = [updown](int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(QPointF(5, 5), updown->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(updown, &event);
    };
    struct Case {
        const char *name;
        std::function<void()> move;
        int steps;  // increments moved; 0: not moved, the page not asked
    };
    // Half notches must add up: two events of 60 make one increment. Ctrl with the wheel still
    // moves by one increment, while Ctrl with an arrow key, the page keys, Home, End and Right
    // must not reach the handler at all.
    const Case cases[] = {
        {"Up", [&] { QTest::keyClick(updown, Qt::Key_Up); }, +1},
        {"Down", [&] { QTest::keyClick(updown, Qt::Key_Down); }, -1},
        {"Up in the edit", [&] { QTest::keyClick(edit, Qt::Key_Up); }, +1},
        {"Down in the edit", [&] { QTest::keyClick(edit, Qt::Key_Down); }, -1},
        {"click up", [&] { QTest::mouseClick(updown, Qt::LeftButton, {}, QPoint(5, 2)); }, +1},
        {"wheel up", [&] { wheel(120); }, +1},
        {"wheel down", [&] { wheel(-120); }, -1},
        {"Ctrl+wheel up", [&] { wheel(120, Qt::ControlModifier); }, +1},
        {"two notches at once", [&] { wheel(-240); }, -2},
        {"half notches", [&] { wheel(60); wheel(60); }, +1},
        {"PageUp", [&] { QTest::keyClick(updown, Qt::Key_PageUp); }, 0},
        {"PageDown", [&] { QTest::keyClick(updown, Qt::Key_PageDown); }, 0},
        {"Home", [&] { QTest::keyClick(updown, Qt::Key_Home); }, 0},
        {"End", [&] { QTest::keyClick(updown, Qt::Key_End); }, 0},
        {"Right", [&] { QTest::keyClick(updown, Qt::Key_Right); }, 0},
        {"Ctrl+Up", [&] { QTest::keyClick(updown, Qt::Key_Up, Qt::ControlModifier); }, 0},
        {"PageUp in the edit", [&] { QTest::keyClick(edit, Qt::Key_PageUp); }, 0},
    };
    // The edit holds no number, or a number typed since the last move, which the move starts from.
    const std::pair<QString, int> starts[] = {{QStringLiteral("typed"), 50}, {QStringLiteral("1070"), 70}};
    for (const bool allowed : {true, false}) {
        allow = allowed;
        for (const auto &[shown, from] : starts) {
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.name) + (allowed ? " allowed from " : " refused from ") + shown.toStdString());
                updown->setValue(50);
                edit->setText(shown);
                // Cleared after the position and text are prepared, so that calls caused by the
                // preparation are not counted as part of the move.
                asked.clear();
                clicked.clear();
                c.move();
                // Each increment is a move of its own, asked and written (a refused one
                // leaves the position where it was for the next).
                const int direction = c.steps > 0 ? 1 : -1;
                std::vector<int> positions;
                std::vector<QString> texts;
                for (int i = 1; i <= std::abs(c.steps); ++i) {
                    // Two notches down from 70 ask for 68 and then 66 when allowed, writing "1068"
                    // and "1066". When refused, both ask for 68, since the second starts from 70
                    // again, and nothing is written.
                    positions.push_back(from + 2 * direction * (allowed ? i : 1));
                    if (allowed)
                        texts.push_back(QString::number(positions.back() + 1000));
                }
                EXPECT_EQ(asked, positions);
                EXPECT_EQ(clicked, texts);
                const int to = allowed && c.steps != 0 ? positions.back() : from;
                // A refused move from "1070" still leaves the position at 70: the number in the
                // edit is taken over before the handler is asked. An input that causes no move
                // does not read the edit, so the position stays 50.
                EXPECT_EQ(updown->value(), c.steps != 0 ? to : 50);
                EXPECT_EQ(edit->text(), allowed && c.steps != 0 ? QString::number(to + 1000) : shown);
            }
        }
    }
}

TEST_F(PackageTest, StatusBarFirstPanelTakesTheRest)
{
    TKStatusBar bar;
    bar.AddPanel(10);
    bar.AddPanel(120);
    bar.AddPanel(80);
    bar.resize(500, 20);
    bar.show();
    QCoreApplication::processEvents();
    // The first panel gets what the others leave, whatever width it was added with: 500 - 120 - 80
    // = 300, and 440 once the bar is 640 wide. Events are processed after each resize so that the
    // new layout is in place.
    EXPECT_EQ(bar.PanelWidth(0), 300);
    bar.resize(640, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.PanelWidth(0), 440);
}

TEST_F(PackageTest, HelpContextBelongsToTheControlAlone)
{
    TKPanel panel;
    panel.HelpContextTERVO = 1200;
    auto *button = new QPushButton(&panel);
    const IKTERVOHelp *help = dynamic_cast<IKTERVOHelp *>(&panel);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetHelpContextTERVO(), 1200);
    // Neither F1 on the child button nor F1 on the panel itself may ask for help, although the
    // panel has a context and reports it through the interface.
    Key(button, Qt::Key_F1);
    Key(&panel, Qt::Key_F1);
    EXPECT_TRUE(platform::Help().Requests().empty());

    TKTreeList tree;
    tree.HelpContextTERVO = 600;
    Key(&tree, Qt::Key_F1);
    ASSERT_EQ(platform::Help().Requests().size(), 1u);
    EXPECT_EQ(platform::Help().Requests()[0].context, 600u);
    // Fields are split at semicolons, and an empty field still takes its column: "float" lands in
    // column 2 because the empty second field fills column 1.
    QTreeWidgetItem *node = tree.AddNode(nullptr, QStringLiteral("Gain;;float;Writable;0;"));
    EXPECT_EQ(node->text(0), QStringLiteral("Gain"));
    EXPECT_EQ(node->text(2), QStringLiteral("float"));
    EXPECT_EQ(node->text(4), QStringLiteral("0"));
}

TEST_F(PackageTest, HelpOpensAnExistingDocumentAndRecordsEveryRequest)
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("help.html"));
    const QString hlp = dir.filePath(QStringLiteral("BRH530HLP.HLP"));
    // Opening for writing creates empty files, which is enough because only their existence and
    // kind matter here.
    for (const QString &path : {html, hlp}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::HelpSystem &help = platform::Help();
    EXPECT_TRUE(help.WinHelp(nullptr, html, platform::HELP_CONTEXTPOPUP, 5));
    // The file exists, yet the request fails because of its kind. The missing page and the quit
    // command fail too, so one document is opened while four requests are recorded.
    EXPECT_FALSE(help.WinHelp(nullptr, hlp, platform::HELP_CONTEXTPOPUP, 6));
    EXPECT_FALSE(help.WinHelp(nullptr, dir.filePath(QStringLiteral("missing.html")), platform::HELP_CONTEXT, 7));
    EXPECT_FALSE(help.WinHelp(nullptr, html, platform::HELP_QUIT, 0));
    EXPECT_EQ(opened, QStringList{html});
    ASSERT_EQ(help.Requests().size(), 4u);
    EXPECT_EQ(help.Requests()[1].context, 6u);
    EXPECT_FALSE(help.Requests()[1].opened);
}

TEST_F(PackageTest, ClassListCreatesEveryControlByName)
{
    QWidget form;
    for (const pendrix::ControlClass &c : pendrix::ControlClasses()) {
        QObject *control = pendrix::CreateControl(QString::fromLatin1(c.name), &form);
        // A fatal assertion, because the lines below dereference the control. Comparing the
        // meta-object's name with the list catches an entry that creates another class.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_STREQ(control->metaObject()->className(), c.name);
        // These two classes do not have to offer the help-context interface; the other listed
        // classes must.
        if (std::string(c.name) != "TKUpDown" && std::string(c.name) != "TKZoomInfo") {
            EXPECT_NE(dynamic_cast<IKTERVOHelp *>(control), nullptr) << c.name;
        }
    }
    EXPECT_EQ(pendrix::CreateControl(QStringLiteral("TEdit"), &form), nullptr);
}

} // namespace
