// The SOCKS password never rests in the settings file.
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

#include "commlib/socks_password.h"
#include "platform/secrets.h"
#include "platform/settings.h"

TEST(SocksPassword, KeptInTheSecretStoreAndMovedOutOfOldSettings)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    platform::RegistryIni settings(QStringLiteral("Desktop640IX"));
    // An earlier version left the password as text in the settings: it is still used ...
    settings.WriteString(QStringLiteral("Proxy"), QStringLiteral("pw"), QStringLiteral("old-secret"));
    ASSERT_TRUE(settings.Flush());
    EXPECT_EQ(commlib::LoadSocksPassword(settings), QStringLiteral("old-secret"));

    // ... and after the next save it lives in the store only.
    ASSERT_TRUE(commlib::SaveSocksPassword(settings, QStringLiteral("old-secret")));
    ASSERT_TRUE(settings.Flush());
    QFile file(settings.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("old-secret"));
    EXPECT_FALSE(settings.ValueExists(QStringLiteral("Proxy"), QStringLiteral("pw")));
    EXPECT_EQ(commlib::LoadSocksPassword(settings), QStringLiteral("old-secret"));
    EXPECT_EQ(platform::Secrets().Load(commlib::kSocksPasswordSecret), QStringLiteral("old-secret"));
}
