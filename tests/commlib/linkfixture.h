#pragma once
// The library loaded the way the program loads it, one engine with a fast tick, a host
// form that records the messages the library sends it, and a simulated analyzer.
#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "commlib/comm.h"
#include "commlib/lintrel.h"
#include "platform/library.h"
#include "platform/messages.h"
#include "simanalyzer.h"
#include "support/waits.h"

namespace linktest {

// The request type the tests use; the analyzer echoes its payload under type + 1.
constexpr uint8_t kEcho = 0x70;
constexpr int kTickMs = 5;

struct Api {
    lintrel::InitializeFn Initialize = nullptr;
    lintrel::CleanupFn Cleanup = nullptr;
    lintrel::ShowCommSetupFn ShowCommSetup = nullptr;
    lintrel::SendReceiveFn SendReceive = nullptr;
    lintrel::GetCommErrTextFn GetCommErrText = nullptr;
    lintrel::SetUserCancelFn SetUserCancel = nullptr;
    lintrel::IsOnlineFn IsOnline = nullptr;
    lintrel::IsUpdateModeFn IsUpdateMode = nullptr;
    lintrel::IsFactoryModeFn IsFactoryMode = nullptr;
    lintrel::WriteToCommLogFn WriteToCommLog = nullptr;
    lintrel::SetGUILogonStateFn SetGUILogonState = nullptr;
    lintrel::IsValidFltFn IsValidFlt = nullptr;
    lintrel::FormatFltFn FormatFlt = nullptr;
    lintrel::CommConnectFn CommConnect = nullptr;
    lintrel::CommDisconnectFn CommDisconnect = nullptr;

    // Binds all fifteen entry points by their export names; false when one is missing.
    bool Load(platform::SharedLibrary &library);
};

struct Message {
    uint32_t msg;
    uint32_t wparam;
    intptr_t lparam;
    bool operator==(const Message &) const = default;
};

// The host's main form: records every message.
class HostForm : public QObject, public platform::MessageHandler {
public:
    void Dispatch(platform::TMessage &message) override
    {
        messages.push_back({message.Msg, message.WParam, message.LParam});
        if (onMessage)
            onMessage(message);
    }
    std::vector<Message> messages;
    std::function<void(platform::TMessage &)> onMessage;
};

// Runs the events until pred holds; a hang fails after the tests' hang limit (the failing
// expression says what was awaited).
inline ::testing::AssertionResult PumpUntil(const std::function<bool()> &pred)
{
    return testsupport::WaitUntil(pred, "the condition to hold");
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the engine at the analyzer over loopback TCP and connects.
    void ConnectTcp();
    // Points the engine at the analyzer's pseudo-terminal and connects.
    void ConnectPty();
    // Runs one transaction; the reply block lands in reply.
    int Transact(const QByteArray &request, QByteArray *reply = nullptr, bool progressTick = false);
    int TraceCount(const QString &text) const;
    // Runs a good transaction and checks that its frame is all the analyzer has received:
    // anything sent before it would have arrived first on the ordered link.
    void ExpectOnlyThisReachesTheAnalyzer(const QByteArray &request);

    platform::SharedLibrary library;
    Api api;
    TComm *comm = nullptr;
    HostForm host;
    sim::SimAnalyzer analyzer;
};

} // namespace linktest
