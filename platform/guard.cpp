/*
 * Supplies guards with the failure's text, taken from the current exception, and with an error box
 * shown through the installed dialog service.
 */
#include "platform/guard.h"

#include "platform/dialogs.h"
#include "platform/exceptiontext.h"

namespace platform {

QString GuardedFailureText(const QString &unexpected)
{
    return QString::fromStdString(
        CurrentExceptionText(unexpected.isEmpty() ? std::string("Unexpected error.") : unexpected.toStdString()));
}

void ShowHandlerError(const QString &text)
{
    Dialogs().MessageDlg(text, MsgDlgType::Error, mbOK);
}

} // namespace platform
