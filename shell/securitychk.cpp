/*
 * Checks entered passwords and codes by comparing their MD5 digests with those in the settings or
 * in the password file. PasswordDigest turns each text into a digest first. The member digest_ is
 * the buffer for the file: ReadDigest fills it, while SetPassword and ResetPassword fill it before
 * WriteDigest saves it. One shared object, made by Instance and ended by Release, serves the
 * program.
 */
#include "shell/securitychk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <tomcrypt.h>

#include "platform/paths.h"
#include "platform/savefile.h"
#include "platform/settings.h"
#include "platform/singleton.h"

namespace {

const QString kPasswordFile = QStringLiteral("Passw.dat");
const QString kSettingsKey = QStringLiteral("Korrin");
const QString kAccessSection = QStringLiteral("Access");

// The delivered defaults of the installation settings, as digests.
struct AccessSetting {
    const char *name;
    const char *defaultDigest;
};
constexpr AccessSetting kMasterPassword{"MasterPasswordMD5", "07329b70365662325dcb34316cc3f61e"};
constexpr AccessSetting kDefaultPassword{"DefaultPasswordMD5", "81aaec388138a8a2b5d0e79943c660c6"};
constexpr AccessSetting kFactoryCode{"FactoryCodeMD5", "b82c91e2103d0a495c099f0a12f66363"};

// The digest an installation setting holds; none when the value is not 32 hex digits.
std::optional<SecurityChk::Digest> SettingDigest(const AccessSetting &setting)
{
    const platform::RegistryIni ini(kSettingsKey);
    // A missing setting gives the delivered digest; a malformed one gives none, and so matches
    // nothing.
    const QString text = ini.ReadString(kAccessSection, QString::fromLatin1(setting.name),
                                        QString::fromLatin1(setting.defaultDigest)).trimmed();
    if (text.size() != 32)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex skips characters that are not hex digits: 31 digits and one stray character still
    // give 16 bytes. Turning the bytes back into hex and comparing exposes that.
    if (bytes.size() != 16 || bytes.toHex().compare(text.toLatin1(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    SecurityChk::Digest d{};
    std::copy(bytes.begin(), bytes.end(), d.begin());
    return d;
}

// Compares all 16 bytes whatever the first difference.
bool SameDigest(const SecurityChk::Digest &a, const SecurityChk::Digest &b)
{
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= a[i] ^ b[i];
    return diff == 0;
}

bool MatchesSetting(const AccessSetting &setting, const QString &text)
{
    const auto expected = SettingDigest(setting);
    const auto given = SecurityChk::PasswordDigest(text);
    // Without a digest on either side the answer is no match.
    return expected && given && SameDigest(*expected, *given);
}

constinit platform::Singleton<SecurityChk> g_securityChk;

} // namespace

SecurityChk::SecurityChk()
{
    InitDataFolder();
    InitStartFolder();
}

SecurityChk *SecurityChk::Instance()
{
    return g_securityChk.Get([] { return new SecurityChk(); });
}

void SecurityChk::Release()
{
    g_securityChk.Destroy();
}

SecurityChk::Digest SecurityChk::Md5(const QByteArray &bytes)
{
    Digest out{};
    hash_state state;
    // The library needs these three calls in this order; the last pads the input and writes the 16
    // bytes.
    md5_init(&state);
    md5_process(&state, reinterpret_cast<const unsigned char *>(bytes.constData()),
                static_cast<unsigned long>(bytes.size()));
    md5_done(&state, out.data());
    return out;
}

bool SecurityChk::CanHold(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

std::optional<SecurityChk::Digest> SecurityChk::PasswordDigest(const QString &text)
{
    // toLatin1 would replace each character above 0xFF with a question mark, so different texts
    // could share a digest. They are refused instead.
    if (!CanHold(text))
        return std::nullopt;
    return Md5(text.toLatin1());
}

bool SecurityChk::HasPasswordFile() const
{
    const QString path = DataPath(kPasswordFile);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString SecurityChk::AccessSettingsFile()
{
    return platform::RegistryIni(kSettingsKey).FileName();
}

QString SecurityChk::DataPath(const QString &fileName) const
{
    if (QFileInfo(fileName).isAbsolute())
        return fileName;
    const QString folder = GetDataFolder();
    // An empty path tells the callers that there is no data folder.
    if (folder.isEmpty())
        return {};
    return QDir(folder).absoluteFilePath(fileName);
}

bool SecurityChk::CheckPassword(const QString &text)
{
    // The master password is tested before the file, so it works even when the file is missing or
    // unreadable.
    if (MatchesSetting(kMasterPassword, text))
        return true;
    ChangeToDataFolder();
    const auto given = PasswordDigest(text);
    // The file is read anew on each check, replacing whatever digest_ held.
    if (!given || ReadDigest(kPasswordFile) != 0)
        return false;
    return SameDigest(digest_, *given);
}

bool SecurityChk::SetPassword(const QString &text)
{
    // Cleared before the text is examined: false with an empty error means the text cannot be
    // held, not that a write failed.
    writeError_.clear();
    const auto digest = PasswordDigest(text);
    if (!digest)
        return false;
    ChangeToDataFolder();
    // The buffer keeps the new digest even if the write fails, but CheckPassword goes by the file.
    digest_ = *digest;
    return WriteDigest(kPasswordFile) == 0;
}

bool SecurityChk::ResetPassword()
{
    ChangeToDataFolder();
    const auto digest = SettingDigest(kDefaultPassword);
    if (!digest)
        return false;
    digest_ = *digest;
    return WriteDigest(kPasswordFile) == 0;
}

bool SecurityChk::IsFactoryAccessCode(const QString &text) const
{
    return MatchesSetting(kFactoryCode, text);
}

int SecurityChk::ReadDigest(const QString &fileName)
{
    // Zeroed first, so a failed read leaves no earlier digest behind.
    digest_.fill(0);
    const QString path = DataPath(fileName);
    if (path.isEmpty())
        return 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // A digest file holds exactly the 16 bytes; anything else is not a digest.
    const QByteArray bytes = file.read(static_cast<qint64>(digest_.size()) + 1);
    // One byte more than 16 was asked for, so a longer file shows up as 17 bytes and is refused.
    if (bytes.size() != static_cast<qsizetype>(digest_.size()))
        return 1;
    std::copy(bytes.begin(), bytes.end(), digest_.begin());
    return 0;
}

int SecurityChk::WriteDigest(const QString &fileName)
{
    writeError_.clear();
    const QString path = DataPath(fileName);
    if (path.isEmpty()) {
        writeError_ = QStringLiteral("There is no data folder to keep \"%1\" in.").arg(fileName);
        return 1;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(digest_.data()), static_cast<qsizetype>(digest_.size()));
    return platform::SaveWhole(path, bytes, &writeError_) ? 0 : 1;
}

void SecurityChk::InitDataFolder() { GetDataFolder(); }

QString SecurityChk::GetDataFolder() const { return platform::ExistingAppDataFolder(); }

// Taken in the constructor, before this object's ChangeToDataFolder can move the working
// directory.
void SecurityChk::InitStartFolder() { startFolder_ = QDir::currentPath(); }

bool SecurityChk::ChangeToDataFolder() const
{
    const QString folder = GetDataFolder();
    // This changes the directory of the whole process. The callers here ignore the result, since
    // DataPath builds the file's path from the data folder itself.
    return !folder.isEmpty() && QDir::setCurrent(folder);
}
