#include "platform/guard.h"

#include <exception>

#include "platform/dialogs.h"

namespace platform {

QString CurrentExceptionText(const QString &unexpected)
{
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (int code) {
        return QStringLiteral("Error %1.").arg(code);
    } catch (...) {
        return unexpected.isEmpty() ? QStringLiteral("Unexpected error.") : unexpected;
    }
}

void ShowHandlerError(const QString &text)
{
    Dialogs().MessageDlg(text, MsgDlgType::Error, mbOK);
}

} // namespace platform
