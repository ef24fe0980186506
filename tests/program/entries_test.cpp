// Every number entry of every page, found from the page as the user finds it: an emptied
// entry, letters and a number out of range are refused with their reason, whichever way the
// page writes (Enter in the entry, the toolbar's write); nothing reaches the analyzer and the
// user's other entries stay as typed.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QCryptographicHash>
#include <QTabWidget>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <set>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "controls/Kupdown.h"
#include "pages/status/analogsupply.h"
#include "pages/status/aocalibration.h"
#include "pages/status/boardtester.h"
#include "program_fixture.h"
#include "support/clicktab.h"
#include "support/toolbar.h"

namespace programtest {
namespace {

bool IsNumberPoint(int type)
{
    // The catalogue's single-precision and integer types; texts, flags and bit sets aside.
    static const std::set<int> numbers{0, 1, 2, 3, 4, 5, 6, 19, 20, 24, 25};
    return numbers.count(type) != 0;
}

// An entry the user can type into that writes its point.
bool Writable(const TKEdit *edit)
{
    return edit->UseDatabase && edit->IsRegistered() && edit->isVisible() && edit->isEnabled() &&
           !edit->isReadOnly();
}

bool NumberEntry(const TKEdit *edit)
{
    return Writable(edit) && (edit->DataType() != dtText || IsNumberPoint(DataBase::Instance()->GetPointType(edit->DbId)));
}

// The outermost tab controls inside scope that are shown.
std::vector<QTabWidget *> OutermostTabs(QWidget *scope)
{
    std::vector<QTabWidget *> out;
    for (QTabWidget *tabs : scope->findChildren<QTabWidget *>()) {
        bool nested = false;
        for (QWidget *w = tabs->parentWidget(); w && w != scope; w = w->parentWidget())
            nested = nested || qobject_cast<QTabWidget *>(w);
        if (!nested && tabs->isVisible())
            out.push_back(tabs);
    }
    return out;
}

// Shows every combination of the page's inner tabs with mouse clicks; visit runs at each.
void ForEachView(QWidget *scope, const std::function<void()> &visit)
{
    const std::vector<QTabWidget *> outer = OutermostTabs(scope);
    if (outer.empty()) {
        visit();
        return;
    }
    for (QTabWidget *tabs : outer)
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabEnabled(i) && tabs->isTabVisible(i) && testsupport::ClickTabAt(tabs, i))
                ForEachView(tabs->widget(i), visit);
}

// The program with the helpers of a walk through the entries of a page.
class EntryWalk : public ProgramTest {
protected:
    void StopPolling()
    {
        auto *stop = dynamic_cast<StopPollCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::StopPoll));
        ASSERT_TRUE(stop);
        stop->SetPollingEnabled(false);
        MyActiveObjectEngine::Instance().RunCommand(cmdname::StopPoll);
    }
    // Opens the entries a page keeps behind a switch: direct control and the calibrations.
    void OpenSwitchedEntries(QWidget *view)
    {
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>()) {
            const QString name = button->objectName();
            if ((name == QLatin1String("DirectControlEnable") || name.startsWith(QLatin1String("btnCalibrate"))) &&
                button->isVisible() && button->isEnabled() && button->isCheckable() && !button->isChecked()) {
                dialogs->PushResult(platform::mrYes);  // direct control: "Do you wish to continue?"
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
            }
        }
    }
    // Types a valid new value into another entry of the view; nullptr when there is none.
    TKEdit *TypeOtherEntry(QWidget *view, TKEdit *target, QString &typed, QString &original)
    {
        for (TKEdit *other : view->findChildren<TKEdit *>()) {
            if (other == target || !Writable(other))
                continue;
            original = other->text();
            for (const char *candidate : {"Entry", "2", "3", "1"}) {
                if (other->text() == QLatin1String(candidate))
                    continue;
                Enter(other, QString::fromLatin1(candidate));
                if (other->text() == QLatin1String(candidate) && other->Refusal().isEmpty()) {
                    typed = other->text();
                    return other;
                }
            }
        }
        return nullptr;
    }
    // Replaces an entry's text as a user does: all of it selected, erased, then typed.
    static void Enter(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    static void Restore(QLineEdit *edit, const QString &text)
    {
        if (edit->text() != text)
            Enter(edit, text);
    }
    // Logs on with the factory code the program's password, so that every page opens.
    void LogonToEveryPage()
    {
        platform::RegistryIni(QStringLiteral("Korrin"))
            .WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"),
                         QString::fromLatin1(QCryptographicHash::hash("master-pw", QCryptographicHash::Md5).toHex()));
        Logon();
    }
    // Logs on, shows page p and runs visit once on every entry of it the user can type into
    // (shown, enabled, not read-only), in each view of its inner tabs, with the entries kept
    // behind a switch opened.
    void ForEachEntry(int p, const std::function<void(TKEdit *)> &visit)
    {
        LogonToEveryPage();
        ASSERT_TRUE(testsupport::ClickTab(p));
        StopPolling();
        std::set<TKEdit *> tried;
        ForEachView(Page(p), [&] {
            OpenSwitchedEntries(Page(p));
            for (TKEdit *edit : Page(p)->findChildren<TKEdit *>())
                if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && tried.insert(edit).second)
                    visit(edit);
        });
    }
};

class EntryRefusals : public EntryWalk, public ::testing::WithParamInterface<int> {};

TEST_P(EntryRefusals, EveryNumberEntryRefusesEmptyLettersAndOutOfRangeWithItsReasonAndWritesNothing)
{
    const int p = GetParam();
    if (!Page(p))
        GTEST_SKIP() << "no such page";
    int tried = 0;
    ForEachEntry(p, [&](TKEdit *target) {
        if (!NumberEntry(target))
            return;
        ++tried;
        SCOPED_TRACE(QStringLiteral("%1 (point %2)").arg(target->objectName()).arg(target->DbId).toStdString());
        const QString original = target->text();
        QString otherTyped, otherOriginal;
        TKEdit *other = TypeOtherEntry(Page(p), target, otherTyped, otherOriginal);
        // Beyond every range: past single precision, as far as the entry takes digits.
        const QString beyond(std::min(41, target->maxLength()), QLatin1Char('9'));
        for (const QString &text : {QString(), QStringLiteral("abc"), beyond}) {
            SCOPED_TRACE(QStringLiteral("\"%1\"").arg(text).toStdString());
            Enter(target, text);
            const QString entered = target->text();
            // A page may bound a number at once as it is typed (the trend filter takes
            // 10 for anything larger): what the entry then shows is what goes.
            if (text == beyond && entered != text && target->Refusal().isEmpty())
                continue;
            analyzer.ClearRequests();
            // Enter, where a page writes its entry; for the emptied entry the toolbar's
            // write as well (every case takes the same check there).
            QTest::keyClick(target, Qt::Key_Return);
            EXPECT_EQ(StatusText(), target->Refusal());
            QAction *write = window->Action(QStringLiteral("tbtnWrite"));
            if (text.isEmpty() && write->isEnabled()) {
                window->StatusLine()->SetPanelText(0, QString());
                ASSERT_TRUE(testsupport::ClickToolbarButton(*window, write));
                EXPECT_EQ(StatusText(), target->Refusal());
            }
            EXPECT_FALSE(StatusText().isEmpty());
            EXPECT_EQ(WritesReceived(), 0);
            EXPECT_EQ(target->text(), entered);
            if (other) {
                EXPECT_EQ(other->text(), otherTyped) << other->objectName().toStdString();
            }
        }
        Restore(target, original);
        if (other)
            Restore(other, otherOriginal);
    });
    QStringList complaints = Complaints();
    complaints.removeIf([](const QString &text) { return text.startsWith(QLatin1String("You have selected Direct")); });
    EXPECT_EQ(complaints, QStringList()) << complaints.join(QLatin1Char('\n')).toStdString();
    // The pages that hold number entries are where they were found.
    static const std::set<int> holders{page::Global, page::Streams,     page::Outputs,    page::Modbus,
                                       page::AnalogInput, page::Maintenance, page::Factory};
    EXPECT_EQ(tried != 0, holders.count(p) != 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, EntryRefusals, ::testing::Range(0, static_cast<int>(page::Count)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(Pages()[static_cast<size_t>(info.param)].sheetName);
                         });

// What a number entry takes, as its key filter and its point tell: decimals, whole numbers
// only, or no number at all (a text).
enum class Takes { Text, Decimals, Integers };

Takes NumberKind(const TKEdit *edit)
{
    switch (edit->DataType()) {
    case dtSciNot:
    case dtFloat:
    case dtPosFloat: return Takes::Decimals;
    case dtInt:
    case dtPosInt: return Takes::Integers;
    default: break;
    }
    if (!Writable(edit))
        return Takes::Text;
    const int type = DataBase::Instance()->GetPointType(edit->DbId);
    return type == 0 ? Takes::Decimals : IsNumberPoint(type) ? Takes::Integers : Takes::Text;
}

class DecimalEntries : public EntryWalk, public ::testing::WithParamInterface<int> {};

// Every decimal on screen uses a point, but a user of a comma-decimal desktop types the comma
// of habit (its keypad's decimal key types one too): in every entry that takes decimals, on
// every page, the comma key enters the point; an entry of whole numbers still refuses it, as
// it refuses a letter.
TEST_P(DecimalEntries, TheCommaKeyEntersThePointWhereDecimalsGoAndIsRefusedElsewhere)
{
    const int p = GetParam();
    if (!Page(p))
        GTEST_SKIP() << "no such page";
    int decimals = 0;
    ForEachEntry(p, [&](TKEdit *target) {
        const Takes takes = NumberKind(target);
        if (takes == Takes::Text)
            return;
        SCOPED_TRACE(QStringLiteral("%1 (point %2)").arg(target->objectName()).arg(target->DbId).toStdString());
        const QString original = target->text();
        decimals += takes == Takes::Decimals;
        const bool point = takes == Takes::Decimals;
        Enter(target, QStringLiteral("1,5x"));
        EXPECT_EQ(target->text(), point ? QStringLiteral("1.5") : QStringLiteral("15"));
        Enter(target, QStringLiteral("3"));
        QTest::keyClick(target, Qt::Key_Comma, Qt::KeypadModifier);
        QTest::keyClicks(target, QStringLiteral("25"));
        EXPECT_EQ(target->text(), point ? QStringLiteral("3.25") : QStringLiteral("325"));
        Restore(target, original);
    });
    // The pages that hold decimal entries are where they were found.
    static const std::set<int> holders{page::Global,      page::Streams,     page::Outputs, page::AnalogInput,
                                       page::Maintenance, page::Factory};
    EXPECT_EQ(decimals != 0, holders.count(p) != 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, DecimalEntries, ::testing::Range(0, static_cast<int>(page::Count)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(Pages()[static_cast<size_t>(info.param)].sheetName);
                         });

// The calibration arrows of the analog supplies (Factory) and of the analog outputs
// (Maintenance) drive a live output with every move: they move by one increment at a time,
// by the Up and Down keys on the arrows or in the edit beside them and by a notch of the
// wheel; Home, End, PageUp and PageDown move nothing and write nothing. A screen reader
// reads the count the edit shows.
TEST_F(EntryWalk, CalibrationArrowsMoveALiveOutputOneIncrementAtATime)
{
    LogonToEveryPage();
    StopPolling();
    const auto click = [](QAbstractButton *button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    };
    struct Frame {
        const char *name;
        std::function<void()> open;  // shows the page and unlocks the arrows as the user does
        TKUpDown *arrows;
        QLineEdit *edit;
        TDbId driven;  // the point each move writes
    };
    TfmAnalogSupply *supply = dynamic_cast<TfraFactory *>(Page(page::Factory))->fmAnalogSupply1;
    auto *maintenance = dynamic_cast<TfraBoardTester *>(Page(page::Maintenance));
    TfraAOCalibration *output = maintenance->fraAOCalibration[0];
    const Frame frames[] = {
        {"analog supply 1 raw output",
         [&] {
             ClickTab(page::Factory);
             click(supply->btnCalibrateAS1);
         },
         supply->KUpDown2, supply->edOutputRaw, supply->edOutputRaw->DbId},
        {"analog output 1 zero count",
         [&] {
             ClickTab(page::Maintenance);
             dialogs->PushResult(platform::mrYes);  // direct control: "Do you wish to continue?"
             click(maintenance->DirectControlEnable);
             click(output->btnCalibrateAO1);
         },
         output->KUpDown1, output->edScaledZero, output->RawOutputId},
    };
    for (const Frame &f : frames) {
        SCOPED_TRACE(f.name);
        f.open();
        ASSERT_TRUE(f.arrows->isVisible() && f.arrows->isEnabled() && f.edit->isEnabled());
        const auto wheel = [&f](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at(f.arrows->width() / 2.0, f.arrows->height() / 2.0);
            QWheelEvent notch(at, f.arrows->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.arrows, &notch);
        };
        struct Move {
            const char *name;
            QWidget *focus;  // where the key goes; none for the wheel over the arrows
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int wheelDelta;
            int counts;  // how far the output moves
        };
        const Move moves[] = {
            {"Up on the arrows", f.arrows, Qt::Key_Up, {}, 0, +1},
            {"Down on the arrows", f.arrows, Qt::Key_Down, {}, 0, -1},
            {"Up in the edit", f.edit, Qt::Key_Up, {}, 0, +1},
            {"Down in the edit", f.edit, Qt::Key_Down, {}, 0, -1},
            {"wheel up", nullptr, Qt::Key_unknown, {}, 120, +1},
            {"wheel down", nullptr, Qt::Key_unknown, {}, -120, -1},
            {"Ctrl+wheel up", nullptr, Qt::Key_unknown, Qt::ControlModifier, 120, +1},
            {"Home on the arrows", f.arrows, Qt::Key_Home, {}, 0, 0},
            {"End on the arrows", f.arrows, Qt::Key_End, {}, 0, 0},
            {"PageUp on the arrows", f.arrows, Qt::Key_PageUp, {}, 0, 0},
            {"PageDown on the arrows", f.arrows, Qt::Key_PageDown, {}, 0, 0},
            {"PageUp in the edit", f.edit, Qt::Key_PageUp, {}, 0, 0},
            {"PageDown in the edit", f.edit, Qt::Key_PageDown, {}, 0, 0},
        };
        for (const Move &m : moves) {
            SCOPED_TRACE(m.name);
            Retype(f.edit, QStringLiteral("7000"));
            if (m.focus)
                m.focus->setFocus(Qt::TabFocusReason);
            analyzer.ClearRequests();
            if (m.focus)
                QTest::keyClick(m.focus, m.key, m.modifiers);
            else
                wheel(m.wheelDelta, m.modifiers);
            const int count = 7000 + m.counts;
            EXPECT_EQ(f.edit->text(), QString::number(count));
            if (m.counts != 0) {
                const std::vector<int> written = Writes();
                EXPECT_EQ(std::count(written.begin(), written.end(), IndexOf(f.driven)), 1) << "one write of the output";
                EXPECT_EQ(Number(f.driven), count);
            } else {
                EXPECT_EQ(WritesReceived(), 0);
            }
            // What a screen reader reads on the arrows is the count the edit shows.
            QAccessibleInterface *said = QAccessible::queryAccessibleInterface(f.arrows);
            ASSERT_TRUE(said && said->valueInterface());
            EXPECT_EQ(said->valueInterface()->currentValue().toLongLong(), count);
            EXPECT_EQ(said->text(QAccessible::Value), QString::number(count));
        }
        QAccessibleValueInterface *range = QAccessible::queryAccessibleInterface(f.arrows)->valueInterface();
        EXPECT_EQ(range->minimumValue().toLongLong(), 0);
        EXPECT_EQ(range->maximumValue().toLongLong(), 65535);
    }
}

TEST_F(ProgramTest, APasteFromTheContextMenuPassesTheNumberCheckOfCtrlV)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    auto *purge = Bound<TKEdit>(page::Global, 10);  // whole seconds
    ASSERT_TRUE(purge);
    const QString held = purge->text();
    purge->setFocus();
    purge->selectAll();
    // A right click, delivered to the window as the window system delivers it, opens the
    // edit's menu; its Paste is clicked.
    const auto pasteFromMenu = [purge](const QString &clipboard) {
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::mouseClick(purge->window()->windowHandle(), Qt::RightButton, {},
                          purge->mapTo(purge->window(), purge->rect().center()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;

        for (QAction *action : menu->actions())
            if (action->text().startsWith(QLatin1String("&Paste"))) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        return false;
    };
    ASSERT_TRUE(pasteFromMenu(QStringLiteral("9z")));
    EXPECT_EQ(purge->text(), held);
    ASSERT_TRUE(pasteFromMenu(QStringLiteral("45")));
    EXPECT_EQ(purge->text(), QStringLiteral("45"));
}

} // namespace
} // namespace programtest
