#pragma once
// The SOCKS proxy password of the "Proxy" settings. It is kept in the user's secret store
// (platform/secrets.h), never in the settings file; a clear-text "pw" value that an
// earlier version left in the settings is taken as the password and moved to the store
// at the next save.
#include <QString>

namespace platform {
class RegistryIni;
}

namespace commlib {

// The store's name for the password.
inline const QString kSocksPasswordSecret = QStringLiteral("Desktop640IX.Proxy.pw");

QString LoadSocksPassword(const platform::RegistryIni &settings);
// Keeps the password in the store and removes any "pw" value from the settings; false
// (and the settings' value left alone) when the store could not keep it, with why in *error.
bool SaveSocksPassword(platform::RegistryIni &settings, const QString &password, QString *error = nullptr);

} // namespace commlib
