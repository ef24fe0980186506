#include "settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

QString RegistryIni::Folder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korrin");
    QDir().mkpath(dir);
    return dir;
}

RegistryIni::RegistryIni(const QString &key)
    : settings_(std::make_unique<QSettings>(Folder() + QLatin1Char('/') + key + QStringLiteral(".ini"), QSettings::IniFormat))
{
}

RegistryIni::~RegistryIni() = default;

QString RegistryIni::Path(const QString &section, const QString &name) const
{
    // QSettings treats '/' and '\' as group separators; keep names flat.
    QString s = section, n = name;
    s.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    n.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return s + QLatin1Char('/') + n;
}

QString RegistryIni::ReadString(const QString &section, const QString &name, const QString &def) const
{
    return settings_->value(Path(section, name), def).toString();
}

int RegistryIni::ReadInteger(const QString &section, const QString &name, int def) const
{
    bool ok = false;
    const int v = settings_->value(Path(section, name)).toString().trimmed().toInt(&ok);
    return ok ? v : def;
}

bool RegistryIni::ReadBool(const QString &section, const QString &name, bool def) const
{
    if (!ValueExists(section, name))
        return def;
    const QString t = settings_->value(Path(section, name)).toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v != 0 : def;
}

bool RegistryIni::ValueExists(const QString &section, const QString &name) const
{
    return settings_->contains(Path(section, name));
}

QStringList RegistryIni::ReadSection(const QString &section) const
{
    settings_->beginGroup(section);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    return keys;
}

void RegistryIni::WriteString(const QString &section, const QString &name, const QString &value)
{
    settings_->setValue(Path(section, name), value);
}

void RegistryIni::WriteInteger(const QString &section, const QString &name, int value)
{
    settings_->setValue(Path(section, name), QString::number(value));
}

void RegistryIni::WriteBool(const QString &section, const QString &name, bool value)
{
    // Stored as 1/0, the way the registry kept booleans.
    settings_->setValue(Path(section, name), value ? QStringLiteral("1") : QStringLiteral("0"));
}

void RegistryIni::DeleteKey(const QString &section, const QString &name) { settings_->remove(Path(section, name)); }

void RegistryIni::EraseSection(const QString &section) { settings_->remove(section); }

bool RegistryIni::Flush()
{
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString RegistryIni::FileName() const { return settings_->fileName(); }

} // namespace platform
