/*
 * Runs a firmware upgrade as one blocking sequence: link, password, old-configuration check, file
 * choice, write, read-back, comparison, status file, reboot. Run wraps RunSteps so that an
 * exception becomes a failed result, and most ends before verification go through EarlyEnd, which
 * undoes the window, page and mode changes. The transfers are engine commands run by name, each
 * having to finish before the next step. The stage values held by the upgrade window are what the
 * status file records, so they are changed only at set points in the sequence.
 */
#include "commands/upgradeprocedure.h"

#include <QFile>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/imagecommands.h"
#include "commands/linkstate.h"
#include "platform/dialogs.h"
#include "platform/exceptiontext.h"
#include "platform/paths.h"

namespace {

QString DataPath(const char *name)
{
    return platform::DataFile(QString::fromLatin1(name));
}

// A transfer command's result as the procedure reads it: a run that could only be queued
// has not happened, which is a failure too.
CommandResult Ran(const CommandResult &result)
{
    if (result.Pending())
        return CommandResult::Failure("Please wait for current task to finish, then proceed.");
    return result;
}

} // namespace

void UpgradeProcedure::Steps(std::initializer_list<std::array<int, 3>> states)
{
    // Each triple is group, step and state, applied in the order given; callers use -1 as the step
    // in some entries.
    CommandLine *list = CommandLine::Instance();
    for (const auto &[group, step, state] : states)
        list->SetStepState(group, step, static_cast<uint8_t>(state));
}

void UpgradeProcedure::Running(bool running)
{
    // The two receivers take opposite senses: at the start the window is passed false and the
    // callback true.
    window_.SetRunning(!running);
    if (options_.running)
        options_.running(running);
}

CommandResult UpgradeProcedure::EarlyEnd(CommandResult result, bool writeStarted)
{
    // The file is rewritten from the window's current stages, and only if one already exists; an
    // end before the write leaves it alone. A failed rewrite is shown to the user but does not
    // replace the result being returned.
    const QString statusPath = DataPath(UpgradeStatusFileName);
    if (QString message; writeStarted && QFile::exists(statusPath) && window_.WriteStatusFile(statusPath, &message) != 0)
        platform::Dialogs().ShowMessage(message);
    if (window_.isVisible()) {
        host_.SetUpgradeWindowChecked(false);
        window_.HideWithBackground();
    }
    // Also reached when the password is refused, before Running(true) was called, so the callback
    // must accept a false with no true before it.
    Running(false);
    if (options_.toolbar) {
        host_.Logoff();
        host_.SetModeDisp(QStringLiteral("OFF LINE"));
    }
    frameComm_.SetPagesEnabled(true);
    return result;
}

CommandResult UpgradeProcedure::Run()
{
    try {
        return RunSteps();
    } catch (...) {
        platform::WarnCurrentException("Upgrade firmware was terminated");
        const std::string why = "Upgrade firmware was terminated on an unexpected error.";
        // Showing the message or tidying up can throw as well; this inner try keeps that from
        // escaping, so the caller still gets the failure result. The exception does not tell how
        // far the upgrade came, hence the write is treated as begun.
        try {
            platform::Dialogs().ShowMessage(QString::fromStdString(why));
            return EarlyEnd(CommandResult::Failure(why), true);
        } catch (...) {
            // The failure is told and returned; one that comes while tidying up goes on record.
            platform::WarnCurrentException("Upgrade firmware: the window was not tidied up");
        }
        return CommandResult::Failure(why);
    }
}

CommandResult UpgradeProcedure::RunSteps()
{
    // Inside a run of the engine the transfer commands would only be queued, to run later
    // unwatched: the upgrade starts only from an idle engine.
    if (engine_.IsRunning())
        return CommandResult::Failure("Please wait for current task to finish, then proceed.");
    // Off line, the upgrade connects through the logon's connect, which tells the user why
    // it did not connect.
    if (!LinkState::Instance().OnLine()) {
        // The link state decides, not the command's result: a connect that reports success without
        // a link still ends here as a failure. Nothing has been changed yet, so this return needs
        // no EarlyEnd.
        const CommandResult connected = Ran(engine_.RunCommand(cmdname::UpgradeCommand));
        if (!LinkState::Instance().OnLine())
            return connected.Succeeded() ? CommandResult::Failure("Not connected to the analyzer.") : connected;
    }
    // Writing firmware is an update of the analyzer: it takes the update-mode password.
    if (!host_.ConfirmUpdateMode())
        return EarlyEnd(CommandResult::Cancellation("No update-mode password: the firmware was not changed."));

    if (options_.toolbar) {
        host_.SetModeDisp(QStringLiteral("UPGRADE"));
        host_.EnableUpgradeButton(false);
    }
    Running(true);
    window_.SetVerdict({});
    CommandLine::Instance();

    // The presence of the old configuration file is the only evidence that it was read; its
    // contents are not looked at. Any answer but Yes ends the upgrade.
    if (!QFile::exists(DataPath(OldConfigFileName))) {
        const int answer = platform::Dialogs().MessageDlg(
            QStringLiteral("Are you sure you want to write firmware without Reading Old Configuration first?"),
            platform::MsgDlgType::Warning, platform::mbYesNo);
        if (answer != platform::mrYes)
            return EarlyEnd(CommandResult::Cancellation("The old configuration was not read first."));
    }

    // Stage 1 (verified firmware) is recorded only once the read-back has matched.
    window_.SetStage(0, 1);
    // These zeros are what EarlyEnd writes if a transfer or the comparison fails later, replacing
    // a verified mark from an earlier upgrade.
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
        const CommandResult cancelled = CommandResult::Cancellation("Upgrade firmware was terminated.");
        if (options_.toolbar) {
            platform::Dialogs().ShowMessage(QStringLiteral("Upgrade firmware was terminated. GUI will LOG OFF."));
            return EarlyEnd(cancelled);
        }
        // The page's step starts the program afresh instead.
        platform::Dialogs().ShowMessage(QStringLiteral("Upgrade firmware was terminated. Application will restart."));
        // EarlyEnd is not needed here: the pages have not been disabled yet and the program is
        // about to restart. The callback is told before the logoff and restart.
        Running(false);
        host_.Logoff();
        host_.Restart();
        return cancelled;
    }
    const QString imagePath = spec.FileName;

    // The concrete types are needed for SetFileName. Both are looked up before anything is
    // written, so a missing read command cannot leave firmware written but unverifiable.
    auto *writeImage = dynamic_cast<WriteImageCommand *>(engine_.FindCommand(cmdname::WriteImage));
    auto *readImage = dynamic_cast<ReadImageCommand *>(engine_.FindCommand(cmdname::ReadImage));
    if (!writeImage || !readImage)
        return EarlyEnd(CommandResult::Failure("The firmware transfer is not available in this program."));

    if (!host_.IsUpgradeWindowChecked())
        host_.SetUpgradeWindowChecked(true);
    window_.ShowWithBackground();
    frameComm_.SetPagesEnabled(false);
    Steps({{2, -1, Step::Pending}, {1, -1, Step::Pending}, {1, 0, Step::InProgress}});

    // A read-back left over from an earlier run would pass the existence check below and be
    // compared in place of the new one.
    QFile::remove(readBackPath);
    if (!QFile::exists(imagePath))
        return EarlyEnd(CommandResult::Failure("Image file doesn't exist!"));

    // RunCommand is given only a command name, so the path must be set on both commands
    // beforehand.
    writeImage->SetFileName(imagePath.toStdString());
    readImage->SetFileName(imagePath.toStdString());
    // Each transfer reports its own failure; none of them may go on to a verification.
    if (const CommandResult written = Ran(engine_.RunCommand(cmdname::WriteImage)); !written.Succeeded())
        return EarlyEnd(written, true);

    Steps({{2, -1, Step::Pending}, {1, 0, Step::Done}, {1, 1, Step::InProgress}});
    if (const CommandResult read = Ran(engine_.RunCommand(cmdname::ReadImage)); !read.Succeeded())
        return EarlyEnd(read, true);

    // Checked apart from the comparison, which returns false for an unopenable file too and would
    // report it as a verification failure.
    if (!QFile::exists(imagePath) || !QFile::exists(readBackPath)) {
        const QString text = QStringLiteral("File ") + imagePath + QStringLiteral(" or ") +
                             QString::fromLatin1(ReadBackFileName) + QStringLiteral(" are missing error.\n") +
                             QStringLiteral("current directory is ") + platform::AppDataFolder();
        platform::Dialogs().ShowMessage(text);
        return EarlyEnd(CommandResult::Failure(text.toStdString()), true);
    }
    if (!CompareFirmwareFiles(imagePath, readBackPath)) {
        const QString text = QStringLiteral("Verification fail! Please Write Image again.");
        window_.SetVerdict(QStringLiteral("Verification failed: the firmware read back differs from the image."));
        platform::Dialogs().ShowMessage(text);
        return EarlyEnd(CommandResult::Failure(text.toStdString()), true);
    }

    QFile::remove(readBackPath);
    window_.SetVerdict(QStringLiteral("Verification passed: the firmware read back matches the image."));
    Steps({{2, -1, Step::Pending}, {1, 1, Step::Done}, {1, 2, Step::InProgress}});

    // The window's stage must be set before WriteStatusFile for the file to record verified
    // firmware. A failure to write the file is shown, but the upgrade carries on.
    window_.SetStage(0, 1);
    window_.SetStage(1, 1);
    const QString statusPath = DataPath(UpgradeStatusFileName);
    if (QString message; window_.WriteStatusFile(statusPath, &message) != 0)
        platform::Dialogs().ShowMessage(message);
    Steps({{1, 1, Step::Done}, {1, -1, Step::Done}});
    frameComm_.SetPagesEnabled(false);

    bool restart = false;
    const int answer = platform::Dialogs().MessageDlg(
        QStringLiteral("If firmware writing and verification were successful, please press OK button.\n")
            + QStringLiteral("After pressing OK button, analyzer will automatically reboot, and GUI will restart.\n")
            + QStringLiteral("After reboot, you have to LOG ON again."),
        platform::MsgDlgType::Warning, platform::mbOKCancel);
    if (answer == platform::mrOk) {
        // The reboot request goes out before the logoff below, because it needs the link.
        engine_.RunCommand(cmdname::Reboot);
        restart = true;
    }

    // Both answers log off and end this session: OK restarts the program, anything else closes it
    // and returns a cancellation although the firmware is written and verified. The pages stay
    // disabled since the program is ending.
    host_.Logoff();
    if (options_.toolbar)
        host_.SetModeDisp(QStringLiteral("OFF LINE"));
    Running(false);
    window_.HideWithBackground();
    if (restart)
        host_.Restart();
    else
        host_.CloseMainWindow();
    return restart ? CommandResult::Success() : CommandResult::Cancellation("The analyzer was not rebooted.");
}

bool UpgradeProcedure::CompareFirmwareFiles(const QString &imageFile, const QString &readBackFile)
{
    QFile image(imageFile);
    QFile readBack(readBackFile);
    if (!image.open(QIODevice::ReadOnly) || !readBack.open(QIODevice::ReadOnly))
        return false;
    // With a read-back of 150,000 bytes the image must have 150,001; the image's extra last byte
    // is never compared.
    if (image.size() != readBack.size() + 1)
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    // Reads in chunks to keep memory use bounded: 150,000 bytes go as 65,536, 65,536 and 18,928.
    for (qint64 left = readBack.size(); left > 0;) {
        const qint64 n = std::min(left, kChunk);
        const QByteArray a = image.read(n);
        const QByteArray b = readBack.read(n);
        // The size test catches a short read, since two reads that both stop early could return
        // equal arrays and pass as a match.
        if (a.size() != n || a != b)
            return false;
        left -= n;
    }
    return true;
}
