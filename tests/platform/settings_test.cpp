/*
 * Writes settings through RegistryIni, reads them back through fresh objects, and checks the .ini
 * file on disk when values are absent, the file is unreadable or the disk is full. Written values
 * reach the file by Flush, which returns false and leaves a reason in ErrorString() when it cannot
 * save. The unreadable-file test swaps in a scripted dialog service, which is process-wide, and
 * takes it out again at its end.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "platform/settings.h"
#include "support/filesizelimit.h"

using namespace platform;

TEST(Settings, ValuesSurviveAReopen)
{
    {
        // The inner scope ends the writing object before the next one opens, so the values below
        // cannot come from the writer itself.
        RegistryIni reg(QStringLiteral("Desktop640IX"));
        reg.WriteString(QStringLiteral("Comm"), QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
        reg.WriteInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 3);
        reg.WriteBool(QStringLiteral("Proxy"), QStringLiteral("UseProxy"), true);
        ASSERT_TRUE(reg.Flush());
    }
    RegistryIni reg(QStringLiteral("Desktop640IX"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Comm"), QStringLiteral("Port")), QStringLiteral("/dev/ttyUSB0"));
    // The default 9 differs from the stored 3, so a lost value would show.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 9), 3);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Proxy"), QStringLiteral("UseProxy")));
    EXPECT_TRUE(reg.FileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
}

TEST(Settings, MissingOrMalformedValuesGiveTheDefault)
{
    RegistryIni reg(QStringLiteral("Desktop640IX"));
    reg.WriteString(QStringLiteral("Comm"), QStringLiteral("BackoffTimer"), QStringLiteral("abc"));
    // Text that is no number counts as absent: the result is the caller's 18, not the 0 a failed
    // conversion would give.
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("BackoffTimer"), 18), 18);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Absent"), 7), 7);
    EXPECT_FALSE(reg.ReadBool(QStringLiteral("Comm"), QStringLiteral("Absent")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("d")), QStringLiteral("d"));
    // The read just above was given the default "d"; reading must not store it.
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

// A file QSettings cannot read is set aside with a message naming both files, the values
// start from their defaults, and the next save writes a good file.
TEST(Settings, AFileThatCannotBeReadIsSetAsideAndDefaultsAreUsed)
{
    const QString path = RegistryIni::Folder() + QStringLiteral("/Desktop640IX.ini");
    // The section header has no closing bracket. The file does hold Retries=7, so the read below,
    // which expects its default 2, shows that nothing is salvaged from it.
    const QByteArray garbage = "[Comm\nRetries=7\n\x01\x02[[\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    auto scripted = std::make_unique<ScriptedDialogService>();
    // Ownership moves to SetDialogs, so a plain pointer is kept for reading the records; it must
    // not be used after the service is replaced.
    ScriptedDialogService *dialogs = scripted.get();
    SetDialogs(std::move(scripted));
    {
        RegistryIni reg(QStringLiteral("Desktop640IX"));
        EXPECT_EQ(reg.ReadInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 2), 2);
        reg.WriteInteger(QStringLiteral("Comm"), QStringLiteral("Retries"), 3);
        EXPECT_TRUE(reg.Flush()) << qPrintable(reg.ErrorString());
    }
    ASSERT_EQ(dialogs->Records().size(), 1u);
    const QString aside = path + QStringLiteral(".unreadable");
    EXPECT_TRUE(dialogs->Texts().first().contains(path) && dialogs->Texts().first().contains(aside))
        << qPrintable(dialogs->Texts().first());
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_EQ(RegistryIni(QStringLiteral("Desktop640IX")).ReadInteger(QStringLiteral("Comm"), QStringLiteral("Retries")), 3);
    // Still one record: opening the rewritten file raised no second message.
    EXPECT_EQ(dialogs->Records().size(), 1u);
    SetDialogs(nullptr);
}

// QSettings' own save renames a file cut short by a full disk over the old one and reports
// success; here the old file stays and the save says why, whether the disk takes nothing or
// part of the file.
TEST(Settings, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    const QString path = RegistryIni::Folder() + QStringLiteral("/Veltranix.ini");
    const QByteArray old = "[ArchiveChart]\nTraceColorData=1\n";
    // The old content is 32 bytes, so a limit of 40 would hold it but cuts off the new content
    // with its 200-character comment; a limit of 0 refuses the first byte.
    for (const rlim_t room : {rlim_t(0), rlim_t(40)}) {
        SCOPED_TRACE(room);
        {
            // Written anew in each round, because the successful Flush that ends the first round
            // replaces the old content.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        RegistryIni reg(QStringLiteral("Veltranix"));
        reg.WriteString(QStringLiteral("ArchiveChart"), QStringLiteral("Comment"), QString(200, QLatin1Char('x')));
        bool flushed = true;
        {
            // The limit spans the Flush alone; the test's own file writes must stay outside it or
            // they would fail too.
            testsupport::FileSizeLimit full(room);
            flushed = reg.Flush();
        }
        EXPECT_FALSE(flushed);
        // The scratch copy in the temporary folder is the first write refused, and the
        // message names that folder.
        const QString inTemp = QStringLiteral("the temporary folder \"%1\" took no scratch copy of the settings: %2")
                                   .arg(QDir::toNativeSeparators(QDir::tempPath()), testsupport::FileSizeLimit::Reason());
        EXPECT_EQ(reg.ErrorString().toStdString(), WriteFailureText(path, inTemp).toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
        // A failed Flush leaves the object usable: the same call succeeds once the limit is gone,
        // with no value written again.
        EXPECT_TRUE(reg.Flush());  // with room again
    }
}
