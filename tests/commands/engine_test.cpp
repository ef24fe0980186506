#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/pointcommands.h"
#include "database/linkerror.h"
#include "platform/dialogs.h"
#include "recorders.h"

namespace {

std::vector<std::string> journal;  // what the test commands did, in order
int deleted = 0;

// Records "name:param" when it runs and then does whatever the test asks of it.
class ProbeCommand : public Command {
public:
    explicit ProbeCommand(std::string name, std::function<void()> action = {})
        : name_(std::move(name)), action_(std::move(action)) {}
    ~ProbeCommand() override { ++deleted; }
    void Execute() override
    {
        journal.push_back(name_ + ":" + Param());
        if (action_)
            action_();
    }

private:
    std::string name_;
    std::function<void()> action_;
};

// A command with caller-set fields, like a single-point write: a point id and a value.
struct PointFields {
    int id = 0;
    std::string value;
};
class PointProbe : public FieldsCommand<PointFields> {
public:
    void SetPoint(int id, std::string value) { next_ = {id, std::move(value)}; }
    // What the user does while this run waits for the analyzer (once).
    std::function<void()> whileWaiting;
    void Execute() override
    {
        if (whileWaiting)
            std::exchange(whileWaiting, nullptr)();
        journal.push_back("write " + std::to_string(fields_.id) + "=" + fields_.value +
                          (Param().empty() ? "" : ":" + Param()));
    }
};

// Does to itself what the test asks: fails, cancels, throws.
class SelfProbe : public Command {
public:
    explicit SelfProbe(std::function<void(Command &)> act) : act_(std::move(act)) {}
    void Execute() override
    {
        journal.push_back("self");
        act_(*this);
    }

private:
    std::function<void(Command &)> act_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        deleted = 0;
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
    }
    void TearDown() override
    {
        MyActiveObjectEngine::Shutdown();
        platform::SetDialogs(nullptr);
    }
    // The texts of the boxes shown since the last call.
    std::vector<std::string> TakeBoxes()
    {
        std::vector<std::string> texts;
        for (const auto &record : dialogs->Records())
            texts.push_back(record.text.toStdString());
        texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(std::min(seen, texts.size())));
        seen = dialogs->Records().size();
        return texts;
    }
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    platform::ScriptedDialogService *dialogs = nullptr;
    size_t seen = 0;
};

TEST_F(EngineTest, RegistryLooksUpExactNamesAndKeepsTheFirstOfTwo)
{
    auto *first = new ProbeCommand("first");
    engine.AddCommand("Logon", first);
    engine.AddCommand("Logon", new ProbeCommand("second"));
    EXPECT_EQ(deleted, 1);  // the duplicate is not kept
    EXPECT_EQ(engine.FindCommand("Logon"), first);
    EXPECT_EQ(engine.FindCommand("logon"), nullptr);
    EXPECT_EQ(engine.FindCommand("Logon "), nullptr);

    engine.RunCommand("NoSuchCommand", "x");
    engine.RunCommand("Logon", "p");
    EXPECT_EQ(journal, (std::vector<std::string>{"first:p"}));
}

TEST_F(EngineTest, CommandsQueuedDuringARunFollowInOrderAndOnlyQueue)
{
    engine.AddCommand("B", new ProbeCommand("B"));
    engine.AddCommand("C", new ProbeCommand("C"));
    engine.AddCommand("A", new ProbeCommand("A", [this] {
        // Clicks while a command waits for the analyzer: they only add to the queue.
        engine.RunCommand("C", "1");
        engine.RunCommand("B", "2");
        journal.push_back("queued " + std::to_string(engine.QueueCount()));
        EXPECT_TRUE(engine.IsRunning());
    }));
    engine.RunCommand("A", "0");
    EXPECT_EQ(journal, (std::vector<std::string>{"A:0", "queued 2", "C:1", "B:2"}));
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(engine.QueueCount(), 0u);
}

TEST_F(EngineTest, EachQueuedRunKeepsItsOwnParameterAndFields)
{
    auto *write = new PointProbe;
    engine.AddCommand("WriteSinglePoint", write);
    engine.AddCommand("Busy", new ProbeCommand("Busy", [&] {
        write->SetPoint(101, "1.5");
        engine.RunCommand("WriteSinglePoint", "first");
        write->SetPoint(102, "7");
        engine.RunCommand("WriteSinglePoint", "second");
    }));
    engine.RunCommand("Busy");
    EXPECT_EQ(journal, (std::vector<std::string>{"Busy:", "write 101=1.5:first", "write 102=7:second"}));

    // A page queues another write of the same command while this one runs: the run in
    // progress goes on with its own point, value and parameter.
    journal.clear();
    write->SetPoint(15, "60");
    write->whileWaiting = [&] {
        write->SetPoint(302, "5");
        engine.RunCommand("WriteSinglePoint", "later");
    };
    engine.RunCommand("WriteSinglePoint", "now");
    EXPECT_EQ(journal, (std::vector<std::string>{"write 15=60:now", "write 302=5:later"}));
}

// What a command lets escape ends its run; the engine tells it like the command's own
// failures (one box, none for a cancel or a failure the command has already told), and
// what is still queued waits for the next run.
TEST_F(EngineTest, AnEscapedExceptionIsToldOnceAndLeavesTheRestQueued)
{
    using O = CommandResult::Outcome;
    struct Case {
        const char *name;
        std::function<void(Command &)> thrower;
        O outcome;
        std::string reason;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"link error", [](Command &) { throw LinkError(4, "No Response from unit."); }, O::Failed,
         "No Response from unit.", {"No Response from unit."}},
        {"other exception", [](Command &) { throw std::runtime_error("anything"); }, O::Failed, "anything", {"anything"}},
        {"cancelled link", [](Command &) { throw LinkError(6, "Cancelled by user."); }, O::Cancelled,
         "Cancelled by user.", {}},
        {"told, then thrown", [](Command &c) { c.Fail("Not read: No Response from unit."); throw LinkError(4, "x"); },
         O::Failed, "Not read: No Response from unit.", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MyActiveObjectEngine::Shutdown();
        journal.clear();
        MyActiveObjectEngine &e = MyActiveObjectEngine::Instance();
        e.AddCommand("Later", new ProbeCommand("Later"));
        e.AddCommand("New", new ProbeCommand("New"));
        Command *fails = nullptr;
        fails = new ProbeCommand("Fails", [&] {
            e.RunCommand("Later", "q");
            c.thrower(*fails);
        });
        e.AddCommand("Fails", fails);

        const CommandResult result = e.RunCommand("Fails");
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(TakeBoxes(), c.boxes);
        EXPECT_FALSE(e.IsRunning());
        EXPECT_EQ(e.QueueCount(), 1u);
        EXPECT_EQ(journal, (std::vector<std::string>{"Fails:"}));

        // The next run takes the waiting command first.
        e.RunCommand("New", "n");
        EXPECT_EQ(journal, (std::vector<std::string>{"Fails:", "Later:q", "New:n"}));
    }
    MyActiveObjectEngine::Shutdown();
    EXPECT_FALSE(MyActiveObjectEngine::Exists());
}

// Every run ends with a result its caller reads: how the command ended, or why the engine
// did not run it.
TEST_F(EngineTest, EachRunReportsItsOwnResult)
{
    using O = CommandResult::Outcome;
    struct Case {
        const char *name;
        std::function<void(Command &)> act;
        O outcome;
        const char *reason;
    } cases[] = {
        {"Quiet", [](Command &) {}, O::Succeeded, ""},
        {"Refused", [](Command &c) { c.Fail("Write Flash fail!"); c.Cancel("later"); }, O::Failed, "Write Flash fail!"},
        {"Twice", [](Command &c) { c.Fail("first"); c.Fail("second"); }, O::Failed, "first"},
        {"UserStop", [](Command &c) { c.Cancel("Cancelled by user."); }, O::Cancelled, "Cancelled by user."},
        {"LinkError", [](Command &) { throw LinkError(4, "No Response from unit."); }, O::Failed, "No Response from unit."},
        {"Throws", [](Command &) { throw std::runtime_error("disk gone"); }, O::Failed, "disk gone"},
    };
    for (const Case &c : cases)
        engine.AddCommand(c.name, new SelfProbe(c.act));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = engine.RunCommand(c.name);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, c.reason);
        // The next run starts afresh.
        EXPECT_TRUE(engine.RunCommand("Quiet").Succeeded());
    }
    EXPECT_TRUE(engine.RunCommand("NoSuchCommand").Failed());
    engine.SetStopped(true);
    EXPECT_TRUE(engine.RunCommand("Quiet").Failed());
}

// A result nobody set is "not run", which a caller reads as a failure: so does the write of
// one point when there is no engine to run it, or no such command in the engine.
TEST_F(EngineTest, AResultNobodySetIsNotRunAndReadsAsAFailure)
{
    const CommandResult unset;
    EXPECT_TRUE(unset.NotRun());
    EXPECT_TRUE(unset.Failed());
    EXPECT_FALSE(unset.Succeeded());
    EXPECT_FALSE(unset.reason.empty());

    MyActiveObjectEngine::Shutdown();
    ASSERT_FALSE(MyActiveObjectEngine::Exists());
    const CommandResult noEngine = WriteSinglePointCommand::Queue(10, "3");
    MyActiveObjectEngine::Instance();  // an engine without the command
    const CommandResult noCommand = WriteSinglePointCommand::Queue(10, "3");
    for (const CommandResult &result : {noEngine, noCommand}) {
        EXPECT_TRUE(result.Failed());
        EXPECT_FALSE(result.Succeeded());
        EXPECT_FALSE(result.reason.empty());
    }
    EXPECT_TRUE(TakeBoxes().empty());  // the caller tells the user, in its own words
}

// A command queued behind a run in progress is pending; its result reaches the handler of
// the caller that queued it when it has run, or as a cancellation when it is dropped.
TEST_F(EngineTest, AQueuedRunReportsToItsHandler)
{
    std::vector<std::string> heard;
    auto note = [&heard](const char *who) {
        return [&heard, who](const CommandResult &r) {
            heard.push_back(std::string(who) + (r.Succeeded()   ? " ok"
                                                : r.Cancelled() ? " cancelled"
                                                                : " failed: " + r.reason));
        };
    };
    engine.AddCommand("Bad", new SelfProbe([](Command &c) { c.Fail("Write Flash fail!"); }));
    engine.AddCommand("Good", new SelfProbe([](Command &) {}));
    CommandResult queued;
    engine.AddCommand("First", new SelfProbe([&](Command &) {
        queued = engine.RunCommand("Bad", {}, note("bad"));
        engine.RunCommand("Good", {}, note("good"));
    }));
    EXPECT_TRUE(engine.RunCommand("First", {}, note("first")).Succeeded());
    EXPECT_TRUE(queued.Pending());
    EXPECT_EQ(heard, (std::vector<std::string>{"first ok", "bad failed: Write Flash fail!", "good ok"}));

    heard.clear();
    engine.AddCommand("Stops", new SelfProbe([&](Command &) {
        engine.RunCommand("Good", {}, note("dropped"));
        engine.SetStopped(true);  // what the first step of Shutdown does
    }));
    engine.RunCommand("Stops");
    EXPECT_TRUE(heard.empty());
    MyActiveObjectEngine::Shutdown();  // drops what is still queued
    EXPECT_EQ(heard, (std::vector<std::string>{"dropped cancelled"}));
}

// A handler that throws is the caller's fault, not the command's: the user is told, the
// result stays the command's, and the next run goes ahead.
TEST_F(EngineTest, AHandlerThatThrowsIsToldAndTheQueueGoesOn)
{
    engine.AddCommand("Good", new SelfProbe([](Command &) {}));
    const CommandResult result =
        engine.RunCommand("Good", {}, [](const CommandResult &) { throw std::runtime_error("The page is gone."); });
    EXPECT_TRUE(result.Succeeded());
    ASSERT_EQ(dialogs->Records().size(), 1u);
    EXPECT_EQ(dialogs->Records()[0].text, QStringLiteral("The page is gone."));
    EXPECT_EQ(dialogs->Records()[0].type, platform::MsgDlgType::Error);
    EXPECT_TRUE(engine.RunCommand("Good").Succeeded());
}

// A nested run (started by an event let through before a run begins) that fails keeps its
// failure: the outer run that then finds the queue empty reports nothing over it.
TEST_F(EngineTest, AFailureInANestedRunIsNeverReportedAsSuccess)
{
    engine.AddCommand("Bad", new SelfProbe([](Command &c) { c.Fail("Write Flash fail!"); }));
    engine.AddCommand("Good", new SelfProbe([](Command &) {}));
    CommandResult nested;
    QTimer::singleShot(0, [&] { nested = engine.RunCommand("Bad"); });
    const CommandResult outer = engine.RunCommand("Good");
    EXPECT_EQ(journal, (std::vector<std::string>{"self", "self"}));
    EXPECT_TRUE(nested.Failed());
    EXPECT_EQ(nested.reason, "Write Flash fail!");
    EXPECT_TRUE(outer.Succeeded());
}

TEST_F(EngineTest, ShutdownDropsQueuedCommandsDeletesAllAndStopsAcceptingRuns)
{
    engine.AddCommand("Queued", new ProbeCommand("Queued"));
    engine.AddCommand("Stopper", new ProbeCommand("Stopper", [this] {
        engine.RunCommand("Queued");
        engine.SetStopped(true);  // what the first step of Shutdown does
        engine.RunCommand("Queued");
    }));
    engine.RunCommand("Stopper");
    EXPECT_EQ(journal, (std::vector<std::string>{"Stopper:"}));
    EXPECT_EQ(engine.QueueCount(), 1u);
    engine.RunCommand("Stopper");
    EXPECT_EQ(journal.size(), 1u);

    MyActiveObjectEngine::Shutdown();
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(MyActiveObjectEngine::Exists());
}

TEST_F(EngineTest, PendingEventsAreLetThroughBeforeTheRunAndEachCommandRunsOnce)
{
    engine.AddCommand("Click", new ProbeCommand("Click"));
    engine.AddCommand("Button", new ProbeCommand("Button"));
    QTimer::singleShot(0, [this] { engine.RunCommand("Click", "early"); });
    // The timer's event is pending when "Button" is queued; the run lets it through
    // before it starts, and the handler's nested run empties the queue in FIFO order.
    engine.RunCommand("Button", "b");
    EXPECT_EQ(journal, (std::vector<std::string>{"Button:b", "Click:early"}));
    EXPECT_FALSE(engine.IsRunning());
}

// Long commands: every way out ends busy mode, unlocks the pages and hides the wait window.
TEST_F(EngineTest, BusyModeEndsOnEveryWayOutOfALongCommand)
{
    struct Case {
        const char *name;
        std::function<void()> body;
    };
    const std::vector<Case> cases = {
        {"return", [] {}},
        {"link error", [] { throw LinkError::Codec(commerr::kUnexpectedType); }},
        {"other exception", [] { throw std::logic_error("x"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFrameComm frame;
        RecordingBusyDisplay busy;
        class Long : public Command {
        public:
            explicit Long(std::function<void()> body) : body_(std::move(body)) {}
            void Execute() override
            {
                BusyMode mode(frameComm_, busy_);
                body_();
            }

        private:
            std::function<void()> body_;
        };
        MyActiveObjectEngine::Shutdown();
        MyActiveObjectEngine &e = MyActiveObjectEngine::Instance();
        e.AddCommand("Long", new Long(c.body));
        e.SetFrameComm(&frame);
        e.SetBusyDisplay(&busy);
        e.RunCommand("Long");
        EXPECT_EQ(frame.calls, (std::vector<std::string>{"SetFlag DisablePages=true", "SetFlag EnablePages=true"}));
        EXPECT_EQ(busy.calls, (std::vector<std::string>{"SetBusy", "ShowWait", "HideWait", "SetIdle"}));
        EXPECT_FALSE(e.IsRunning());
    }
}

} // namespace
