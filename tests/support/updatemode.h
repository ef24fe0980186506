#pragma once
// Set-up of tests that run the main window in update mode: scripted dialogs and the
// update-mode password held in the installation settings.
#include <QCryptographicHash>
#include <QString>
#include <memory>

#include "platform/dialogs.h"
#include "platform/settings.h"

namespace testsupport {

// Installs a scripted dialog service and stores the digest of password as the update-mode
// password; returns the dialog service.
inline platform::ScriptedDialogService *ScriptedUpdateMode(const char *password)
{
    auto scripted = std::make_unique<platform::ScriptedDialogService>();
    platform::ScriptedDialogService *dialogs = scripted.get();
    platform::SetDialogs(std::move(scripted));
    platform::RegistryIni(QStringLiteral("Korrin"))
        .WriteString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"),
                     QString::fromLatin1(QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex()));
    return dialogs;
}

} // namespace testsupport
