#pragma once
// Saving a file whole. Every file the program writes (but the append-only traces) is written
// through this: the bytes go to a temporary file beside the target, which replaces the target
// only once every byte has reached the disk. A write that fails part-way (a full disk, a
// file-size limit, a folder that went away) leaves the old file as it was, and the reason is
// kept for the message.
//
// QSaveFile alone is not enough: its commit() writes its last buffered part while closing
// and renames the temporary file over the old one even when that write failed, so a full
// disk would replace a good file with a short one and report success. Here the buffer is
// flushed and checked first; on any failure the temporary file is dropped.
#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

#include "platform_export.h"

namespace platform {

class PLATFORM_API FileSaver {
public:
    explicit FileSaver(const QString &path);
    // Without a Commit the temporary file goes and the old file stays.
    ~FileSaver();
    FileSaver(const FileSaver &) = delete;
    FileSaver &operator=(const FileSaver &) = delete;

    // Creates the temporary file; false with the reason.
    bool Open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Writes all of the bytes; false with the reason (the save has then failed).
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // The device for a writer that streams (an XML writer): it reports its own errors, and
    // Commit finds a failed write of the device.
    QIODevice *Device() { return &file_; }
    // Sets the temporary file's permissions, which the file keeps after the rename.
    bool SetPermissions(QFileDevice::Permissions permissions);

    // Writes what is still buffered, checks it and renames the temporary file over the old
    // one. False with the reason when anything failed on the way: the old file is kept.
    bool Commit();
    // Gives the save up: the temporary file goes, the old file stays. A reason given is
    // what Reason() says afterwards (an empty one: the save was abandoned, no failure).
    void Cancel(const QString &reason = {});
    // Gives the save up because the writer that streamed into Device() failed: the reason
    // is the device's when it noted one, else the one given.
    void Abandon(const QString &reason);

    // Why the save failed, in the system's words ("No space left on device"); empty when
    // it has not failed.
    QString Reason() const { return reason_; }
    // "Unable to write "<file>": <reason>".
    QString Message() const;
    QString FileName() const { return file_.fileName(); }

private:
    bool Fail(const QString &reason);

    QSaveFile file_;
    QString reason_;
};

// Writes bytes as the whole content of path through a FileSaver. False on failure, with
// FileSaver::Message()'s text in *message; the old file is kept.
PLATFORM_API bool SaveWhole(const QString &path, const QByteArray &bytes, QString *message = nullptr,
                            QFileDevice::Permissions permissions = {});

// Writes all of the bytes to an open file and flushes them; false with the system's reason.
// For a file written in place (a scratch file): no temporary file, no rename.
PLATFORM_API bool WriteAll(QFileDevice &file, const QByteArray &bytes, QString *reason = nullptr);

// Appends bytes to the end of path (created when missing): the append-only logs. A write
// that fails part-way is taken back, so the file never ends in a piece of a line; false
// with the system's reason.
PLATFORM_API bool AppendWhole(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// A write past the process's file-size limit (RLIMIT_FSIZE, "ulimit -f") fails with "File
// too large" from here on, as a write to a full disk fails, instead of ending the process:
// SIGXFSZ, whose default action ends it, is ignored. Each program calls this first thing, so
// that every save reports the limit through its own message and keeps the old file.
PLATFORM_API void KeepRunningPastFileSizeLimit();

// "Unable to write "<file>": <reason>", the file in the system's notation.
PLATFORM_API QString WriteFailureText(const QString &path, const QString &reason);

} // namespace platform
