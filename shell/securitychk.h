#pragma once
// The access check: the per-user data folder where the program keeps its own files, the
// start folder, the read-only flag of the access mode, the update-mode password check with
// its digest file "Passw.dat", and the factory access code.
//
// The master password, the factory-default update-mode password and the factory access code
// are installation settings: key "Korrin", section "Access", values "MasterPasswordMD5",
// "DefaultPasswordMD5" and "FactoryCodeMD5", each the MD5 digest of the text as 32 hex digits
// of the text's Latin-1 bytes, as CheckPassword digests it (README: "Access settings").
// Only digests are stored; a value that is empty or not a digest accepts nothing.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

class SecurityChk {
public:
    using Digest = std::array<uint8_t, 16>;

    // Created on first use with the read-only flag set and the data and start folders fixed.
    static SecurityChk *Instance();
    static void Release();

    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsReadOnly() const { return readOnly_; }

    // True for the master password, or for the password whose digest "Passw.dat" holds.
    // A missing or unreadable "Passw.dat", or one that is not 16 bytes, accepts only the
    // master password. The text is digested as Latin-1 bytes, as the stored files were made;
    // a text with a character Latin-1 cannot hold matches nothing.
    bool CheckPassword(const QString &text);
    // Stores the digest of a new password in "Passw.dat"; false when it could not be
    // written or holds a character Latin-1 cannot hold, in which case the old file stays as
    // it was.
    bool SetPassword(const QString &text);
    // True when every character of the text is one a password can hold (Latin-1); other
    // characters would all be digested alike and are never folded.
    static bool CanHold(const QString &text);
    // True when "Passw.dat" exists: until then only the master password opens update mode.
    bool HasPasswordFile() const;
    // The settings file that holds the digests of section "Access".
    static QString AccessSettingsFile();
    // Stores the digest of the factory-default update-mode password.
    bool ResetPassword();
    // True when the text is the factory access code.
    bool IsFactoryAccessCode(const QString &text) const;

    // Read "Passw.dat" (or another file name, taken inside the data folder) into the digest
    // buffer, or write the buffer to it: 0 for success, 1 for failure.
    int ReadDigest(const QString &fileName);
    int WriteDigest(const QString &fileName);
    // Why the last write of a digest failed, naming the file; empty when it did not.
    QString WriteError() const { return writeError_; }

    // The user's application-data folder, created when missing; empty when there is none.
    // Looked up at every use, so it always follows the per-user location in force.
    void InitDataFolder();
    void InitStartFolder();
    // Makes the data folder the process's current directory; false when it cannot.
    bool ChangeToDataFolder() const;
    QString GetDataFolder() const;
    QString GetStartFolder() const { return startFolder_; }

    static Digest Md5(const QByteArray &bytes);
    // The digest of a password; none when it holds a character a password cannot hold.
    static std::optional<Digest> PasswordDigest(const QString &text);

private:
    SecurityChk();
    QString DataPath(const QString &fileName) const;

    bool readOnly_ = true;
    Digest digest_{};
    QString startFolder_;
    QString writeError_;
};
