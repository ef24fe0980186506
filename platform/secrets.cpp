// libsecret (and glib) first: Qt's keyword macros would clash with glib's headers.
#include <libsecret/secret.h>

#include "platform/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRegularExpression>
#include <cstdlib>

#include "platform/savefile.h"
#include "platform/settings.h"

namespace platform {

namespace {

// Secrets are kept under short names, either in the desktop keyring or as one small file each. The
// keyring store tries libsecret when a session bus is present and hands over to the file store it
// owns when the keyring gives no result, so callers see one store. Both check a name before using
// it, and both treat storing an empty secret as an erase. The process-wide store sits in one
// static slot, filled on first use and replaceable through SetSecrets.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A name becomes a file name: letters, digits, '.', '-' and '_' only.
bool ValidName(const QString &name)
{
    // The length bound also refuses an empty name. "proxy.password" passes, "../x" fails on the
    // slash, and ".." passes the pattern but fails the leading-dot test, so a name can't lead out
    // of the folder.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    return allowed.match(name).hasMatch() && !name.startsWith(QLatin1Char('.'));
}

const SecretSchema *Schema()
{
    // The entry with a null name ends the attribute list. The schema is static because callers
    // receive a pointer to it.
    static const SecretSchema schema = {
        "org.korrin.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Returns a reference to the slot itself, so that Secrets can fill it and SetSecrets can swap it.
std::unique_ptr<SecretStore> &Installed()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

} // namespace

FileSecretStore::FileSecretStore(QString folder) : folder_(std::move(folder)) {}

QString FileSecretStore::DefaultFolder() { return RegistryIni::Folder() + QStringLiteral("/secrets"); }

QString FileSecretStore::FilePath(const QString &name) const { return folder_ + QLatin1Char('/') + name; }

bool FileSecretStore::Store(const QString &name, const QString &secret)
{
    if (secret.isEmpty())
        return Erase(name);
    lastError_.clear();
    if (!ValidName(name)) {
        lastError_ = QStringLiteral("\"%1\" is not a name a secret can be kept under.").arg(name);
        return false;
    }
    if (!QDir().mkpath(folder_)) {
        lastError_ = QStringLiteral("The folder \"%1\" could not be made.").arg(QDir::toNativeSeparators(folder_));
        return false;
    }
    // Set on every store, so a folder that already existed with wider rights is narrowed too. The
    // execute bit is what lets the owner reach files inside.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Owner-only before a byte of the secret is written, and so after the rename too.
    return SaveWhole(FilePath(name), secret.toUtf8(), &lastError_, kOwnerOnly);
}

QString FileSecretStore::Load(const QString &name) const
{
    if (!ValidName(name))
        return {};
    // On Unix, Qt reports the current user's rights as User flags beside the Owner ones. The mask
    // below allows for both, otherwise a plain 0600 file would look too open.
    QFile file(FilePath(name));
    if (!file.exists())
        return {};
    // A file others could read is made private before it is used.
    if (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kOwnerOnly);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096));
}

bool FileSecretStore::Erase(const QString &name)
{
    if (!ValidName(name))
        return false;
    lastError_.clear();
    QFile file(FilePath(name));
    // A file that isn't there counts as erased, so erasing twice succeeds.
    if (!file.exists() || file.remove())
        return true;
    lastError_ = QStringLiteral("Unable to remove \"%1\": %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    return false;
}

KeyringSecretStore::KeyringSecretStore(std::unique_ptr<FileSecretStore> fallback) : fallback_(std::move(fallback)) {}

// Tells only that a bus can be reached, not that a keyring answers on it, so callers still handle
// a failed call. With no address set, XDG_RUNTIME_DIR=/run/user/1000 makes it look for
// /run/user/1000/bus.
bool KeyringSecretStore::SessionBusPresent()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

bool KeyringSecretStore::Store(const QString &name, const QString &secret)
{
    if (secret.isEmpty())
        return Erase(name);
    if (!ValidName(name))
        return false;
    if (SessionBusPresent()) {
        GError *error = nullptr;
        const QByteArray key = name.toUtf8();
        const QByteArray label = QStringLiteral("Korrin: %1").arg(name).toUtf8();
        const QByteArray value = secret.toUtf8();
        // The attribute pairs end with the last nullptr. The call blocks until the keyring service
        // replies.
        const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                           value.constData(), nullptr, &error, "name",
                                                           key.constData(), nullptr);
        if (error)
            g_error_free(error);
        if (stored) {
            // A stale file would otherwise be returned by Load whenever the keyring gives nothing.
            fallback_->Erase(name);  // one place only
            return true;
        }
    }
    return fallback_->Store(name, secret);
}

QString KeyringSecretStore::Load(const QString &name) const
{
    if (!ValidName(name))
        return {};
    if (SessionBusPresent()) {
        GError *error = nullptr;
        const QByteArray key = name.toUtf8();
        // Null comes back both for an error and for no match, and either way the file store is
        // asked next.
        gchar *value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", key.constData(), nullptr);
        if (error)
            g_error_free(error);
        if (value) {
            // Copied first, because the libsecret buffer is wiped and released on the next line.
            const QString secret = QString::fromUtf8(value);
            secret_password_free(value);
            return secret;
        }
    }
    return fallback_->Load(name);
}

bool KeyringSecretStore::Erase(const QString &name)
{
    if (!ValidName(name))
        return false;
    // Both places are cleared, since an earlier Store may have used either one.
    if (SessionBusPresent()) {
        GError *error = nullptr;
        const QByteArray key = name.toUtf8();
        secret_password_clear_sync(Schema(), nullptr, &error, "name", key.constData(), nullptr);
        if (error)
            g_error_free(error);
    }
    return fallback_->Erase(name);
}

// The reference stays good only while that store is installed or kept by whoever took it from
// SetSecrets.
SecretStore &Secrets()
{
    auto &store = Installed();
    if (!store)
        store = std::make_unique<KeyringSecretStore>();
    return *store;
}

std::unique_ptr<SecretStore> SetSecrets(std::unique_ptr<SecretStore> store)
{
    // The old store passes to the caller, who can hand it back later to restore it.
    auto previous = std::move(Installed());
    Installed() = std::move(store);
    return previous;
}

} // namespace platform
