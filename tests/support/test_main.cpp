// Common main of every test executable: offscreen Qt, and a fresh temporary config and
// data folder for this process, removed again at the end.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/korrin-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray config = (home.path() + QStringLiteral("/config")).toLocal8Bit();
    const QByteArray data = (home.path() + QStringLiteral("/data")).toLocal8Bit();
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    // No test reaches the user's desktop keyring: no session bus, and a runtime folder of
    // our own without one.
    const QByteArray runtime = (home.path() + QStringLiteral("/runtime")).toLocal8Bit();
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    setenv("XDG_DATA_HOME", data.constData(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korrin-test"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
