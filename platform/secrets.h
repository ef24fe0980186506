#pragma once
// Secrets of the current user (such as a proxy password), kept apart from the settings:
// in the desktop keyring where one runs, otherwise in a file of the user's config folder
// that only the user may read (mode 0600). Never in the settings files, never in a log.
#include <QString>
#include <memory>

#include "platform_export.h"

namespace platform {

class PLATFORM_API SecretStore {
public:
    virtual ~SecretStore() = default;
    // Keeps secret under name (an empty secret erases it); false when it could not be kept.
    virtual bool Store(const QString &name, const QString &secret) = 0;
    // The secret kept under name, or empty.
    virtual QString Load(const QString &name) const = 0;
    virtual bool Erase(const QString &name) = 0;
    // Why the last Store or Erase failed, naming the file; empty when it did not.
    virtual QString LastError() const { return {}; }
};

// One file per secret, mode 0600, in a folder of mode 0700.
class PLATFORM_API FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString folder = DefaultFolder());
    bool Store(const QString &name, const QString &secret) override;
    QString Load(const QString &name) const override;
    bool Erase(const QString &name) override;
    QString LastError() const override { return lastError_; }
    QString FilePath(const QString &name) const;
    static QString DefaultFolder();  // "<config>/korrin/secrets"

private:
    QString folder_;
    QString lastError_;
};

// The desktop keyring (Secret Service, through libsecret) when one answers on the session
// bus; every secret it cannot take goes to the file store instead.
class PLATFORM_API KeyringSecretStore : public SecretStore {
public:
    explicit KeyringSecretStore(std::unique_ptr<FileSecretStore> fallback = std::make_unique<FileSecretStore>());
    bool Store(const QString &name, const QString &secret) override;
    QString Load(const QString &name) const override;
    bool Erase(const QString &name) override;
    QString LastError() const override { return fallback_->LastError(); }
    // True when a session bus is there to ask for a keyring.
    static bool SessionBusPresent();

private:
    std::unique_ptr<FileSecretStore> fallback_;
};

// The process's secret store (the keyring with its file fallback unless a test installed
// another); created on first use.
PLATFORM_API SecretStore &Secrets();
// Installs a store (nullptr: the default one is created on next use); returns the previous.
PLATFORM_API std::unique_ptr<SecretStore> SetSecrets(std::unique_ptr<SecretStore> store);

} // namespace platform
