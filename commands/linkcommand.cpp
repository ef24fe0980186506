#include "commands/linkcommand.h"

#include <QString>
#include <exception>

#include "platform/dialogs.h"

void LinkCommand::Message(const std::string &text)
{
    platform::Dialogs().ShowMessage(QString::fromStdString(text));
}

void LinkCommand::Information(const std::string &text)
{
    platform::Dialogs().MessageDlg(QString::fromStdString(text), platform::MsgDlgType::Information, platform::mbOK);
}

std::string LinkCommand::DescribeCurrentException()
{
    try {
        throw;
    } catch (int code) {
        return services_.ErrorText(code);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}
