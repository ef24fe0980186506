// Common main of every test executable: offscreen Qt, and for every test case a fresh
// temporary config, data and runtime folder, removed again when the case ends. A case
// never sees what another case left behind, whether the executable runs one case (CTest)
// or all of them, in any order.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define KORRIN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORRIN_LEAK_CHECK 1
#endif
#endif
#ifdef KORRIN_LEAK_CHECK
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sanitizer/lsan_interface.h>
#include <string>
#include <thread>

#include "support/waits.h"
#endif

namespace {

// Points the XDG folders of this process at a new temporary folder for each test case.
class FreshFolders : public ::testing::EmptyTestEventListener {
public:
    bool Make()
    {
        home_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korrin-test-XXXXXX"));
        if (!home_->isValid())
            return false;
        const QString runtime = home_->path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Set("XDG_CONFIG_HOME", home_->path() + QStringLiteral("/config"));
        Set("XDG_DATA_HOME", home_->path() + QStringLiteral("/data"));
        Set("XDG_RUNTIME_DIR", runtime);
        return true;
    }

    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (!Make())
            ADD_FAILURE() << "cannot make the test's temporary folders";
    }
    void OnTestEnd(const ::testing::TestInfo &) override { home_.reset(); }

private:
    static void Set(const char *name, const QString &value)
    {
        setenv(name, value.toLocal8Bit().constData(), 1);
    }

    std::unique_ptr<QTemporaryDir> home_;
};

#ifdef KORRIN_LEAK_CHECK
// Qt's pooled worker threads (the raster engine's large fills and image conversions) are
// detached: the application object waits until each has finished its work, but each thread
// frees its own thread data only as it exits, a moment later. A leak check that runs before
// they are gone reports that data as lost. So the check waits until no pooled thread is
// left, and then runs as it would at exit; on a busy machine that can take a while, so it
// gives up only after the tests' hang limit.
bool PooledThreadsLeft()
{
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            return true;
    }
    return false;
}

void CheckLeaksOncePooledThreadsAreGone()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kHangLimitMs);
    while (PooledThreadsLeft() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    __lsan_do_leak_check();
}
#endif

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No test reaches the user's desktop keyring: no session bus, and a runtime folder of
    // our own without one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Nor the machine's login manager: a main window hears of a suspend only on a test's own
    // bus, which the test gives it.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/korrin-test-no-system-bus", 1);
    // Folders for what runs before the first case (the application object, static set-up).
    auto *folders = new FreshFolders;
    if (!folders->Make())
        return 2;
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("korrin-test"));
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(folders);
        result = RUN_ALL_TESTS();
    }
#ifdef KORRIN_LEAK_CHECK
    CheckLeaksOncePooledThreadsAreGone();
#endif
    return result;
}
