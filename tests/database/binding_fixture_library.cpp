// A stand-in for the communications library, for the binding's own tests: it records the
// calls it receives and answers SendReceive from a script. Built a second time without
// IsOnline, to show that a library lacking one entry point is refused.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
int g_result = 0;
std::vector<uint8_t> g_reply;
int g_replyLength = -1;  // -1: the reply's size
} // namespace

EXPORT void _Initialize() { g_log += "init;"; }
EXPORT void _Cleanup() { g_log += "cleanup;"; }
EXPORT std::string GetCommErrText(int code)
{
    return code >= 0 && code <= 6 ? "text " + std::to_string(code) : std::string();
}
EXPORT int CommConnect() { g_log += "connect;"; return 0; }
EXPORT void CommDisconnect(bool keep) { g_log += keep ? "disconnect(1);" : "disconnect(0);"; }
EXPORT void ShowCommSetup() { g_log += "setup;"; }
EXPORT void SetUserCancel(bool cancel) { g_log += cancel ? "cancel(1);" : "cancel(0);"; }
#ifndef WITHOUT_ISONLINE
EXPORT bool IsOnline() { return true; }
#endif
EXPORT int SendReceive(const void *request, int length, void *reply, int *replyLength, bool progress)
{
    g_log += "send(" + std::to_string(length) + (progress ? ",1);" : ",0);");
    (void)request;
    if (g_result != 0)
        return g_result;
    std::memcpy(reply, g_reply.data(), g_reply.size());
    *replyLength = g_replyLength < 0 ? static_cast<int>(g_reply.size()) : g_replyLength;
    return 0;
}

// Test controls.
EXPORT const char *FixtureLog() { return g_log.c_str(); }
// The library may stay loaded from one test case to the next: each case starts a new log.
EXPORT void FixtureReset() { g_log.clear(); }
EXPORT void FixtureScript(int result, const uint8_t *reply, int size, int claimedLength)
{
    g_result = result;
    g_reply.assign(reply, reply + size);
    g_replyLength = claimedLength;
}
