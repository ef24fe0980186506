#include "settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "platform/savefile.h"

namespace platform {

namespace {

// A settings file larger than this is no settings file of ours.
constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;

QString ScratchTemplate(const char *what)
{
    return QDir::tempPath() + QStringLiteral("/korrin-settings-%1-XXXXXX.ini").arg(QLatin1String(what));
}

// A failure in the temporary folder, where the scratch copies live, names that folder: a full
// temporary folder is not the settings file's disk being full.
QString InTemporaryFolder(const QString &reason)
{
    return QStringLiteral("the temporary folder \"%1\" took no scratch copy of the settings: %2")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
}

// A new scratch file holding bytes; its path, or empty with the reason.
QString MakeScratch(const QByteArray &bytes, const char *what, QString &reason)
{
    QTemporaryFile file(ScratchTemplate(what));
    file.setAutoRemove(false);
    QString why;
    if (!file.open()) {
        reason = InTemporaryFolder(file.errorString());
        return {};
    }
    if (!WriteAll(file, bytes, &why)) {
        reason = InTemporaryFolder(why);
        file.remove();
        return {};
    }
    return file.fileName();
}

// QSettings tells only that its write failed, never why: a write of a few kilobytes beside
// the scratch copy, made at once, tells what the system refused. Empty when it succeeds.
QString WriteRefusal()
{
    QString reason;
    const QString probe = MakeScratch(QByteArray(4096, ' '), "probe", reason);
    QFile::remove(probe);
    return probe.isEmpty() ? reason : QString();
}

} // namespace

QString RegistryIni::Folder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korrin");
    QDir().mkpath(dir);
    return dir;
}

RegistryIni::RegistryIni(const QString &key) : path_(Folder() + QLatin1Char('/') + key + QStringLiteral(".ini"))
{
    QByteArray bytes;
    bool tooLarge = false;
    QFile file(path_);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            readError_ = file.errorString();
        } else {
            bytes = file.read(kMaxFileBytes + 1);
            if (file.error() != QFileDevice::NoError)
                readError_ = file.errorString();
            tooLarge = bytes.size() > kMaxFileBytes;
        }
    }
    if (!readError_.isEmpty() || tooLarge)
        bytes.clear();
    OpenScratch(bytes);
    if (tooLarge || settings_->status() == QSettings::FormatError)
        SetAside();
}

RegistryIni::~RegistryIni()
{
    if (dirty_ && !Flush())
        qWarning("%s", qPrintable(error_));
    CloseScratch();
}

bool RegistryIni::OpenScratch(const QByteArray &bytes)
{
    QString reason;
    scratch_ = MakeScratch(bytes, "work", reason);
    direct_ = scratch_.isEmpty();
    if (direct_) {
        // Without a scratch copy the values are read from the file itself, and no change
        // is made to them: QSettings would write them to the file its own way.
        scratchError_ = reason;
        settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
        return false;
    }
    settings_ = std::make_unique<QSettings>(scratch_, QSettings::IniFormat);
    return true;
}

void RegistryIni::Rebuild()
{
    // After a failed save QSettings keeps its error, and may take a short scratch copy for
    // the truth: the values held go to a new one.
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString &key : settings_->allKeys())
        values.emplace_back(key, settings_->value(key));
    CloseScratch();
    if (!OpenScratch({}))
        return;
    for (const auto &[key, value] : values)
        settings_->setValue(key, value);
}

void RegistryIni::CloseScratch()
{
    settings_.reset();
    if (!scratch_.isEmpty())
        QFile::remove(scratch_);
    scratch_.clear();
}

void RegistryIni::SetAside()
{
    QString aside = path_ + QStringLiteral(".unreadable");
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path_ + QStringLiteral(".unreadable-%1").arg(n);
    QFile file(path_);
    QString text;
    if (file.rename(aside)) {
        text = QStringLiteral("The settings file \"%1\" could not be read. It was set aside as \"%2\", and the "
                              "settings it held start again from their defaults.")
                   .arg(QDir::toNativeSeparators(path_), QDir::toNativeSeparators(aside));
    } else {
        readError_ = QStringLiteral("it could not be read, nor set aside (%1)").arg(file.errorString());
        text = QStringLiteral("The settings file \"%1\" could not be read, nor set aside: %2. The settings it holds "
                              "start from their defaults and are not saved until the file is removed.")
                   .arg(QDir::toNativeSeparators(path_), file.errorString());
    }
    CloseScratch();
    OpenScratch({});
    Dialogs().MessageDlg(text, MsgDlgType::Warning, mbOK);
}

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
    if (!direct_)
        settings_->setValue(Path(section, name), value);
    Changed();
}

void RegistryIni::WriteInteger(const QString &section, const QString &name, int value)
{
    WriteString(section, name, QString::number(value));
}

void RegistryIni::WriteBool(const QString &section, const QString &name, bool value)
{
    // Stored as 1/0, the way the registry kept booleans.
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void RegistryIni::DeleteKey(const QString &section, const QString &name)
{
    if (!direct_)
        settings_->remove(Path(section, name));
    Changed();
}

void RegistryIni::EraseSection(const QString &section)
{
    if (!direct_)
        settings_->remove(section);
    Changed();
}

bool RegistryIni::Flush()
{
    error_.clear();
    if (!dirty_)
        return true;
    if (!readError_.isEmpty()) {
        error_ = QStringLiteral("The settings file \"%1\" is not written over: %2.")
                     .arg(QDir::toNativeSeparators(path_), readError_);
        return false;
    }
    if (direct_) {
        error_ = WriteFailureText(path_, scratchError_);
        return false;
    }
    settings_->sync();
    QFile scratch(scratch_);
    QByteArray bytes;
    if (settings_->status() != QSettings::NoError || !scratch.open(QIODevice::ReadOnly)
        || (bytes = scratch.readAll(), scratch.error() != QFileDevice::NoError)) {
        const QString refusal = WriteRefusal();
        error_ = WriteFailureText(path_, !refusal.isEmpty() ? refusal
                                                            : QStringLiteral("the settings could not be prepared in \"%1\"")
                                                                  .arg(QDir::toNativeSeparators(scratch_)));
        Rebuild();
        return false;
    }
    // A fresh reading of the bytes must give every value: the scratch copy is written by
    // QSettings, whose save may have been cut short without a word.
    QString reason;
    const QString check = MakeScratch(bytes, "check", reason);
    if (check.isEmpty()) {
        error_ = WriteFailureText(path_, reason);
        return false;
    }
    bool whole = false;
    {
        const QSettings fresh(check, QSettings::IniFormat);
        QStringList keys = settings_->allKeys(), freshKeys = fresh.allKeys();
        keys.sort();
        freshKeys.sort();
        whole = fresh.status() == QSettings::NoError && keys == freshKeys
                && std::all_of(keys.begin(), keys.end(),
                               [&](const QString &k) { return fresh.value(k) == settings_->value(k); });
    }
    QFile::remove(check);
    if (!whole) {
        const QString refusal = WriteRefusal();
        error_ = WriteFailureText(path_, !refusal.isEmpty() ? refusal
                                                            : QStringLiteral("the settings were cut short while they were written"));
        Rebuild();
        return false;
    }
    if (!SaveWhole(path_, bytes, &error_))
        return false;
    dirty_ = false;
    return true;
}

} // namespace platform
