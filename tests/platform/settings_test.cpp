#include <QFileInfo>
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/settings.h"

using namespace platform;

TEST(Settings, ValuesSurviveAReopen)
{
    {
        RegistryIni reg(QStringLiteral("Desktop640IX"));
        reg.WriteString(QStringLiteral("Comm"), QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
        reg.WriteInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 3);
        reg.WriteBool(QStringLiteral("Proxy"), QStringLiteral("UseProxy"), true);
        ASSERT_TRUE(reg.Flush());
    }
    RegistryIni reg(QStringLiteral("Desktop640IX"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Comm"), QStringLiteral("Port")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 9), 3);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Proxy"), QStringLiteral("UseProxy")));
    EXPECT_TRUE(reg.FileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
}

TEST(Settings, MissingOrMalformedValuesGiveTheDefault)
{
    RegistryIni reg(QStringLiteral("Desktop640IX"));
    reg.WriteString(QStringLiteral("Comm"), QStringLiteral("BackoffTimer"), QStringLiteral("abc"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("BackoffTimer"), 18), 18);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Absent"), 7), 7);
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Comm"), QStringLiteral("Absent")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("X"), QStringLiteral("Y")));
}

TEST(Paths, DataFolderIsCreatedInsideXdgDataHome)
{
    const QString folder = AppDataFolder();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(folder.startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
    EXPECT_EQ(DataFile(QStringLiteral("Passw.dat")), folder + QStringLiteral("/Passw.dat"));
    EXPECT_TRUE(QFileInfo(ExecutableFolder()).isDir());
}
