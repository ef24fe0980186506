// Every number entry of every page, found from the page as the user finds it: an emptied
// entry, letters and a number out of range are refused with their reason, whichever way the
// page writes (Enter in the entry, the toolbar's write); nothing reaches the analyzer and the
// user's other entries stay as typed.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QCryptographicHash>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <set>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "controls/Kedit.h"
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

class EntryRefusals : public ProgramTest, public ::testing::WithParamInterface<int> {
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
};

TEST_P(EntryRefusals, EveryNumberEntryRefusesEmptyLettersAndOutOfRangeWithItsReasonAndWritesNothing)
{
    const int p = GetParam();
    if (!Page(p))
        GTEST_SKIP() << "no such page";
    platform::RegistryIni(QStringLiteral("Korrin"))
        .WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"),
                     QString::fromLatin1(QCryptographicHash::hash("master-pw", QCryptographicHash::Md5).toHex()));
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(p));
    StopPolling();
    std::set<TKEdit *> tried;
    ForEachView(Page(p), [&] {
        OpenSwitchedEntries(Page(p));
        for (TKEdit *target : Page(p)->findChildren<TKEdit *>()) {
            if (!NumberEntry(target) || !tried.insert(target).second)
                continue;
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
        }
    });
    QStringList complaints = Complaints();
    complaints.removeIf([](const QString &text) { return text.startsWith(QLatin1String("You have selected Direct")); });
    EXPECT_EQ(complaints, QStringList()) << complaints.join(QLatin1Char('\n')).toStdString();
    // The pages that hold number entries are where they were found.
    static const std::set<int> holders{page::Global, page::Streams,     page::Outputs,    page::Modbus,
                                       page::AnalogInput, page::Maintenance, page::Factory};
    EXPECT_EQ(!tried.empty(), holders.count(p) != 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, EntryRefusals, ::testing::Range(0, static_cast<int>(page::Count)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(Pages()[static_cast<size_t>(info.param)].sheetName);
                         });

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
