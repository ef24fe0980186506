#include "commands/connectioncommands.h"

#include "commands/connectionservices.h"
#include "commands/polling.h"
#include "database/communications.h"
#include "platform/dialogs.h"

void LogonCommand::Execute()
{
    Status("Logon...");
    services_.SetUserCancel(false);
    PollingHalted = false;

    const std::optional<int> connected = services_.ConnectOrTakeDown();
    if (!connected) {
        Fail("Logon fail!");
        platform::Dialogs().ShowMessage(QStringLiteral("Logon fail!"));
        Flag(frameaction::LogonButton, true);
        Flag(frameaction::LogoffButton, false);
        Status("Logon fail.");
        Status("");
        return;
    }
    if (*connected != 0) {
        const std::string why = services_.LogonCancelledText();
        Cancel(why);
        platform::Dialogs().ShowMessage(QString::fromStdString(why));
        Flag(frameaction::LogonButton, true);
        Status("Logon cancelled.");
        Status("");
        return;
    }

    ProgressMax(services_.CountReadAllRequests() + ExtraProgressSteps);
    services_.SetTag(3);
    Flag(frameaction::SetConfigFileTypeId, true);

    int failure = 0;  // the error code that ended the synchronisation; -1 for any other failure
    try {
        services_.Synchronise();
        services_.Pause(MemorySizePauseMs);
        services_.ReadLogMemorySize();
    } catch (int code) {
        failure = code != 0 ? code : -1;
    } catch (...) {
        failure = -1;
    }
    if (failure != 0) {
        EndBrokenLogon(failure == commerr::kCancelledByUser);
        return;
    }

    Status("Logon Successful.");
    Flag(frameaction::LogonButton, false);
    Flag(frameaction::LogoffButton, true);
    Flag(frameaction::SetLogOn, true);
    Status("");
}

void LogonCommand::EndBrokenLogon(bool cancelled)
{
    if (cancelled) {
        // The user gave the logon up on the wait window: no error box.
        Cancel("Logon cancelled.");
    } else {
        Fail("Communication error!");
        platform::Dialogs().ShowMessage(QStringLiteral("Communication error!"));
        Status("Logon error.");
    }
    Flag(frameaction::LogonButton, true);
    // The window now shows off line: the connection goes down with it, so nothing is left
    // open behind it.
    try {
        services_.CommDisconnect(false);
    } catch (...) {
    }
    Status(cancelled ? "Logon cancelled." : "");
    PollingHalted = true;
}

void LogoffCommand::Execute()
{
    services_.ClearLoaded();
    services_.SetUserCancel(true);
    // While connected "LoggingOn" is false and the connection is taken down; already off
    // line, the port is left alone and only the link state is reported off line.
    services_.CommDisconnect(OffLine());
    Status("Logoff Successful.");
    Flag(frameaction::LogonButton, true);
    Flag(frameaction::LogoffButton, false);
    Flag(frameaction::SetLogOff, true);
    Flag(frameaction::EnablePages, true);
    Status("");
}

void IsDeviceAvaiableCommand::Execute()
{
    if (RefuseOffLine())
        return;
    ProgressMax(1);
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        try {
            services_.ReadCatalogueVersion();
            Status("Device is avaiable.");
            Status("");
            return;
        } catch (int code) {
            if (code == commerr::kCancelledByUser) {
                Cancel("Cancelled by user.");
                return;
            }
        }
        services_.Pause(RetryPauseMs);
        Status("Please Wait...");
    }
    Fail("Wait Device Avaiable Timeout, please check device.");
    platform::Dialogs().MessageDlg(QStringLiteral("Wait Device Avaiable Timeout, please check device."),
                                   platform::MsgDlgType::Information, platform::mbOK);
    Status("");
}
