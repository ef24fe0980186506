#include "tracelog.h"

#include <QDateTime>

#include "platform/savefile.h"

namespace commlib {

void TraceLog::Start(const QString &fileName, int maxSize)
{
    fileName_ = fileName;
    maxSize_ = maxSize > 0 ? maxSize : 0;
    Clear();
    started_ = true;
    paused_ = false;
}

void TraceLog::Stop()
{
    started_ = false;
    paused_ = false;
    Clear();
}

void TraceLog::Clear()
{
    entries_.clear();
    size_ = 0;
}

void TraceLog::Add(QString entry)
{
    size_ += entry.size() + 1;
    entries_.push_back(std::move(entry));
    while (size_ > maxSize_ && !entries_.empty()) {
        size_ -= entries_.front().size() + 1;
        entries_.pop_front();
    }
}

void TraceLog::AddLine(const QString &text)
{
    if (!Running())
        return;
    Add(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz ")) + text);
}

void TraceLog::AddData(bool outgoing, const uint8_t *data, int length)
{
    if (!Running() || length <= 0)
        return;
    QString text = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz "));
    text += outgoing ? QStringLiteral("Write: ") : QStringLiteral("Read: ");
    for (int i = 0; i < length; ++i) {
        const uint8_t byte = data[i];
        const QString hex = QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        if (allHex_)
            text += (i ? QStringLiteral(" ") : QString()) + hex;
        else if (byte < 0x20 || byte >= 0x7F)
            text += QLatin1Char('[') + hex + QLatin1Char(']');
        else
            text += QLatin1Char(static_cast<char>(byte));
    }
    Add(std::move(text));
}

QStringList TraceLog::Lines() const { return QStringList(entries_.begin(), entries_.end()); }

bool TraceLog::Contains(const QString &text) const
{
    for (const QString &entry : entries_) {
        if (entry.contains(text))
            return true;
    }
    return false;
}

QString TraceLog::FilePath() const
{
    // A name in the settings may separate its folders with backslashes: they are read as
    // slashes.
    QString path = fileName_;
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool TraceLog::WriteToFile(bool append, QString *error)
{
    const QString path = FilePath();
    QByteArray content;
    for (const QString &entry : entries_)
        content += entry.toUtf8() + '\n';
    bool written = false;
    if (append) {
        // An append-only log: only the new lines are written, at the end of the file
        // (with "Write && Reset after success" this runs after every reply).
        // A write that fails part-way is taken back, so that the lines kept for the next
        // try are not in the file twice.
        written = platform::AppendWhole(path, content, error);
    } else {
        platform::FileSaver file(path);
        written = file.Open() && file.Write(content) && file.Commit();
        if (!written && error)
            *error = file.Reason();
    }
    if (!written)
        return false;
    Clear();
    return true;
}

} // namespace commlib
