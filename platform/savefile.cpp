#include "savefile.h"

#include <QDir>
#include <QFile>
#include <csignal>

namespace platform {

namespace {

const QString kNotWritten = QStringLiteral("the file could not be written");

QString DeviceReason(const QFileDevice &file, const QString &fallback)
{
    return file.error() != QFileDevice::NoError && !file.errorString().isEmpty() ? file.errorString() : fallback;
}

// Why a write failed. A write that got only part of its bytes out reports no reason of its
// own; writing what is left once more fails with the system's reason.
QString WriteFailure(QFileDevice &file)
{
    QString reason = DeviceReason(file, {});
    file.unsetError();
    if (!file.flush())
        reason = DeviceReason(file, reason);
    return reason.isEmpty() ? kNotWritten : reason;
}

// Writes all of the bytes, a short write tried again with what is left: the second try
// either goes on or fails with the system's reason.
bool WriteLoop(QFileDevice &file, const char *data, qint64 size, QString &reason)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0) {
            reason = WriteFailure(file);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Writes what is still buffered. A flush that wrote only part of it is tried once more.
bool FlushAll(QFileDevice &file, QString &reason)
{
    if (file.flush())
        return true;
    file.unsetError();
    if (file.flush())
        return true;
    reason = DeviceReason(file, kNotWritten);
    return false;
}

} // namespace

FileSaver::FileSaver(const QString &path) : file_(path) {}

FileSaver::~FileSaver()
{
    if (file_.isOpen())
        Cancel(reason_);
}

bool FileSaver::Fail(const QString &reason)
{
    Cancel(reason.isEmpty() ? kNotWritten : reason);
    return false;
}

bool FileSaver::Open(QIODevice::OpenMode mode)
{
    reason_.clear();
    if (file_.open(mode | QIODevice::WriteOnly))
        return true;
    reason_ = DeviceReason(file_, QStringLiteral("the file could not be created"));
    return false;
}

bool FileSaver::Write(const char *data, qint64 size)
{
    if (!file_.isOpen())
        return false;
    QString reason;
    return WriteLoop(file_, data, size, reason) || Fail(reason);
}

bool FileSaver::SetPermissions(QFileDevice::Permissions permissions)
{
    if (file_.setPermissions(permissions))
        return true;
    return Fail(DeviceReason(file_, QStringLiteral("its permissions could not be set")));
}

bool FileSaver::Commit()
{
    if (!file_.isOpen())
        return false;
    // A write that failed while a streaming writer wrote to the device: its bytes are
    // missing, whatever follows.
    if (file_.error() != QFileDevice::NoError)
        return Fail(WriteFailure(file_));
    QString reason;
    if (!FlushAll(file_, reason))
        return Fail(reason);
    if (!file_.commit()) {
        reason_ = DeviceReason(file_, QStringLiteral("the file could not replace the old one"));
        return false;
    }
    return true;
}

void FileSaver::Cancel(const QString &reason)
{
    reason_ = reason;
    if (!file_.isOpen())
        return;
    // Cancelled, commit() removes the temporary file and leaves the old one.
    file_.cancelWriting();
    file_.commit();
}

void FileSaver::Abandon(const QString &reason)
{
    if (file_.isOpen())
        Cancel(file_.error() != QFileDevice::NoError ? WriteFailure(file_) : reason);
}

QString FileSaver::Message() const { return WriteFailureText(file_.fileName(), reason_); }

void KeepRunningPastFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

QString WriteFailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Unable to write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

bool SaveWhole(const QString &path, const QByteArray &bytes, QString *message, QFileDevice::Permissions permissions)
{
    FileSaver saver(path);
    const bool saved = saver.Open() && (!permissions || saver.SetPermissions(permissions)) && saver.Write(bytes)
                       && saver.Commit();
    if (!saved && message)
        *message = saver.Message();
    return saved;
}

bool WriteAll(QFileDevice &file, const QByteArray &bytes, QString *reason)
{
    QString why;
    if (WriteLoop(file, bytes.constData(), bytes.size(), why) && FlushAll(file, why))
        return true;
    if (reason)
        *reason = why;
    return false;
}

bool AppendWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (reason)
            *reason = DeviceReason(file, QStringLiteral("the file could not be opened"));
        return false;
    }
    const qint64 before = file.size();
    if (WriteAll(file, bytes, reason))
        return true;
    file.resize(before);
    return false;
}

} // namespace platform
