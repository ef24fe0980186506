#pragma once
// The current user's registry, kept as ini files: one file per key in the XDG config
// folder ("<config>/korrin/<key>.ini"), sections and value names as the program names them.
//
// QSettings reads and edits the values, but not in the key's file: it works on a private
// scratch copy, and Flush puts the result in place through the platform's whole-file save
// once a fresh reading of it has shown every value. QSettings' own save would rename a file
// cut short by a full disk over the old one and report success.
//
// A key's file that QSettings cannot read is set aside (renamed "<file>.unreadable") with a
// message, and the key starts again from its defaults; a file that exists but cannot be
// opened is never written over.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform_export.h"

class QSettings;

namespace platform {

class PLATFORM_API RegistryIni {
public:
    explicit RegistryIni(const QString &key);
    ~RegistryIni();
    RegistryIni(const RegistryIni &) = delete;
    RegistryIni &operator=(const RegistryIni &) = delete;

    QString ReadString(const QString &section, const QString &name, const QString &def = {}) const;
    // A stored text that is not a whole number gives def.
    int ReadInteger(const QString &section, const QString &name, int def = 0) const;
    bool ReadBool(const QString &section, const QString &name, bool def = false) const;
    bool ValueExists(const QString &section, const QString &name) const;
    QStringList ReadSection(const QString &section) const;  // value names of a section

    void WriteString(const QString &section, const QString &name, const QString &value);
    void WriteInteger(const QString &section, const QString &name, int value);
    void WriteBool(const QString &section, const QString &name, bool value);
    void DeleteKey(const QString &section, const QString &name);
    void EraseSection(const QString &section);

    // Writes pending changes to the file; false when the file could not be written, with
    // the file and the reason in ErrorString(). The old file then stays as it was.
    bool Flush();
    QString ErrorString() const { return error_; }
    QString FileName() const { return path_; }

    // The folder all keys live in.
    static QString Folder();

private:
    QString Path(const QString &section, const QString &name) const;
    void Changed() { dirty_ = true; }
    // Opens QSettings on a new scratch copy of bytes; false when the copy could not be made.
    bool OpenScratch(const QByteArray &bytes);
    void CloseScratch();
    void Rebuild();
    void SetAside();

    QString path_;
    QString scratch_;
    std::unique_ptr<QSettings> settings_;
    bool dirty_ = false;
    bool direct_ = false;  // no scratch copy: reads only
    QString readError_;     // the key's file could not be read: it is never written over
    QString scratchError_;  // why there is no scratch copy
    QString error_;
};

} // namespace platform
