#pragma once
// The real main window, shown and active, over the real Lintrel and the simulated analyzer,
// with scripted dialogs and access questions: logon in update mode (master password
// "master-pw"; the factory code "fact-0ry" where a test scripts it), tabs clicked with the
// mouse, points set on the analyzer by id, and the point indexes the analyzer was asked to
// read or write. Every main window of the tests is built here. Header only: tests that
// include it link the main window and the simulated analyzer.
#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/polling.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/windowtitle.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "shell/framereg.h"
#include "shell/wait.h"
#include "simanalyzer.h"
#include "support/clicktab.h"
#include "support/quickcommands.h"
#include "support/toolbar.h"
#include "support/waits.h"

namespace testsupport {

// The factory code the installation settings hold while the window runs.
inline constexpr char kFactoryCode[] = "fact-0ry";

inline QString Md5Hex(const char *text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// The user's answers to the access questions, noted as they are asked ("mode", the
// password dialog's caption, "change"). Each kind of question takes its scripted answers in
// order; once those are used up it gets its standing answer: update mode with the master
// password, the factory code and the password change cancelled.
class ScriptedPrompts : public AccessPrompts {
public:
    Mode AskMode() override
    {
        asked.push_back("mode");
        return Next(modes, mode);
    }
    std::optional<QString> AskPassword(const QString &caption) override
    {
        asked.push_back(caption.toStdString());
        if (caption == QLatin1String("Factory Mode Logon"))
            return Next(factoryCodes, factoryCode);
        return Next(passwords, password);
    }
    std::optional<NewPassword> AskNewPassword() override
    {
        asked.push_back("change");
        return Next(changes, std::optional<NewPassword>());
    }

    std::deque<Mode> modes;
    Mode mode = Mode::Other;
    std::deque<std::optional<QString>> passwords;  // the update-mode password
    std::optional<QString> password = QStringLiteral("master-pw");
    std::deque<std::optional<QString>> factoryCodes;
    std::optional<QString> factoryCode;
    std::deque<std::optional<NewPassword>> changes;
    std::vector<std::string> asked;

private:
    template <class T>
    static T Next(std::deque<T> &scripted, const T &standing)
    {
        if (scripted.empty())
            return standing;
        const T answer = scripted.front();
        scripted.pop_front();
        return answer;
    }
};

class LiveMainWindow : public ::testing::Test {
protected:
    // Installs the page factories the test needs, then builds and shows the window at its
    // opening size, active. A test that wants dialogs of its own installs them first with
    // UseDialogs; otherwise every dialog is answered from a fresh script.
    void Build()
    {
        if (!dialogs)
            UseDialogs(std::make_unique<platform::ScriptedDialogService>());
        platform::RegistryIni ini(QStringLiteral("Korrin"));
        ini.WriteString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"), Md5Hex("master-pw"));
        ini.WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"), Md5Hex(kFactoryCode));
        TFormMainOptions options;
        options.connection = &connection;
        options.services = &services;
        auto clock = std::make_unique<platform::ManualTick>();
        auto start = std::make_unique<platform::ManualTick>();
        clockTick = clock.get();
        startTick = start.get();
        options.clockTick = std::move(clock);
        options.startTick = std::move(start);
        prompts = nullptr;
        if (!realPrompts) {
            auto owned = std::make_unique<ScriptedPrompts>();
            prompts = owned.get();
            options.prompts = std::move(owned);
        }
        if (!halcrestFile.isEmpty())
            options.halcrestFile = halcrestFile;
        options.splash = splash;
        window = std::make_unique<TFormMain>(std::move(options));
        window->resize(1005, 740);
        window->show();
        Activate();
    }
    void TearDown() override
    {
        window.reset();
        CleanupWait();  // the shared wait window keeps its progress otherwise
        ResetPageFactories();
        platform::SetDialogs(nullptr);
        dialogs = nullptr;
        prompts = nullptr;
        PollingHalted = false;
        RestartRequested = false;
    }
    // Installs the dialog service the window's boxes and file dialogs go to.
    void UseDialogs(std::unique_ptr<platform::ScriptedDialogService> service)
    {
        dialogs = service.get();
        platform::SetDialogs(std::move(service));
    }

    // Points on the analyzer by id, also before the window is built.
    uint16_t IndexOf(TDbId id) const
    {
        const int index = model.IndexOf(static_cast<uint16_t>(id));
        EXPECT_GE(index, 0) << "no point " << id;
        return static_cast<uint16_t>(index);
    }
    uint32_t Value(TDbId id) const { return model.Value(IndexOf(id)); }
    void SetValue(TDbId id, uint32_t value) { model.SetValue(IndexOf(id), value); }
    void SetFloat(TDbId id, float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        SetValue(id, bits);
    }
    float FloatValue(TDbId id) const
    {
        const uint32_t bits = Value(id);
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    void Logon()
    {
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
        window->Action(QStringLiteral("tbtnLogon"))->trigger();
        ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
        Activate();
    }
    // The window becomes active again, as the window manager makes it once a wait window
    // or a message box has gone (the offscreen platform does not), so that clicks focus.
    void Activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), testsupport::kHangLimitMs));
    }
    // Clicks the tab of a page.
    void ClickTab(int pageIndex)
    {
        ASSERT_TRUE(testsupport::ClickTab(pageIndex)) << "page " << pageIndex;
        Activate();
    }
    // Indexes of the points the analyzer was asked for since the last clear, by request
    // type (0x01 read, 0x32 batch read, 0x04 and 0x06 writes).
    std::vector<int> Requested(std::initializer_list<int> types) const
    {
        std::vector<int> out;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const int type = static_cast<uint8_t>(r.block[1]);
            if (std::find(types.begin(), types.end(), type) == types.end())
                continue;
            auto at = [&r](int i) { return static_cast<uint8_t>(r.block[i]) | static_cast<uint8_t>(r.block[i + 1]) << 8; };
            if (type == 0x32) {  // the batch read: its count, then the indexes
                for (int i = 0; i < static_cast<uint8_t>(r.block[2]); ++i)
                    out.push_back(at(3 + 2 * i));
            } else {
                out.push_back(at(2));
            }
        }
        return out;
    }
    std::vector<int> Reads() const { return Requested({0x01, 0x32}); }
    std::vector<int> Writes() const { return Requested({0x04, 0x06}); }
    std::vector<int> Indexes(std::initializer_list<TDbId> ids) const
    {
        std::vector<int> out;
        for (TDbId id : ids)
            out.push_back(IndexOf(id));
        return out;
    }
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // A check box is clicked on its indicator (a wide box's middle may lie beyond its text).
    static void Click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }
    // Replaces an edit's text the way a user does: select all, type, and Enter when asked.
    static void Type(QLineEdit *edit, const QString &text, bool enter = false)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }
    void Write() { window->Action(QStringLiteral("tbtnWrite"))->trigger(); }
    // The analyzer's answer to its next request never comes, and while the program waits for
    // it the user presses Exit on the tool bar and answers Yes to "Continue logging off and
    // exit?". exitedWhileWaiting says that it came to that.
    void ExitWhileTheNextRequestWaits()
    {
        analyzer.QueueFault(sim::Fault::Silence());
        QObject::connect(
            &analyzer, &sim::SimAnalyzer::RequestReceived, window.get(),
            [this] {
                exitedWhileWaiting = true;
                dialogs->PushResult(platform::mrYes);
                EXPECT_TRUE(ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnExit"))));
            },
            Qt::SingleShotConnection);
    }

    // Every window fits its title, as in the program, which watches them from its start.
    platform::WindowTitleWatch titles;
    QuickConnection connection;
    QuickServices services;
    sim::SimAnalyzer analyzer;
    sim::AnalyzerModel &model = sim::Model(analyzer);
    platform::ScriptedDialogService *dialogs = nullptr;
    ScriptedPrompts *prompts = nullptr;  // from Build on; none with realPrompts
    platform::ManualTick *clockTick = nullptr;  // the status line's clock, from Build on
    platform::ManualTick *startTick = nullptr;  // the start-up timer, from Build on
    std::unique_ptr<TFormMain> window;
    bool exitedWhileWaiting = false;  // see ExitWhileTheNextRequestWaits

    // Variations of the window, set before Build.
    bool realPrompts = false;  // the window asks with its own access dialogs
    QString halcrestFile;       // the GUI routines library to load; empty: the program's own
    TfrmSplash *splash = nullptr;  // the splash screen start-up steps
};

} // namespace testsupport
