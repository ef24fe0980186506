/*
 * Checks the guard around handlers, which stops an exception and turns it into one message for the
 * user. The message goes to the report function passed in, or to an error box if there is none.
 * The caller learns of the failure from a false result or, with GuardedOr, from the fallback
 * value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/dialogs.h"
#include "platform/guard.h"

using namespace platform;

namespace {

// Derived from AlreadyReported, to show that a handler's own type of this kind is kept silent too.
struct Stopped : AlreadyReported {};
// Not a std::exception, so it has no text to show and the guard needs its substitute.
struct Foreign {};

// What a failing handler makes its guard tell, and whether the guard tells anything.
TEST(HandlerGuard, TellsEachFailureOnceAndStopsIt)
{
    struct Case {
        const char *name;
        std::function<void()> handler;
        bool succeeds;
        QStringList told;
    };
    // The ö checks that the exception's text is read as UTF-8. An exception already reported gives
    // false with nothing told, so the user does not see the same failure twice.
    const std::vector<Case> cases = {
        {"returns", [] {}, true, {}},
        {"standard exception", [] { throw std::runtime_error("Disk full: stöd"); }, false, {QStringLiteral("Disk full: stöd")}},
        {"carries no text", [] { throw Foreign{}; }, false, {QStringLiteral("The step stopped.")}},
        {"already reported", [] { throw Stopped{}; }, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList told;
        EXPECT_EQ(Guarded(c.handler, [&told](const QString &text) { told << text; }, QStringLiteral("The step stopped.")),
                  c.succeeds);
        EXPECT_EQ(told, c.told);
    }
    QStringList told;
    // Without the third argument the guard uses its own substitute text.
    Guarded([] { throw Foreign{}; }, [&told](const QString &text) { told << text; });
    EXPECT_EQ(told, QStringList{QStringLiteral("Unexpected error.")});
}

TEST(HandlerGuard, ShowsAFailureInAnErrorBoxWhenTheHandlerHasNoReportOfItsOwn)
{
    auto owned = std::make_unique<ScriptedDialogService>();
    ScriptedDialogService *script = owned.get();
    SetDialogs(std::move(owned));

    EXPECT_FALSE(Guarded([] { throw std::invalid_argument("Not a number."); }));
    ASSERT_EQ(script->Records().size(), 1u);
    EXPECT_EQ(script->Records()[0].text, QStringLiteral("Not a number."));
    EXPECT_EQ(script->Records()[0].type, MsgDlgType::Error);
    EXPECT_EQ(script->Records()[0].buttons, unsigned(mbOK));
    SetDialogs(nullptr);
}

TEST(HandlerGuard, AnswersTheFallbackOfABodyWithAResult)
{
    QStringList told;
    const auto report = [&told](const QString &text) { told << text; };
    EXPECT_EQ(GuardedOr(std::string("none"), [] { return std::string("2.5"); }, report), "2.5");
    // The lambda names its int result because it only throws; otherwise its return type would be
    // void and not fit the fallback.
    EXPECT_EQ(GuardedOr(-1, []() -> int { throw std::runtime_error("No Response from unit."); }, report), -1);
    // One entry for two calls: the body that succeeded reported nothing.
    EXPECT_EQ(told, QStringList{QStringLiteral("No Response from unit.")});
}

} // namespace
