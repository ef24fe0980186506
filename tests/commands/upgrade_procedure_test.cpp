// The firmware upgrade end to end: the registered commands write and read back the image
// through the real Lintrel against the simulated analyzer over loopback TCP.
#include <gtest/gtest.h>

#include <QFile>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/commandregistry.h"
#include "commands/linkstate.h"
#include "commands/polling.h"
#include "commands/upgradeprocedure.h"
#include "database/commdbpointfacade.h"
#include "firmware_support.h"
#include "livelink.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "recorders.h"
#include "requests_model.h"
#include "simanalyzer.h"

namespace {

using Texts = std::vector<std::string>;

// The main window's side: records what the procedure asks of it; logging off puts the
// link off line.
class Host : public UpgradeHost {
public:
    // The requests in the order they came, which lets the tests check sequence as well as
    // presence. The window's checked state is kept apart and does not appear here.
    Texts calls;
    bool checked = false;

    void SetUpgradeWindowChecked(bool value) override { checked = value; }
    bool IsUpgradeWindowChecked() const override { return checked; }
    void SetModeDisp(const QString &text) override { calls.push_back("ModeDisp " + text.toStdString()); }
    void EnableUpgradeButton(bool enabled) override { calls.push_back(enabled ? "Upgrade on" : "Upgrade off"); }
    void Logoff() override
    {
        calls.push_back("Logoff");
        // The procedure's later steps and the tests read the link state from this singleton, so
        // logging off has to change it for real and not only be recorded.
        LinkState::Instance().Set(LinkStatus::OffLine);
    }
    void Restart() override { calls.push_back("Restart"); }
    void CloseMainWindow() override { calls.push_back("Close"); }
    bool ConfirmUpdateMode() override
    {
        calls.push_back("Password");
        return passwordAccepted;
    }
    // Accepted unless a test says otherwise; a refusal must be set before the upgrade is run.
    bool passwordAccepted = true;
};

// Builds a complete program around one simulated analyzer: link, facade, engine with its
// registered commands, and the upgrade window. Members used through pointers must outlive those
// users, which sets the order in TearDown.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        // The raw pointer is taken before the service is moved away. It stays usable until
        // TearDown replaces the dialogs.
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        // The simulated unit and the link must use the same address, here 7, to talk to each
        // other.
        server.SetAddress(7);
        QString why;
        link = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(link) << why.toStdString();
        // The facade works on a plain pointer to the link, so the link must stay alive until the
        // facade has been released.
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(link.get()));
        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        RegisterCommands(engine, services, services);
        engine.SetFrameComm(&frame);
        engine.SetBusyDisplay(&busy);
        CreateWindow();
        image = fwtest::ImageBytes(1000);
        imagePath = fwtest::WriteFile(QStringLiteral("new firmware.bin"), image);
        // With a saved configuration in place the procedure does not ask its opening question; the
        // test for that question removes this file first.
        fwtest::WriteFile(QString::fromLatin1(OldConfigFileName), "<ConfigurationDatabase/>");
        LinkState::Instance().Set(LinkStatus::OnLine);
        // Installed after the link has gone on line, so that change is not recorded and the list
        // starts empty.
        LinkState::Instance().SetListener([this](LinkStatus, LinkStatus now) { states.push_back(now); });
    }
    void TearDown() override
    {
        // The window goes first, while the steps, the engine and the link it may use still exist.
        // The facade is released before the link it points to.
        window.reset();
        CommandLine::Release();
        MyActiveObjectEngine::Shutdown();
        CommDBPointFacade::Release();
        link.reset();
        platform::SetDialogs(nullptr);
        // A global that outlives the fixture; left set, it would carry over into the next test.
        PollingHalted = false;
        LinkState::Release();
    }
    // The window as the program creates it at start-up.
    void CreateWindow()
    {
        // Destroys the old window before the new one is built. Assignment alone would construct
        // the second while the first still exists.
        window.reset();
        window = std::make_unique<TfmUpgrade>(nullptr, &host, std::make_unique<platform::ManualTick>());
    }
    CommandResult RunUpgrade()
    {
        // A fresh procedure for each run, while the window is kept, as it is when the user starts
        // the upgrade again in the same session.
        UpgradeProcedure procedure(MyActiveObjectEngine::Instance(), frame, host, *window);
        return procedure.Run();
    }
    QByteArray AnalyzerImage() const
    {
        return QByteArray(reinterpret_cast<const char *>(analyzer.image.data()), static_cast<int>(analyzer.image.size()));
    }
    int CountSent(uint8_t type) const
    {
        int n = 0;
        // Byte 1 of a request block is its type. The comparison yields 0 or 1, so adding it counts
        // the matches.
        for (const sim::RecordedRequest &r : server.Requests())
            n += static_cast<uint8_t>(r.block[1]) == type;
        return n;
    }
    static QString DataPath(const char *name) { return platform::DataFile(QString::fromLatin1(name)); }
    // Every way out but success: logged off, the window put away, the pages usable again.
    void ExpectEndedOffLine()
    {
        // Fatal on purpose: stepping two back from the end of a shorter list would be undefined.
        ASSERT_GE(host.calls.size(), 2u);
        EXPECT_EQ(Texts(host.calls.end() - 2, host.calls.end()), (Texts{"Logoff", "ModeDisp OFF LINE"}));
        // Enabling the pages must be the last thing asked of the frame; a later call would fail
        // this check even if the pages had been enabled.
        EXPECT_EQ(frame.calls.back(), "SetFlag EnablePages=true");
        // The window is hidden and not closed: it still counts as running, so it can be shown
        // again for another try.
        EXPECT_TRUE(window->IsRunning());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->Background()->isVisible());
        EXPECT_EQ(analyzer.reboots, 0);
    }

public:
    sim::SimAnalyzer server;
    // Bound to the server's model, so the server has to be declared above it: members are
    // initialised in order of declaration.
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> link;
    fwtest::Services services;
    RecordingFrameComm frame;
    RecordingBusyDisplay busy;
    Host host;
    std::vector<LinkStatus> states;  // the link state's changes, in order
    std::unique_ptr<TfmUpgrade> window;
    platform::ScriptedDialogService *dialogs = nullptr;
    QByteArray image;
    QString imagePath;
};

// The dialog answers are queued before the run: the file first, then OK to the reboot warning. The
// second half rebuilds the window from the status file alone, as a new program start would.
TEST_F(Upgrade, AVerifiedUpgradeRebootsAndTheRestartedProgramShowsItDone)
{
    dialogs->PushFile(imagePath);
    dialogs->PushResult(platform::mrOk);
    EXPECT_TRUE(RunUpgrade().Succeeded());

    // The image has 1000 bytes and the analyzer ends up with 999, because the last byte of the
    // file is not sent.
    EXPECT_EQ(AnalyzerImage(), image.left(999));
    EXPECT_EQ(analyzer.reboots, 1);
    // One flag to a line. The first two are read back below as stages 0 and 1, both finished.
    EXPECT_EQ(fwtest::ReadFile(DataPath(UpgradeStatusFileName)), "1\n1\n0\n");
    // The read-back copy has served its purpose once it matches, so it is deleted; after a failed
    // comparison it is kept.
    EXPECT_FALSE(QFile::exists(DataPath(ReadBackFileName)));
    // Logging off comes before the restart, and the password before any change to the display. A
    // different order fails although the same calls were made.
    EXPECT_EQ(host.calls, (Texts{"Password", "ModeDisp UPGRADE", "Upgrade off", "Logoff", "ModeDisp OFF LINE", "Restart"}));
    EXPECT_TRUE(host.checked);
    EXPECT_TRUE(window->IsRunning());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(CommandLine::Instance()->At(1)->GetState(), Step::Done);

    const auto &records = dialogs->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, platform::ScriptedDialogService::Kind::Open);
    EXPECT_EQ(records[0].file.Title, "Open Veltranix Firmware File");
    EXPECT_EQ(records[0].file.Filter, "Veltranix Image (*.bin)|*.BIN");
    EXPECT_EQ(records[0].file.DefaultExt, "bin");
    EXPECT_EQ(records[1].type, platform::MsgDlgType::Warning);
    EXPECT_TRUE(records[1].text.startsWith("If firmware writing and verification were successful"));

    // The restarted program reads the stage flags and shows both groups done.
    CommandLine::Release();
    // The steps were released just above, so the states checked next can only come from the status
    // file.
    CreateWindow();
    EXPECT_EQ(window->Stage(0), 1);
    EXPECT_EQ(window->Stage(1), 1);
    EXPECT_EQ(CommandLine::Instance()->At(0)->GetState(), Step::Done);
    EXPECT_EQ(CommandLine::Instance()->At(1)->GetState(), Step::Done);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("Step2_2"))->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(Upgrade, DecliningTheRebootEndsTheProgramWithTheStagesRecorded)
{
    dialogs->PushFile(imagePath);
    dialogs->PushResult(platform::mrCancel);
    // Declining the reboot counts as cancelled although the image was written and verified. The
    // recorded stages keep that result for the next start.
    EXPECT_TRUE(RunUpgrade().Cancelled());
    EXPECT_EQ(analyzer.reboots, 0);
    EXPECT_EQ(host.calls.back(), "Close");
    EXPECT_EQ(fwtest::ReadFile(DataPath(UpgradeStatusFileName)), "1\n1\n0\n");
}

TEST_F(Upgrade, EveryFailureEndsOffLineWithoutClaimingVerifiedFirmware)
{
    struct Case {
        const char *name;
        std::function<void(Upgrade &)> arrange;
        QStringList messages;
        // Five requests read the whole image, one means the first reply ended the reading, and
        // none means the procedure stopped before verification.
        int readBlocks;  // ':' requests sent
        CommandResult::Outcome outcome = CommandResult::Outcome::Failed;
    };
    const QString terminated = QStringLiteral("Upgrade firmware was terminated. GUI will LOG OFF.");
    const std::vector<Case> cases = {
        {"analyzer refuses a block in the middle",
         [](Upgrade &t) {
             // Room for 500 of the 999 bytes, so the early blocks are accepted and the refusal
             // comes partway through the write.
             t.analyzer.imageCapacity = 500;
             t.dialogs->PushFile(t.imagePath);
         },
         {QStringLiteral("Write Image fail!")}, 0},
        {"block reply spoiled in the middle",
         [](Upgrade &t) {
             // Held by a shared pointer because the hook runs after this function has returned; a
             // local counter would be gone by then.
             auto count = std::make_shared<int>(0);
             t.analyzer.alter[reqtype::WriteImageBlock] = [count](sim::Bytes &b) {
                 if (++*count == 3)
                     b[1] = 0x77;
             };
             t.dialogs->PushFile(t.imagePath);
         },
         {QStringLiteral("Write Image fail!")}, 0},
        // Every byte is in place, but the analyzer never finished programming the last block:
        // a read-back would match, and still the upgrade has failed.
        {"analyzer stays busy after the last block",
         [](Upgrade &t) {
             auto blocks = std::make_shared<int>(0);
             t.analyzer.alter[reqtype::WriteImageBlock] = [blocks](sim::Bytes &) { ++*blocks; };
             // Reports busy only once the fifth and last block has been counted, so the waits
             // between the earlier blocks still end normally.
             t.analyzer.alter[reqtype::IsImageWriteBusy] = [blocks](sim::Bytes &b) {
                 if (*blocks == 5)
                     b[2] = 1;
             };
             t.dialogs->PushFile(t.imagePath);
         },
         {QStringLiteral("Write Image fail!")}, 0},
        {"read-back differs",
         [](Upgrade &t) {
             t.analyzer.alter[reqtype::ReadImageBlock] = [](sim::Bytes &b) {
                 // Byte 2 carries the low byte of the address. With blocks at 0, 200, 400, 600 and
                 // 800 those are 0, 200, 144, 88 and 32, so just one block is altered.
                 if (b.size() > 20 && b[2] == 200)  // the block at address 200
                     b[20] ^= 0x01;
             };
             t.dialogs->PushFile(t.imagePath);
         },
         {QStringLiteral("Verification fail! Please Write Image again.")}, 5},
        {"read-back fails", [](Upgrade &t) {
             // Spoils the type byte of each read reply. The first one already ends the reading,
             // hence one request and no retry.
             t.analyzer.alter[reqtype::ReadImageBlock] = [](sim::Bytes &b) { b[1] = 0x77; };
             t.dialogs->PushFile(t.imagePath);
         },
         {QStringLiteral(" Read Image fail!")}, 1},
        {"file dialog cancelled", [](Upgrade &t) { t.dialogs->PushCancel(); }, {terminated}, 0,
         CommandResult::Outcome::Cancelled},
        {"image gone after choosing", [](Upgrade &t) { t.dialogs->PushFile(t.imagePath + QStringLiteral(".gone")); }, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        analyzer.image.clear();
        analyzer.alter.clear();
        // An earlier case lowers the capacity to 500, so the default is taken again from a fresh
        // model.
        analyzer.imageCapacity = sim::AnalyzerModel{}.imageCapacity;
        analyzer.imageBusyPolls = 1;
        server.ClearRequests();
        // Assigned in place: the engine holds a pointer to this object, and the address must not
        // change between cases.
        frame = RecordingFrameComm{};
        host.calls.clear();
        // An earlier upgrade had finished; the status file records it.
        fwtest::WriteFile(QString::fromLatin1(UpgradeStatusFileName), "1\n1\n0\n");
        // Created after the status file is written, so the window starts from the record of a
        // finished upgrade.
        CreateWindow();
        // Each case ends off line. Without this the next one would try to log on first and take
        // another path.
        LinkState::Instance().Set(LinkStatus::OnLine);
        const size_t before = dialogs->Records().size();
        c.arrange(*this);
        const CommandResult result = RunUpgrade();
        EXPECT_EQ(result.outcome, c.outcome);
        // Each box by its first line; the reason the program knows follows on the next.
        const auto firstLine = [](const QString &text) { return text.trimmed().section(QLatin1Char('\n'), 0, 0); };
        // The vanished file has no expected text in its row, so for that case only the outcome is
        // checked here.
        if (!c.messages.isEmpty()) {
            // The result's reason lacks the closing words about logging off, which are shown in
            // the box only, so they are cut from the expected text.
            EXPECT_EQ(firstLine(QString::fromStdString(result.reason)),
                      c.messages.last().trimmed().remove(QStringLiteral(" GUI will LOG OFF.")));
        }

        QStringList boxes;
        // File dialogs are recorded in the same list as message boxes and are skipped, leaving
        // only what the user was told.
        for (size_t i = before; i < dialogs->Records().size(); ++i)
            if (dialogs->Records()[i].kind != platform::ScriptedDialogService::Kind::Open)
                boxes << firstLine(dialogs->Records()[i].text);
        QStringList expected;
        for (const QString &m : c.messages)
            expected << m.trimmed();
        EXPECT_EQ(boxes, expected);
        ExpectEndedOffLine();
        ASSERT_GE(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[1], "ModeDisp UPGRADE");
        EXPECT_EQ(CountSent(reqtype::ReadImageBlock), c.readBlocks);
        // A complete read-back stays for a look after a failed verification.
        EXPECT_EQ(QFile::exists(DataPath(ReadBackFileName)), c.readBlocks == 5);
        // Once the write has begun, the old record no longer claims verified firmware.
        const QByteArray status = fwtest::ReadFile(DataPath(UpgradeStatusFileName));
        // Cancelling the file dialog or losing the file sends no block, and the old record stays
        // as it was. After the first block the second flag must read 0.
        const bool writeBegan = CountSent(reqtype::WriteImageBlock) > 0;
        EXPECT_EQ(status, writeBegan ? "1\n0\n0\n" : "1\n1\n0\n");
    }
}

TEST_F(Upgrade, WithoutASavedConfigurationTheUserDecides)
{
    QFile::remove(DataPath(OldConfigFileName));
    dialogs->PushResult(platform::mrNo);
    EXPECT_TRUE(RunUpgrade().Cancelled());
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text,
              "Are you sure you want to write firmware without Reading Old Configuration first?");
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Warning);
    ExpectEndedOffLine();
    // The question comes before any use of the link, so answering No leaves the analyzer
    // untouched.
    EXPECT_EQ(server.RequestCount(), 0);

    // After a cancelled upgrade the Hide button still offers to delete the history.
    dialogs->PushResult(platform::mrNo);
    window->HideBClick();
    EXPECT_EQ(dialogs->Records().size(), 2u);
}

TEST_F(Upgrade, NothingStartsWhileACommandRuns)
{
    // A command whose body is supplied by the test, which allows the upgrade to be started from
    // inside a running command.
    struct Clicker : Command {
        std::function<void()> click;
        void Execute() override { click(); }
    };
    auto *clicker = new Clicker;
    clicker->click = [this] { RunUpgrade(); };
    MyActiveObjectEngine::Instance().AddCommand("Click", clicker);
    // An answer is ready in case the upgrade did start; it would then get as far as the file
    // dialog and show up in the records.
    dialogs->PushFile(imagePath);
    MyActiveObjectEngine::Instance().RunCommand("Click");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(dialogs->Records().empty());
    // The attempt is dropped, not put off: nothing waits in the queue to run once the outer
    // command ends.
    EXPECT_EQ(MyActiveObjectEngine::Instance().QueueCount(), 0u);
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(Upgrade, OffLineTheUpgradeConnectsFirst)
{
    struct Case {
        const char *name;
        // 0 connects, 1 is a refusal and 2 a cancellation by the user. In the last row the call
        // throws, so its 0 is not treated as a connection.
        int connectResult;
        bool throws;
        QString message;
        bool proceeds;
    };
    const std::vector<Case> cases = {
        {"connected", 0, false, {}, true},
        {"refused", 1, false, QStringLiteral("Logon fail!"), false},
        {"cancelled", 2, false, QStringLiteral("Logon cancelled."), false},
        {"fails", 0, true, QStringLiteral("Logon fail!\nNo Response from unit."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame = RecordingFrameComm{};
        LinkState::Instance().Set(LinkStatus::OffLine);
        // Cleared after the link is set off line, because the listener records that change too and
        // it would otherwise be the first entry.
        states.clear();
        host.calls.clear();
        services.calls.clear();
        services.connectResult = c.connectResult;
        services.connectThrows = c.throws;
        // Set beforehand so that the check for false below proves the logon releases polling,
        // whichever way it ends.
        PollingHalted = true;
        const size_t before = dialogs->Records().size();
        if (c.proceeds)
            dialogs->PushCancel();  // then the file dialog is cancelled

        const CommandResult result = RunUpgrade();
        // A logon that did not connect is the upgrade's result, never a success.
        if (!c.proceeds) {
            EXPECT_EQ(result.outcome, c.connectResult == 2 ? CommandResult::Outcome::Cancelled : CommandResult::Outcome::Failed);
            EXPECT_EQ(result.reason, c.message.toStdString());
        } else {
            EXPECT_TRUE(result.Cancelled());  // then the file dialog was cancelled
        }
        EXPECT_EQ(states.front(), LinkStatus::LoggingOn);
        EXPECT_EQ(states.at(1), c.proceeds ? LinkStatus::OnLine : LinkStatus::OffLine);
        // The cancel flag is reset before connecting, so a cancellation left from an earlier
        // attempt cannot end this one.
        EXPECT_EQ(services.calls[0], "SetUserCancel 0");
        EXPECT_EQ(services.calls[1], "CommConnect");
        EXPECT_FALSE(PollingHalted);
        EXPECT_TRUE(frame.Has("SetFlag DisablePages=true"));
        EXPECT_TRUE(frame.Has("SetFlag EnablePages=true"));
        // The host is first asked for something once the link is up. A logon that fails stops
        // before the password and before the display changes.
        EXPECT_EQ(!host.calls.empty(), c.proceeds);
        const auto &records = dialogs->Records();
        if (!c.message.isEmpty()) {
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_EQ(records.back().text, c.message);
        }
        if (c.throws) {
            // A logon that throws may leave the link half open, so taking it down must be the last
            // call to the services.
            EXPECT_EQ(services.calls.back(), "CommDisconnect down");
            EXPECT_EQ(frame.StatusTexts(), (Texts{"Logon...", "Logon fail.", ""}));
        }
    }
}

// The comparison is static and works on two files alone, so these cases need neither the analyzer
// nor the fixture.
TEST(CompareFirmwareFiles, TheImageMustBeOneByteLongerAndMatchUpToThatByte)
{
    const QByteArray image = fwtest::ImageBytes(450);
    const QString imagePath = fwtest::WriteFile(QStringLiteral("image.bin"), image);
    struct Case {
        const char *name;
        QByteArray readBack;
        bool same;
    };
    // The expected read-back of a 450-byte image has 449 bytes. Flipping one bit at offset 300
    // keeps that length, so only the comparison of contents can tell the difference.
    QByteArray middle = image.left(449);
    middle[300] = static_cast<char>(middle[300] ^ 0x40);
    const std::vector<Case> cases = {
        {"all but the last byte", image.left(449), true},
        {"same length, every byte matching", image, false},
        {"two bytes shorter", image.left(448), false},
        {"a byte differs in the middle", middle, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString readBack = fwtest::WriteFile(QStringLiteral("rb.tmp"), c.readBack);
        EXPECT_EQ(UpgradeProcedure::CompareFirmwareFiles(imagePath, readBack), c.same);
    }
    // The image's last byte is never compared.
    QByteArray otherLast = image;
    // Offset 449 is the last byte of the image and has no counterpart in the read-back, so
    // inverting all its bits must not matter.
    otherLast[449] = static_cast<char>(otherLast[449] ^ 0xFF);
    EXPECT_TRUE(UpgradeProcedure::CompareFirmwareFiles(fwtest::WriteFile(QStringLiteral("other.bin"), otherLast),
                                                       fwtest::WriteFile(QStringLiteral("rb.tmp"), image.left(449))));
    // A read-back that cannot be opened counts as different, so a missing file is not taken for a
    // verified image.
    EXPECT_FALSE(UpgradeProcedure::CompareFirmwareFiles(imagePath, platform::DataFile(QStringLiteral("missing.tmp"))));
}

} // namespace

// The password is the first step: a refusal must end like the other unsuccessful runs, with the
// link off line and the pages enabled, but without a single dialog.
TEST_F(Upgrade, ARefusedPasswordEndsOffLineBeforeAnythingIsAsked)
{
    host.passwordAccepted = false;
    EXPECT_TRUE(RunUpgrade().Cancelled());
    ExpectEndedOffLine();
    EXPECT_EQ(host.calls.front(), "Password");
    EXPECT_TRUE(dialogs->Records().empty());
    // No dialog answers are queued in this test, and none are needed, because the run ends before
    // the file is chosen and before the first block.
    EXPECT_EQ(CountSent(reqtype::WriteImageBlock), 0);
}

