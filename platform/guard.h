#pragma once
// Handler boundaries (a Qt slot, an event handler, an entry point of a library): whatever a
// handler throws stops there and is told to the user in the handler's own way.
#include <QString>
#include <concepts>
#include <utility>

#include "platform_export.h"

namespace platform {

// Thrown by a handler that has told the user of its failure itself and only has to end: a
// guard stops it without a further word.
struct AlreadyReported {};

// Inside a catch block: what a guard tells of the exception being handled, its own text
// (CurrentExceptionText) or unexpected for one without a text ("Unexpected error." when
// unexpected is empty).
PLATFORM_API QString GuardedFailureText(const QString &unexpected = {});

// Runs body at a handler boundary. When it throws, the result is false and nothing goes
// further; report gets the failure's text (GuardedFailureText with unexpected) unless the
// failure was AlreadyReported.
template <class Body, class Report>
    requires std::invocable<Body &> && std::invocable<Report &, const QString &>
bool Guarded(Body &&body, Report &&report, const QString &unexpected = {})
{
    try {
        body();
        return true;
    } catch (const AlreadyReported &) {
        return false;
    } catch (...) {
        report(GuardedFailureText(unexpected));
        return false;
    }
}

// The same with the failure shown in an error box with OK.
PLATFORM_API void ShowHandlerError(const QString &text);
template <class Body>
    requires std::invocable<Body &>
bool Guarded(Body &&body)
{
    return Guarded(std::forward<Body>(body), ShowHandlerError);
}

// The same for a body with a result: what body returns, or fallback when it threw (report
// gets every failure's text).
template <class R, class Body, class Report>
    requires std::invocable<Body &> && std::invocable<Report &, const QString &>
R GuardedOr(R fallback, Body &&body, Report &&report)
{
    try {
        return body();
    } catch (...) {
        report(GuardedFailureText());
        return fallback;
    }
}

} // namespace platform
