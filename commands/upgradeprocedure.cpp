#include "commands/upgradeprocedure.h"

#include <QFile>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/connectionservices.h"
#include "commands/imagecommands.h"
#include "commands/polling.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

namespace {

QString DataPath(const char *name)
{
    return platform::DataFile(QString::fromLatin1(name));
}

} // namespace

// UpgradeCommand ------------------------------------------------------------------------------

void UpgradeCommand::Execute()
{
    Status("Logon...");
    Flag(frameaction::DisablePages, true);
    services_.SetUserCancel(false);
    PollingHalted = false;

    const std::optional<int> connected = services_.ConnectOrTakeDown();
    if (!connected) {
        Flag(frameaction::EnablePages, true);
        platform::Dialogs().ShowMessage(QStringLiteral("Logon fail!"));
        Flag(frameaction::LogonButton, true);
        Flag(frameaction::LogoffButton, false);
        Status("Logon fail.");
        Status("");
        return;
    }
    Flag(frameaction::EnablePages, true);
    if (*connected == 0) {
        Status("Logon Successful.");
        Flag(frameaction::LogonButton, false);
        Flag(frameaction::LogoffButton, true);
        Flag(frameaction::SetLogOn, true);
    } else if (*connected == 1) {
        platform::Dialogs().ShowMessage(QString::fromStdString(services_.LogonCancelledText()));
    }
    Status("");
}

// UpgradeProcedure ----------------------------------------------------------------------------

void UpgradeProcedure::Steps(std::initializer_list<std::array<int, 3>> states)
{
    CommandLine *list = CommandLine::Instance();
    for (const auto &[group, step, state] : states)
        list->SetStepState(group, step, static_cast<uint8_t>(state));
}

void UpgradeProcedure::EndOffLine()
{
    window_.SetRunning(true);
    window_.HideWithBackground();
    host_.Logoff();
    host_.SetModeDisp(QStringLiteral("OFF LINE"));
    frameComm_.SetFlag(frameaction::EnablePages, true);
}

void UpgradeProcedure::FailureEnding(bool writeStarted)
{
    // Once the analyzer's program memory has been touched, a status file left by an earlier
    // upgrade must no longer claim verified firmware.
    const QString statusPath = DataPath(UpgradeStatusFileName);
    if (QString message; writeStarted && QFile::exists(statusPath) && window_.WriteStatusFile(statusPath, &message) != 0)
        platform::Dialogs().ShowMessage(message);
    EndOffLine();
}

void UpgradeProcedure::Run()
{
    try {
        RunSteps();
    } catch (...) {
        try {
            platform::Dialogs().ShowMessage(QStringLiteral("Upgrade firmware was terminated. GUI will LOG OFF."));
            FailureEnding(true);
        } catch (...) {
        }
    }
}

void UpgradeProcedure::RunSteps()
{
    // Inside a run of the engine the transfer commands would only be queued, to run later
    // unwatched: the upgrade starts only from an idle engine.
    if (engine_.IsRunning())
        return;
    auto offLine = [this] { return frameComm_.GetFlag(frameaction::LoggingOn); };
    if (offLine()) {
        engine_.RunCommand(cmdname::UpgradeCommand);
        if (offLine())
            return;
    }
    // Writing firmware is an update of the analyzer: it takes the update-mode password.
    if (!host_.ConfirmUpdateMode()) {
        EndOffLine();
        return;
    }

    host_.SetModeDisp(QStringLiteral("UPGRADE"));
    host_.EnableUpgradeButton(false);
    window_.SetRunning(false);
    CommandLine::Instance();

    if (!QFile::exists(DataPath(OldConfigFileName))) {
        const int answer = platform::Dialogs().MessageDlg(
            QStringLiteral("Are you sure you want to write firmware without Reading Old Configuration first?"),
            platform::MsgDlgType::Warning, platform::mbYesNo);
        if (answer != platform::mrYes) {
            EndOffLine();
            return;
        }
    }

    // Stage 1 (verified firmware) is recorded only once the read-back has matched.
    window_.SetStage(0, 1);
    window_.SetStage(1, 0);
    window_.SetStage(2, 0);
    const QString readBackPath = DataPath(ReadBackFileName);
    QFile::remove(readBackPath);
    platform::FileDialogSpec spec;
    spec.FilterIndex = 0;
    spec.DefaultExt = QStringLiteral("bin");
    spec.Filter = QStringLiteral("Veltranix Image (*.bin)|*.BIN");
    spec.Title = QStringLiteral("Open Veltranix Firmware File");
    if (!platform::Dialogs().OpenDialog(spec)) {
        platform::Dialogs().ShowMessage(QStringLiteral("Upgrade firmware was terminated. GUI will LOG OFF."));
        EndOffLine();
        return;
    }
    const QString imagePath = spec.FileName;

    auto *writeImage = dynamic_cast<WriteImageCommand *>(engine_.FindCommand(cmdname::WriteImage));
    auto *readImage = dynamic_cast<ReadImageCommand *>(engine_.FindCommand(cmdname::ReadImage));
    if (!writeImage || !readImage) {
        EndOffLine();
        return;
    }

    if (!host_.IsUpgradeWindowChecked())
        host_.SetUpgradeWindowChecked(true);
    window_.ShowWithBackground();
    frameComm_.SetFlag(frameaction::DisablePages, true);
    Steps({{2, -1, Step::Pending}, {1, -1, Step::Pending}, {1, 0, Step::InProgress}});

    QFile::remove(readBackPath);
    if (!QFile::exists(imagePath)) {
        FailureEnding(false);
        return;
    }

    writeImage->SetFileName(imagePath.toStdString());
    readImage->SetFileName(imagePath.toStdString());
    writeImage->ResetOutcome();
    engine_.RunCommand(cmdname::WriteImage);
    // The write reports its own failures; none of them may go on to a verification.
    if (!writeImage->Succeeded()) {
        FailureEnding(true);
        return;
    }

    Steps({{2, -1, Step::Pending}, {1, 0, Step::Done}, {1, 1, Step::InProgress}});
    readImage->ResetOutcome();
    engine_.RunCommand(cmdname::ReadImage);
    if (!readImage->Succeeded()) {
        FailureEnding(true);
        return;
    }

    if (!QFile::exists(imagePath) || !QFile::exists(readBackPath)) {
        platform::Dialogs().ShowMessage(QStringLiteral("File ") + imagePath + QStringLiteral(" or ")
                                        + QString::fromLatin1(ReadBackFileName) + QStringLiteral(" are missing error.\n")
                                        + QStringLiteral("current directory is ") + platform::AppDataFolder());
        FailureEnding(true);
        return;
    }
    if (!CompareFirmwareFiles(imagePath, readBackPath)) {
        platform::Dialogs().ShowMessage(QStringLiteral("Verification fail! Please Write Image again."));
        FailureEnding(true);
        return;
    }

    QFile::remove(readBackPath);
    Steps({{2, -1, Step::Pending}, {1, 1, Step::Done}, {1, 2, Step::InProgress}});

    window_.SetStage(0, 1);
    window_.SetStage(1, 1);
    const QString statusPath = DataPath(UpgradeStatusFileName);
    if (QString message; window_.WriteStatusFile(statusPath, &message) != 0)
        platform::Dialogs().ShowMessage(message);
    Steps({{1, 1, Step::Done}, {1, -1, Step::Done}});
    frameComm_.SetFlag(frameaction::DisablePages, true);

    bool restart = false;
    const int answer = platform::Dialogs().MessageDlg(
        QStringLiteral("If firmware writing and verification were successful, please press OK button.\n")
            + QStringLiteral("After pressing OK button, analyzer will automatically reboot, and GUI will restart.\n")
            + QStringLiteral("After reboot, you have to LOG ON again."),
        platform::MsgDlgType::Warning, platform::mbOKCancel);
    if (answer == platform::mrOk) {
        engine_.RunCommand(cmdname::Reboot);
        restart = true;
    }

    host_.Logoff();
    host_.SetModeDisp(QStringLiteral("OFF LINE"));
    window_.SetRunning(true);
    window_.HideWithBackground();
    if (restart)
        host_.Restart();
    else
        host_.CloseMainWindow();
}

bool UpgradeProcedure::CompareFirmwareFiles(const QString &imageFile, const QString &readBackFile)
{
    QFile image(imageFile);
    QFile readBack(readBackFile);
    if (!image.open(QIODevice::ReadOnly) || !readBack.open(QIODevice::ReadOnly))
        return false;
    if (image.size() != readBack.size() + 1)
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    for (qint64 left = readBack.size(); left > 0;) {
        const qint64 n = std::min(left, kChunk);
        const QByteArray a = image.read(n);
        const QByteArray b = readBack.read(n);
        if (a.size() != n || a != b)
            return false;
        left -= n;
    }
    return true;
}
