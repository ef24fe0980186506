// The access check: the update-mode password against "Passw.dat" and the master password,
// the digest file as other installations write it, broken digest files, and the
// installation settings that hold the built-in passwords.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/securitychk.h"

namespace {

QByteArray Md5(const QByteArray &text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5); }

void SetAccessSetting(const char *name, const QString &value)
{
    platform::RegistryIni ini(QStringLiteral("Korrin"));
    ini.WriteString(QStringLiteral("Access"), QString::fromLatin1(name), value);
    ASSERT_TRUE(ini.Flush());
}

class SecurityChkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAccessSetting("MasterPasswordMD5", QString::fromLatin1(Md5("Master-7").toHex()));
        chk = SecurityChk::Instance();
        ASSERT_FALSE(chk->GetDataFolder().isEmpty());
        passwordFile = QDir(chk->GetDataFolder()).filePath(QStringLiteral("Passw.dat"));
    }
    void TearDown() override { SecurityChk::Release(); }

    void WriteFile(const QByteArray &bytes)
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray ReadFile()
    {
        QFile f(passwordFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    SecurityChk *chk = nullptr;
    QString passwordFile;
};

TEST_F(SecurityChkTest, WithoutDigestFileOnlyTheMasterPasswordPasses)
{
    EXPECT_TRUE(chk->IsReadOnly());
    EXPECT_FALSE(QFile::exists(passwordFile));
    EXPECT_TRUE(chk->CheckPassword(QStringLiteral("Master-7")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("master-7")));
    EXPECT_FALSE(chk->CheckPassword(QString()));
    EXPECT_FALSE(QFile::exists(passwordFile));
}

TEST_F(SecurityChkTest, ChangedPasswordIsStoredAsMd5InTheDataFolder)
{
    // The file lands in the data folder whatever the current directory is.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    ASSERT_TRUE(chk->SetPassword(QStringLiteral("s3cret")));
    EXPECT_EQ(ReadFile(), Md5("s3cret"));
    EXPECT_FALSE(QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("Passw.dat"))));

    // A fresh access check reads the file back; the master password still passes.
    SecurityChk::Release();
    chk = SecurityChk::Instance();
    EXPECT_TRUE(chk->CheckPassword(QStringLiteral("s3cret")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("s3cret ")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("S3CRET")));
    EXPECT_TRUE(chk->CheckPassword(QStringLiteral("Master-7")));
}

TEST_F(SecurityChkTest, DigestFileFromAnotherInstallationIsAccepted)
{
    // Latin-1 text is digested byte for byte, as the stored files were made.
    WriteFile(Md5("K\xe4lte"));
    EXPECT_TRUE(chk->CheckPassword(QString::fromLatin1("K\xe4lte")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("Kalte")));

    // Characters Latin-1 cannot hold are never folded to '?': a file made from a password
    // folded that way opens with neither word it came from, and no such password is stored.
    WriteFile(Md5("??????"));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("пароль")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("ключик")));
    EXPECT_FALSE(chk->SetPassword(QStringLiteral("пароль")));
    EXPECT_EQ(ReadFile(), Md5("??????"));
}

TEST_F(SecurityChkTest, BrokenDigestFilesAcceptOnlyTheMasterPassword)
{
    const QByteArray digest = Md5("pw");
    const QByteArray cases[] = {QByteArray(), digest.left(15), digest + QByteArray(1, '\0'),
                                digest + digest};
    for (const QByteArray &content : cases) {
        SCOPED_TRACE(content.size());
        WriteFile(content);
        EXPECT_FALSE(chk->CheckPassword(QStringLiteral("pw")));
        EXPECT_FALSE(chk->CheckPassword(QString()));
        EXPECT_TRUE(chk->CheckPassword(QStringLiteral("Master-7")));
    }
    // Unreadable: a folder in its place. Writing fails too, and says so.
    ASSERT_TRUE(QFile::remove(passwordFile));
    ASSERT_TRUE(QDir().mkpath(passwordFile));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("pw")));
    EXPECT_TRUE(chk->CheckPassword(QStringLiteral("Master-7")));
    EXPECT_FALSE(chk->SetPassword(QStringLiteral("pw")));
    EXPECT_EQ(chk->ReadDigest(QStringLiteral("Passw.dat")), 1);
    EXPECT_EQ(chk->WriteDigest(QStringLiteral("Passw.dat")), 1);
}

TEST_F(SecurityChkTest, ResetStoresTheInstallationsDefaultPassword)
{
    ASSERT_TRUE(chk->SetPassword(QStringLiteral("old")));
    SetAccessSetting("DefaultPasswordMD5", QString::fromLatin1(Md5("4711").toHex().toUpper()));
    EXPECT_TRUE(chk->ResetPassword());
    EXPECT_EQ(ReadFile(), Md5("4711"));
    EXPECT_TRUE(chk->CheckPassword(QStringLiteral("4711")));
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("old")));

    // A setting that is not a digest stores nothing and keeps the old file.
    for (const char *bad : {"", "4711", "zz1b7c3a7c1a3f0e4d7e9c8b6a5f4e3d", "81dc9bdb52d04dc20036dbd8313ed05"}) {
        SCOPED_TRACE(bad);
        SetAccessSetting("DefaultPasswordMD5", QString::fromLatin1(bad));
        EXPECT_FALSE(chk->ResetPassword());
        EXPECT_EQ(ReadFile(), Md5("4711"));
    }
}

TEST_F(SecurityChkTest, MasterPasswordAndFactoryCodeComeFromTheSettings)
{
    SetAccessSetting("FactoryCodeMD5", QString::fromLatin1(Md5("qwer").toHex()));
    EXPECT_TRUE(chk->IsFactoryAccessCode(QStringLiteral("qwer")));
    EXPECT_FALSE(chk->IsFactoryAccessCode(QStringLiteral("QWER")));
    EXPECT_FALSE(chk->IsFactoryAccessCode(QString()));

    // An emptied master password setting accepts nothing, the empty text included.
    SetAccessSetting("MasterPasswordMD5", QString());
    EXPECT_FALSE(chk->CheckPassword(QStringLiteral("Master-7")));
    EXPECT_FALSE(chk->CheckPassword(QString()));
}

TEST_F(SecurityChkTest, FoldersAndChangeToDataFolder)
{
    EXPECT_EQ(QDir(chk->GetDataFolder()), QDir(platform::AppDataFolder()));
    EXPECT_EQ(chk->GetStartFolder(), QDir::currentPath());
    ASSERT_TRUE(chk->ChangeToDataFolder());
    EXPECT_EQ(QDir(QDir::currentPath()), QDir(chk->GetDataFolder()));
}

} // namespace
