#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/library.h"
#include "platform/restart.h"

using namespace platform;

namespace {
using IntFn = int (*)();
}

TEST(Library, BindsEveryEntryPointAndDropsTheAtPrefix)
{
    IntFn first = nullptr, second = nullptr;
    SharedLibrary lib;
    ASSERT_TRUE(lib.Load(QStringLiteral("libloader_fixture_full.so"), {Bind("First", first), Bind("@Second", second)}))
        << lib.Error().toStdString();
    EXPECT_EQ(first(), 1);
    EXPECT_EQ(second(), 2);
}

TEST(Library, RefusesALibraryThatLacksAnEntryPoint)
{
    IntFn first = nullptr, second = nullptr;
    SharedLibrary lib;
    EXPECT_FALSE(lib.Load(QStringLiteral("libloader_fixture_partial.so"), {Bind("First", first), Bind("@Second", second)}));
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(first, nullptr);  // nothing half-bound
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(lib.Error().contains(QStringLiteral("@Second"))) << lib.Error().toStdString();
}

TEST(Library, MissingFileIsAFailedLoad)
{
    IntFn first = nullptr;
    SharedLibrary lib;
    EXPECT_FALSE(lib.Load(QStringLiteral("libnot_there.so"), {Bind("First", first)}));
    EXPECT_FALSE(lib.Error().isEmpty());
}

TEST(Restart, StartsTheConfiguredProgramDetached)
{
    const QString marker = QDir::tempPath() + QStringLiteral("/korrin-restart-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(marker);
    SetRestartProgram(QStringLiteral("/usr/bin/touch"));
    ASSERT_TRUE(RestartSelf({marker}));
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
    QFile::remove(marker);
    SetRestartProgram({});
}
