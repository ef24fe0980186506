/*
 * Loads fixture libraries through SharedLibrary and checks that binding is all or nothing: either
 * the pointers handed to Bind are set, or the load fails, they stay null and Error() gives a
 * reason. The restart test launches a real program and waits for the file it makes.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/library.h"
#include "platform/restart.h"
#include "support/waits.h"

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
    // The error has to give the name as it was asked for, with its "@".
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
    // The started program makes a file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("restarted"));
    SetRestartProgram(QStringLiteral("/usr/bin/touch"));
    ASSERT_TRUE(RestartSelf({marker}));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(marker); }, "the restarted program's file"));
    // The program path is process-wide state that outlives this test, so it is emptied again.
    SetRestartProgram({});
}
