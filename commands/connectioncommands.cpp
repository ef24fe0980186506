#include "commands/connectioncommands.h"

#include "commands/connectionservices.h"
#include "commands/linkstate.h"
#include "commands/polling.h"
#include "database/linkerror.h"
#include "platform/exceptiontext.h"

bool ConnectionCommand::Connect()
{
    LinkState::Instance().Set(LinkStatus::LoggingOn);
    services_.SetUserCancel(false);
    PollingHalted = false;

    std::string why;
    const std::optional<int> connected = services_.ConnectOrTakeDown(why);
    if (connected == ConnectionServices::kConnected)
        return true;
    LinkState::Instance().Set(LinkStatus::OffLine);
    if (connected == ConnectionServices::kConnectCancelled) {
        // Only the user's own Cancel is a cancelled logon.
        CancelMessage(services_.LogonCancelledText());
        Status("Logon cancelled.");
    } else {
        // A connect that failed (a busy line, a refused connection, a port that would not
        // open) is a failed logon, told with the link's reason.
        Message("Logon fail!", connected ? services_.LastConnectError() : why);
        Status("Logon fail.");
    }
    Status("");
    return false;
}

void LogonCommand::Execute()
{
    Status("Logon...");
    if (!Connect())
        return;

    ProgressMax(services_.CountReadAllRequests() + ExtraProgressSteps);
    services_.SetTag(3);
    if (frameComm_)
        frameComm_->StampConfigFileType();

    try {
        services_.Synchronise();
        services_.Pause(MemorySizePauseMs);
        services_.ReadLogMemorySize();
    } catch (const LinkError &error) {
        EndBrokenLogon(error.Cancelled(), error.what());
        return;
    } catch (...) {
        EndBrokenLogon(false, CaughtReason());
        return;
    }

    Status("Logon Successful.");
    LinkState::Instance().Set(LinkStatus::OnLine);
    Status("");
}

void UpgradeCommand::Execute()
{
    Status("Logon...");
    bool connected = false;
    {
        BusyMode pages(frameComm_, nullptr);
        connected = Connect();
    }
    if (!connected)
        return;
    Status("Logon Successful.");
    LinkState::Instance().Set(LinkStatus::OnLine);
    Status("");
}

void LogonCommand::EndBrokenLogon(bool cancelled, const std::string &reason)
{
    // The program goes off line: the connection goes down with it, so nothing is left open
    // behind it.
    LinkState::Instance().Set(LinkStatus::OffLine);
    if (cancelled) {
        // The user gave the logon up on the wait window: no error box.
        Cancel("Logon cancelled.");
    } else {
        Message("Communication error!", reason);
        Status("Logon error.");
    }
    try {
        services_.CommDisconnect(false);
    } catch (...) {
        // The broken logon has been reported; a port that does not close is only noted.
        platform::WarnCurrentException("Logon: the port could not be closed after the failure");
    }
    Status(cancelled ? "Logon cancelled." : "");
    PollingHalted = true;
}

void LogoffCommand::Execute()
{
    services_.ClearLoaded();
    services_.SetUserCancel(true);
    // While on line the connection is taken down; already off line, the port is left alone
    // and only the link state is reported off line.
    services_.CommDisconnect(OffLine());
    Status("Logoff Successful.");
    LinkState::Instance().Set(LinkStatus::OffLine);
    EnablePages();
    Status("");
}

void IsDeviceAvaiableCommand::Execute()
{
    AskUntilAnswered(
        Attempts,
        [this] {
            services_.ReadCatalogueVersion();
            return true;
        },
        [this] { services_.Pause(RetryPauseMs); }, "Device is avaiable.",
        "Wait Device Avaiable Timeout, please check device.");
}
