/*
 * Loads and saves the SOCKS proxy password, preferring a value in the settings for as long as one
 * exists there.
 */
#include "commlib/socks_password.h"

#include "platform/secrets.h"
#include "platform/settings.h"

namespace commlib {

namespace {
const QString kSection = QStringLiteral("Proxy");
const QString kValue = QStringLiteral("pw");
} // namespace

QString LoadSocksPassword(const platform::RegistryIni &settings)
{
    // Presence decides, not content: even an empty value here keeps the store from being asked.
    if (settings.ValueExists(kSection, kValue))
        return settings.ReadString(kSection, kValue);
    return platform::Secrets().Load(kSocksPasswordSecret);
}

bool SaveSocksPassword(platform::RegistryIni &settings, const QString &password, QString *error)
{
    if (!platform::Secrets().Store(kSocksPasswordSecret, password)) {
        if (error) {
            const QString why = platform::Secrets().LastError();
            *error = QStringLiteral("The proxy password could not be kept") + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
        }
        return false;
    }
    // Done only once the store has the password, since this may be the last other copy.
    settings.DeleteKey(kSection, kValue);
    return true;
}

} // namespace commlib
