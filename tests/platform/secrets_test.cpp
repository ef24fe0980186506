// The per-user secret store: owner-only files when no keyring runs, nothing in the
// settings files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/secrets.h"
#include "platform/settings.h"

using platform::FileSecretStore;
using platform::KeyringSecretStore;

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions ModeOf(const QString &path)
{
    // Only the Unix bits: the "user" flags mirror the owner's for the running user.
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
} // namespace

TEST(SecretStore, WithoutAKeyringSecretsGoToAnOwnerOnlyFile)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_FALSE(KeyringSecretStore::SessionBusPresent());
    KeyringSecretStore store;
    ASSERT_TRUE(store.Store(QStringLiteral("Desktop640IX.Proxy.pw"), QStringLiteral("pässword")));

    const FileSecretStore files;
    const QString path = files.FilePath(QStringLiteral("Desktop640IX.Proxy.pw"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(path.startsWith(platform::RegistryIni::Folder()));
    EXPECT_EQ(ModeOf(path), kOwnerOnly);
    EXPECT_EQ(ModeOf(FileSecretStore::DefaultFolder()), kOwnerOnly | QFileDevice::ExeOwner);
    EXPECT_EQ(store.Load(QStringLiteral("Desktop640IX.Proxy.pw")), QStringLiteral("pässword"));

    // A file whose mode was widened is made private again before it is read.
    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    EXPECT_EQ(store.Load(QStringLiteral("Desktop640IX.Proxy.pw")), QStringLiteral("pässword"));
    EXPECT_EQ(ModeOf(path), kOwnerOnly);

    // An empty secret erases it.
    ASSERT_TRUE(store.Store(QStringLiteral("Desktop640IX.Proxy.pw"), QString()));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(store.Load(QStringLiteral("Desktop640IX.Proxy.pw")), QString());
}

TEST(SecretStore, NamesCannotLeaveTheFolder)
{
    FileSecretStore store;
    for (const char *name : {"../escape", "a/b", "", ".hidden"})
        EXPECT_FALSE(store.Store(QString::fromLatin1(name), QStringLiteral("x"))) << name;
    EXPECT_FALSE(QFileInfo::exists(platform::RegistryIni::Folder() + QStringLiteral("/escape")));
}
