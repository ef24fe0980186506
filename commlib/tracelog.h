#pragma once
// The link's trace log: an in-memory record of the bytes written to and read from the
// port and of the text lines the engine adds, kept to at most a given size (the oldest
// entries go first) and written to a file on request. Lines are recorded only while the
// log runs (started and not paused).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

namespace commlib {

class TraceLog {
public:
    void Start(const QString &fileName, int maxSize);
    void Stop();  // switches the log off and empties it
    void SetPaused(bool paused) { paused_ = paused; }
    void Clear();
    void SetAllHex(bool allHex) { allHex_ = allHex; }

    bool Started() const { return started_; }
    bool Paused() const { return paused_; }
    bool Running() const { return started_ && !paused_; }

    void AddLine(const QString &text);
    void AddData(bool outgoing, const uint8_t *data, int length);

    QStringList Lines() const;
    bool Contains(const QString &text) const;
    QString FileName() const { return fileName_; }
    // The file the log is written to: the name with '/' for the designed '\\'.
    QString FilePath() const;

    // Writes the log to its file (appended to what the file holds, or replacing it) and
    // empties the log; the log keeps running. False, with the reason in error, when the
    // file could not be written; the log is then kept.
    bool WriteToFile(bool append, QString *error = nullptr);

private:
    void Add(QString entry);

    std::deque<QString> entries_;
    qint64 size_ = 0;
    qint64 maxSize_ = 20000;
    QString fileName_;
    bool started_ = false;
    bool paused_ = false;
    bool allHex_ = true;
};

} // namespace commlib
