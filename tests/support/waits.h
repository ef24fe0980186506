#pragma once
// Waiting in a test for what it needs. A test waits on the thing itself (a state, a
// signal's effect, the end of the event loop), never on a guess of how long it takes: on a
// busy machine every guess is wrong sooner or later. The one limit kept is there only so
// that a hang fails the test instead of blocking the run: far longer than anything takes on
// a slow, loaded machine, well under CTest's limit per case, and the failure says what never
// came.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// How long a wait may last before the test counts it as hung, in milliseconds.
inline constexpr int kHangLimitMs = 60'000;

// Runs the events until done() holds; fails, naming what it waited for, once the hang limit
// has passed without it.
template <class Condition>
::testing::AssertionResult WaitUntil(Condition done, const std::string &what)
{
    if (QTest::qWaitFor(done, kHangLimitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << kHangLimitMs / 1000 << " s for " << what;
}

// Runs the application's event loop, as the program does, until something ends it, and
// returns its exit code. Should nothing end it within the hang limit, the test fails naming
// what it waited for, and the loop ends with 1.
inline int ExecUntilQuit(const std::string &what)
{
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [&what] {
        ADD_FAILURE() << "waited " << kHangLimitMs / 1000 << " s for " << what;
        QCoreApplication::exit(1);
    });
    hung.start(kHangLimitMs);
    return QApplication::exec();
}

} // namespace testsupport
