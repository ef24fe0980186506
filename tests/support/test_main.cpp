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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korrin-test"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(folders);
    return RUN_ALL_TESTS();
}
