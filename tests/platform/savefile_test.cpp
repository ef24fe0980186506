// Saving a file whole: on a full disk the old file stays and the reason is given.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

#include "platform/savefile.h"
#include "support/filesizelimit.h"

using platform::FileSaver;
using testsupport::FileSizeLimit;

namespace {

QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The files of a folder: a failed save leaves no temporary file behind.
QStringList Files(const QString &folder) { return QDir(folder).entryList(QDir::Files); }

} // namespace

// A short save fails when its buffered bytes are written at the end, a long one while it
// writes: both keep the old file and say why, naming the file.
TEST(FileSaver, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.dat"));
    const QByteArray old = "the old content\n";
    for (const qsizetype size : {qsizetype(100), qsizetype(200 * 1024)}) {
        Put(path, old);
        QString message;
        bool saved = true;
        {
            FileSizeLimit full(40);
            ASSERT_TRUE(full.Active());
            saved = platform::SaveWhole(path, QByteArray(size, 'n'), &message);
        }
        EXPECT_FALSE(saved) << size;
        EXPECT_EQ(Content(path), old) << size;
        EXPECT_EQ(message.toStdString(), platform::WriteFailureText(path, FileSizeLimit::Reason()).toStdString());
        EXPECT_TRUE(message.contains(QStringLiteral("kept.dat"))) << qPrintable(message);
        EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("kept.dat")}) << size;
    }

    // With room, the new content replaces the old.
    EXPECT_TRUE(platform::SaveWhole(path, "new"));
    EXPECT_EQ(Content(path), "new");
}

// A writer that streams to the device: a failed write of the device is found at Commit.
TEST(FileSaver, AStreamingWriterOnAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    Put(path, "<old/>");
    FileSaver saver(path);
    ASSERT_TRUE(saver.Open());
    bool committed = true;
    {
        FileSizeLimit full(100);
        QXmlStreamWriter xml(saver.Device());
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("root"));
        for (int i = 0; i < 5000; ++i)
            xml.writeTextElement(QStringLiteral("item"), QString::number(i));
        xml.writeEndDocument();
        committed = saver.Commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(saver.Reason().toStdString(), FileSizeLimit::Reason().toStdString());
    EXPECT_EQ(Content(path), "<old/>");
    EXPECT_EQ(Files(dir.path()), QStringList{QStringLiteral("doc.xml")});
}

// A folder that is not there: the save fails at once with the system's reason.
TEST(FileSaver, AMissingFolderIsTheReason)
{
    QTemporaryDir dir;
    QString message;
    EXPECT_FALSE(platform::SaveWhole(dir.filePath(QStringLiteral("gone/file.txt")), "x", &message));
    EXPECT_TRUE(message.contains(QStringLiteral("No such file or directory"))) << qPrintable(message);
}
