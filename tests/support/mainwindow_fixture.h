#pragma once
// The real main window, shown and active, over the real Lintrel and the simulated analyzer:
// logon in update mode (master password "master-pw", factory code "fact-0ry" answered from
// a script), tabs clicked with the mouse, points set on the analyzer by id, and the point
// indexes the analyzer was asked to read or write. Header only: tests that include it link
// the main window and the simulated analyzer.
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
#include <vector>

#include "commands/polling.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "shell/framereg.h"
#include "simanalyzer.h"
#include "support/clicktab.h"
#include "support/quickcommands.h"

namespace testsupport {

inline QString Md5Hex(const char *text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// Update mode with the master password; factory codes from a script (none left: Cancel).
class UpdateModePrompts : public AccessPrompts {
public:
    std::deque<std::optional<QString>> factoryCodes;
    Mode AskMode() override { return Mode::Other; }
    std::optional<QString> AskPassword(const QString &caption) override
    {
        if (caption != QLatin1String("Factory Mode Logon"))
            return QStringLiteral("master-pw");
        if (factoryCodes.empty())
            return std::nullopt;
        std::optional<QString> code;
        code.swap(factoryCodes.front());
        factoryCodes.pop_front();
        return code;
    }
    std::optional<NewPassword> AskNewPassword() override { return std::nullopt; }
};

class LiveMainWindow : public ::testing::Test {
protected:
    // Installs the page factories the test needs, then builds and shows the window.
    void Build()
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        platform::RegistryIni ini(QStringLiteral("Korrin"));
        ini.WriteString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"), Md5Hex("master-pw"));
        ini.WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"), Md5Hex("fact-0ry"));
        TFormMainOptions options;
        options.connection = &connection;
        options.services = &services;
        options.clockTick = std::make_unique<platform::ManualTick>();
        options.startTick = std::make_unique<platform::ManualTick>();
        if (!realPrompts) {
            auto owned = std::make_unique<UpdateModePrompts>();
            prompts = owned.get();
            options.prompts = std::move(owned);
        }
        window = std::make_unique<TFormMain>(std::move(options));
        window->resize(1005, 740);
        window->show();
        Activate();
    }
    void TearDown() override
    {
        window.reset();
        ResetPageFactories();
        platform::SetDialogs(nullptr);
        PollingHalted = false;
    }

    uint16_t IndexOf(TDbId id) { return DataBase::Instance()->FindPoint(id)->GetIndex(); }
    uint32_t Value(TDbId id) { return model.Value(IndexOf(id)); }
    void Set(TDbId id, uint32_t value) { model.SetValue(IndexOf(id), value); }
    void SetFloat(TDbId id, float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Set(id, bits);
    }
    float FloatValue(TDbId id)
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
    std::vector<int> Indexes(std::initializer_list<TDbId> ids)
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

    QuickConnection connection;
    QuickServices services;
    sim::SimAnalyzer analyzer;
    sim::AnalyzerModel &model = sim::Model(analyzer);
    platform::ScriptedDialogService *dialogs = nullptr;
    UpdateModePrompts *prompts = nullptr;  // none with realPrompts
    bool realPrompts = false;  // set before Build: the window asks with its own access dialogs
    std::unique_ptr<TFormMain> window;
};

} // namespace testsupport
