// The firmware upgrade reached from the main window, against the simulated analyzer: the
// toolbar button connects, asks for the update-mode password, writes the image, reads it
// back, compares, records the stage, reboots and restarts; a failed transfer ends off
// line without a verification; an interrupted upgrade shows its window at the next start.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

#include "commands/polling.h"
#include "commands/upgradewindow.h"
#include "livelink.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "simanalyzer.h"
#include "support/quickcommands.h"
#include "support/updatemode.h"

namespace {

class PasswordPrompts : public AccessPrompts {
public:
    Mode AskMode() override { return Mode::Other; }
    std::optional<QString> AskPassword(const QString &) override
    {
        ++asked;
        return password;
    }
    std::optional<NewPassword> AskNewPassword() override { return std::nullopt; }
    std::optional<QString> password = QStringLiteral("master-pw");
    int asked = 0;
};

QByteArray Image(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpgradeFromMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs = testsupport::ScriptedUpdateMode("master-pw");
    }
    void Open()
    {
        TFormMainOptions options;
        options.connection = &connection;
        options.services = &services;
        options.clockTick = std::make_unique<platform::ManualTick>();
        auto start = std::make_unique<platform::ManualTick>();
        startTick = start.get();
        options.startTick = std::move(start);
        auto owned = std::make_unique<PasswordPrompts>();
        prompts = owned.get();
        options.prompts = std::move(owned);
        window = std::make_unique<TFormMain>(std::move(options));
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    }
    void TearDown() override
    {
        window.reset();
        platform::SetDialogs(nullptr);
        PollingHalted = false;
        RestartRequested = false;
    }
    bool OffLine() const { return window->Action(QStringLiteral("tbtnLogon"))->isEnabled(); }
    int Requests(uint8_t type) const
    {
        int n = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests())
            n += r.block.size() > 1 && static_cast<uint8_t>(r.block[1]) == type;
        return n;
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    testsupport::QuickConnection connection;
    testsupport::QuickServices services;
    sim::SimAnalyzer analyzer;
    sim::AnalyzerModel &model = sim::Model(analyzer);
    std::unique_ptr<TFormMain> window;
    platform::ManualTick *startTick = nullptr;
    PasswordPrompts *prompts = nullptr;
};

TEST_F(UpgradeFromMainWindow, ToolButtonWritesVerifiesRecordsRebootsAndRestarts)
{
    Open();
    const QByteArray image = Image(450);
    const QString imagePath = platform::DataFile(QStringLiteral("new.bin"));
    {
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
    dialogs->PushFile(imagePath);
    dialogs->PushResult(platform::mrOk);   // reboot
    ASSERT_TRUE(window->Action(QStringLiteral("tbtnUpgrade"))->isEnabled());
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();

    EXPECT_EQ(prompts->asked, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(model.image.data()), static_cast<int>(model.image.size())),
              image.left(449));
    EXPECT_EQ(Requests(0x3A), 3);  // read back in three blocks
    EXPECT_EQ(ReadAll(platform::DataFile(QStringLiteral("UpgradeStatus.dat"))), QByteArray("1\n1\n0\n"));
    EXPECT_FALSE(QFile::exists(platform::DataFile(QStringLiteral("640rb.tmp"))));
    EXPECT_EQ(model.reboots, 1);
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(OffLine());
}

TEST_F(UpgradeFromMainWindow, AFailedTransferEndsOffLineWithoutVerification)
{
    Open();
    model.imageCapacity = 300;  // the second block does not fit
    const QString imagePath = platform::DataFile(QStringLiteral("big.bin"));
    {
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Image(450));
    }
    dialogs->PushResult(platform::mrYes);
    dialogs->PushFile(imagePath);
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();

    EXPECT_EQ(Requests(0x3A), 0);  // never read back
    EXPECT_EQ(model.reboots, 0);
    EXPECT_FALSE(RestartRequested);
    EXPECT_TRUE(OffLine());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('\n')).contains(QStringLiteral("Write Image fail!")));
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
}

TEST_F(UpgradeFromMainWindow, AWrongPasswordWritesNothing)
{
    Open();
    prompts->password = QStringLiteral("guess");
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();
    EXPECT_EQ(Requests(0x2E), 0);
    EXPECT_TRUE(OffLine());
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('\n')).contains(QStringLiteral("Invalid password!")));
}

TEST_F(UpgradeFromMainWindow, AnInterruptedUpgradeShowsItsWindowAtTheNextStart)
{
    {
        QFile status(platform::DataFile(QStringLiteral("UpgradeStatus.dat")));
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        status.write("1\n1\n0\n");
    }
    Open();
    ASSERT_TRUE(window->UpgradeWindow());
    startTick->Fire(10);
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
    startTick->Fire(1);
    EXPECT_TRUE(window->UpgradeWindow()->isVisible());
    EXPECT_TRUE(window->Action(QStringLiteral("UpgradeWindow"))->isChecked());
    EXPECT_FALSE(startTick->Active());

    // The menu item hides it again.
    window->Action(QStringLiteral("UpgradeWindow"))->trigger();
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
}

} // namespace
