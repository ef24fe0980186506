#pragma once
// The current user's registry, kept as ini files: one file per key in the XDG config
// folder ("<config>/korrin/<key>.ini"), sections and value names as the program names them.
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

    // Writes pending changes to the file; false when the file could not be written.
    bool Flush();
    QString FileName() const;

    // The folder all keys live in.
    static QString Folder();

private:
    QString Path(const QString &section, const QString &name) const;
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
