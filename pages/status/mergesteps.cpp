/*
 * Carries an analyzer's configuration across a firmware change in three button-driven steps. The
 * first reads the configuration and saves it to a file, the second runs the firmware upgrade, and
 * the third loads that file and writes it back. The saved file and the window's stage flags link
 * the steps, so the merge refuses to start without the file. Each step body executes inside Run,
 * and a failure in the first or third goes through Stop, which restores the controls and throws to
 * leave the step.
 */
#include "pages/status/mergesteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/upgradeprocedure.h"
#include "commands/upgradewindow.h"
#include "controls/Kadvtoolbutton.h"
#include "database/database.h"
#include "database/linkerror.h"
#include "database/sequencer.h"
#include "pages/status/boardtester.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "shell/pagehost.h"
#include "shell/upgradestepshost.h"

namespace {

const char *kPreMerge = "_PreMerge.cfg";
const char *kPostMerge = "_PostMerge.cfg";

QString DataPath(const char *name)
{
    return platform::DataFile(QString::fromLatin1(name));
}

void Message(const QString &text)
{
    platform::Dialogs().ShowMessage(text);
}

// Reaches the end of a step early.
struct StepStopped : platform::AlreadyReported {};

// Runs a command of a step. The command shows no box of its own: on failure its reason
// goes to why, for the step's one message (WithReason).
bool Ran(UpgradeStepsHost &host, const char *name, const std::string &param, QString &why)
{
    const CommandResult result = host.RunCommand(name, param);
    // why is left untouched on success, so calls chained with || can share one string and it ends
    // up holding the reason of the one that failed.
    if (!result.Succeeded())
        why = QString::fromStdString(result.reason);
    return result.Succeeded();
}

// What a step says of its failure, with the reason on the next line when there is one.
QString WithReason(const QString &what, const QString &reason)
{
    return reason.isEmpty() ? what : what + QStringLiteral("\n") + reason;
}

} // namespace

// Makes a point's text usable as one piece of a file name. Control characters and path characters
// become underscores, so "A/B:1" gives "A_B_1"; empty text stays empty.
QString MergeSteps::CleanPart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const bool reserved = QStringLiteral("/\\<>:\"|?*").contains(c);
        out += (c.category() == QChar::Other_Control || reserved) ? QChar(u'_') : c;
    }
    // No parent-folder sequence survives this: "a...b" becomes "a_.b".
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("_"));
    // The cut comes before the trim, so a space left at the end by the cut is removed too.
    return out.left(kMaxPart).trimmed();
}

// Joins the three cleaned parts and the time with underscores. Numbers are not padded, so
// 7:05:09.040 adds "7_5_9_40" and names do not sort by time. An empty part still leaves its
// underscore. The milliseconds keep copies made in the same second apart.
QString MergeSteps::CopyName(const QString &unit, const QString &site, const QString &location, const QDateTime &at,
                             const QString &suffix)
{
    const QDate d = at.date();
    const QTime t = at.time();
    QString name;
    for (const QString &part : {CleanPart(unit), CleanPart(site), CleanPart(location)})
        name += part + QLatin1Char('_');
    for (int n : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()})
        name += QString::number(n) + QLatin1Char('_');
    // Drops the last separator, because the suffixes in use begin with an underscore of their own.
    name.chop(1);
    return name + suffix;
}

UpgradeStepsHost *MergeSteps::Host() const
{
    return pagehost::Host().UpgradeSteps();
}

// Returns null when a step cannot start, and callers simply return. Only the logged-off case tells
// the user; a missing host or window is silent.
UpgradeStepsHost *MergeSteps::ConnectedHost() const
{
    UpgradeStepsHost *host = Host();
    if (!host || !host->UpgradeWindow())
        return nullptr;
    if (!host->IsConnected()) {
        Message(QStringLiteral("Please Logon first."));
        return nullptr;
    }
    return host;
}

// The flags choose which buttons are touched, and the others keep their state. HoldButtons(true,
// false, true, true) disables steps 2 and 3 and leaves step 1 as it was.
void MergeSteps::HoldButtons(bool held, bool step1, bool step2, bool step3)
{
    if (step1)
        page_.btnReadOldConfig->setEnabled(!held);
    if (step2)
        page_.btnWriteFirmware->setEnabled(!held);
    if (step3)
        page_.btnMergeFirmware->setEnabled(!held);
}

// Callers here pass -1 in place of a step number when they set the state of a group.
void MergeSteps::Steps(int group, int step, int state)
{
    CommandLine::Instance()->SetStepState(group, step, static_cast<uint8_t>(state));
}

void MergeSteps::ShowWindows(UpgradeStepsHost &host, TfmUpgrade &window)
{
    if (!host.Upgrade().IsUpgradeWindowChecked())
        host.Upgrade().SetUpgradeWindowChecked(true);
    window.ShowWithBackground();
}

// Never returns, so callers need no return after it and the code below a call can assume success.
// It undoes what a step may have changed (running flag, upgrade window, pages, buttons), so it
// suits a failure at whatever point the step has reached.
void MergeSteps::Stop(UpgradeStepsHost &host, TfmUpgrade &window, const QString &why)
{
    Message(why);
    window.SetRunning(true);
    host.Upgrade().SetUpgradeWindowChecked(false);
    window.HideWithBackground();
    host.SetPagesEnabled(true);
    HoldButtons(false, true, true, true);
    // Leaves the step's lambda for the guard in Run. The type derives from AlreadyReported because
    // the message was shown above.
    throw StepStopped{};
}

// Wraps a step so that an error has one place to end. The callback frees all three buttons because
// an exception skips the step's own release.
void MergeSteps::Run(const std::function<void()> &step)
{
    platform::Guarded(
        step,
        [this](const QString &text) {
            Message(text);
            HoldButtons(false, true, true, true);
        },
        QStringLiteral("The upgrade step stopped on an unexpected error."));
}

// Writes a time-stamped copy, either from the saved old configuration or as a fresh file from the
// host. It shows its own message on failure, and both callers ignore the result: a missing copy
// does not stop a step.
bool MergeSteps::WriteCopy(UpgradeStepsHost &host, const QString &suffix, bool fromOldConfig)
{
    DataBase *db = DataBase::Instance();
    const QString name = CopyName(QString::fromStdString(db->GetPointText(0)), QString::fromStdString(db->GetPointText(1)),
                                  QString::fromStdString(db->GetPointText(2)), QDateTime::currentDateTime(), suffix);
    const QString folder = QDir(platform::AppDataFolder()).absolutePath();
    const QString path = QDir(folder).absoluteFilePath(name);
    // The name is built from text stored in points, so the finished path is checked again: its
    // folder must be exactly the data folder.
    if (QFileInfo(path).absolutePath() != folder) {
        Message(QStringLiteral("The configuration copy \"%1\" was not written: its name leaves the data folder.").arg(name));
        return false;
    }
    QString why;
    bool written = false;
    if (fromOldConfig) {
        // Copied through the whole-file save, so a copy cut short by a full disk is never
        // taken for the old configuration.
        QFile source(DataPath(OldConfigFileName));
        if (!source.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("\"%1\" could not be read: %2").arg(source.fileName(), source.errorString());
        } else {
            const QByteArray bytes = source.readAll();
            platform::FileSaver copy(path);
            // The order matters: a read error is tested before the target is opened, and Commit is
            // reached only when each earlier part succeeded.
            written = source.error() == QFileDevice::NoError && copy.Open() && copy.Write(bytes) && copy.Commit();
            why = source.error() != QFileDevice::NoError ? source.errorString() : copy.Reason();
        }
    } else {
        written = host.WriteConfigFile(path, why);
    }
    if (!written)
        Message(QStringLiteral("The configuration copy \"%1\" was not written: %2").arg(path, why));
    return written;
}

void MergeSteps::btnReadOldConfigClick()
{
    UpgradeStepsHost *host = ConnectedHost();
    if (!host)
        return;
    TfmUpgrade &window = *host->UpgradeWindow();
    Run([&] {
        // This changes the current folder of the whole process, not just of this step.
        QDir::setCurrent(platform::AppDataFolder());
        HoldButtons(true, false, true, true);
        window.SetRunning(false);
        // A new read starts the sequence over. With stage 1 cleared, the merge will ask whether
        // the firmware was written, unless that stage is set again in between.
        for (int n = 0; n < 3; ++n)
            window.SetStage(n, 0);
        for (int g = 0; g < 3; ++g)
            Steps(g, -1, Step::Pending);
        ShowWindows(*host, window);

        Steps(0, 0, Step::InProgress);
        // The full read leaves out the log configuration, which the merge writes back too.
        QString failed;
        // The log configuration is not requested when the full read has failed.
        if (!Ran(*host, cmdname::ReadFull, {}, failed) || !Ran(*host, cmdname::ReadLogConfig, {}, failed))
            Stop(*host, window, WithReason(QStringLiteral("The analyzer's configuration could not be read; nothing was saved."), failed));
        Steps(0, 0, Step::Done);
        Steps(0, 1, Step::InProgress);
        // Page values must be in the database before the file is written from it; a result other
        // than 0 ends the step with no file saved.
        if (host->SendToDatabaseResult() != 0)
            Stop(*host, window, QStringLiteral("A value on the pages was refused; nothing was saved."));
        Steps(0, 1, Step::Done);
        Steps(0, 2, Step::InProgress);
        QString why;
        if (!host->WriteConfigFile(DataPath(OldConfigFileName), why))
            Stop(*host, window, QStringLiteral("The old configuration could not be saved: ") + why);

        // Set only once the file is on disk, so the stage does not claim a configuration that was
        // not saved.
        window.SetStage(0, 1);
        Steps(0, -1, Step::Done);
        // A status file that cannot be written is reported, but the step goes on: the
        // configuration itself is already saved.
        if (QString message; window.WriteStatusFile(DataPath(UpgradeStatusFileName), &message) != 0)
            Message(message);
        WriteCopy(*host, QString::fromLatin1(kPreMerge), true);
        // The firmware is not written yet: only the saved configuration is recorded.
        HoldButtons(false, false, true, true);
        window.SetRunning(true);
    });
}

void MergeSteps::btnWriteFirmwareClick()
{
    // Uses Host and not ConnectedHost, since being logged off is no obstacle here: the procedure
    // connects by itself.
    UpgradeStepsHost *host = Host();
    if (!host || !host->UpgradeWindow())
        return;
    // The upgrade procedure as the page runs it: it connects when needed, asks for the
    // update-mode password, holds the page's other steps while it works, shows no mode
    // texts, stays logged on after a refused or failed write so that the step can be run
    // again, and ends with the analyzer's reboot and the program's restart.
    Run([&] {
        UpgradeProcedure(MyActiveObjectEngine::Instance(), host->Comm(), host->Upgrade(), *host->UpgradeWindow(),
                         UpgradeOptions::Page([this](bool running) { HoldButtons(running, true, false, true); }))
            .Run();
    });
}

void MergeSteps::btnMergeFirmwareClick()
{
    UpgradeStepsHost *host = ConnectedHost();
    if (!host)
        return;
    TfmUpgrade &window = *host->UpgradeWindow();
    Run([&] {
        QDir::setCurrent(platform::AppDataFolder());
        HoldButtons(true, true, true, false);
        window.SetRunning(false);
        const QString oldConfig = DataPath(OldConfigFileName);
        // Without the saved file there is nothing to merge. A plain return is enough here and in
        // the next check, because the window has not been shown nor the pages disabled.
        if (!QFile::exists(oldConfig)) {
            platform::Dialogs().MessageDlg(QStringLiteral("Please Read Old Configuration, \n\nand then Write Firmware.\n\nThanks."),
                                           platform::MsgDlgType::Warning, platform::mbOK);
            HoldButtons(false, true, true, false);
            window.SetRunning(true);
            return;
        }
        // Stage 1 unset means no firmware write is recorded. The user may still go on by answering
        // Yes.
        if (!window.Stage(1)
            && platform::Dialogs().MessageDlg(QStringLiteral("Have you written new Firmware? Continue?"),
                                              platform::MsgDlgType::Warning, platform::mbYesNo) != platform::mrYes) {
            HoldButtons(false, true, true, false);
            window.SetRunning(true);
            return;
        }
        ShowWindows(*host, window);
        // The pages stay disabled through the whole merge; Stop or the last line of the step
        // enables them again.
        host->SetPagesEnabled(false);
        Steps(0, -1, Step::Done);
        Steps(1, -1, Step::Done);

        // Added to each failure message below. It holds true because the file is removed only
        // after the last point where the step can stop.
        const QString kept = QStringLiteral("\n\"OldConfig.cfg\" is kept; the merge can be run again.");
        Steps(2, 0, Step::InProgress);
        QString failed;
        // The new firmware's values are read first and the old file is loaded over them. In the
        // reverse order the read would replace the values to be restored.
        if (!Ran(*host, cmdname::ReadFull, {}, failed))
            Stop(*host, window, WithReason(QStringLiteral("The new firmware's values could not be read; nothing was written."), failed) + kept);
        Steps(2, 0, Step::Done);
        Steps(2, 1, Step::InProgress);
        int points = 0;
        QString why;
        if (!host->ReadConfigFile(oldConfig, points, why))
            Stop(*host, window, QStringLiteral("The old configuration could not be read: ") + why + kept);
        Steps(2, 1, Step::Done);

        // Everything is written back before anything goes to flash.
        Steps(2, 2, Step::InProgress);
        // The count filled in by ReadConfigFile travels as text, so 1200 points are passed as
        // "1200".
        if (!Ran(*host, cmdname::WriteDirect, std::to_string(points), failed))
            Stop(*host, window, WithReason(QStringLiteral("The old configuration could not be written to the analyzer."), failed) + kept);
        DataBase *db = DataBase::Instance();
        bool sequencer = false;
        // A lost link and a refused write both end as false and share one message. Other
        // exceptions pass on to Run.
        try {
            sequencer = db->GetSequencer()->WriteToUnit();
        } catch (const LinkError &) {
            sequencer = false;  // stopped with its message just below
        }
        if (!sequencer)
            Stop(*host, window, QStringLiteral("The sequencer could not be written to the analyzer.") + kept);
        db->DumpSequencer();
        if (!Ran(*host, cmdname::WriteLogConfig, {}, failed))
            Stop(*host, window, WithReason(QStringLiteral("The log configuration could not be written to the analyzer."), failed) + kept);
        Steps(2, 2, Step::Done);
        Steps(2, 3, Step::InProgress);
        if (!Ran(*host, cmdname::WriteConfig, {}, failed))
            Stop(*host, window, WithReason(QStringLiteral("The configuration could not be stored in the analyzer's flash."), failed) + kept);
        Steps(2, 3, Step::Done);
        Steps(2, -1, Step::Done);

        // Reached only when the flash write succeeded. From here on, another click on the merge
        // button gets the warning to read the old configuration first.
        QFile::remove(oldConfig);
        for (int n = 0; n < 3; ++n)
            window.SetStage(n, 0);
        if (QString message; window.WriteStatusFile(DataPath(UpgradeStatusFileName), &message) != 0)
            Message(message);
        for (int g = 0; g < 3; ++g)
            Steps(g, -1, Step::Pending);
        if (host->Upgrade().IsUpgradeWindowChecked()) {
            host->Upgrade().SetUpgradeWindowChecked(false);
            window.HideWithBackground();
        }
        // Taken from the host and not from the old file, which has just been removed.
        WriteCopy(*host, QString::fromLatin1(kPostMerge), false);
        HoldButtons(false, true, true, false);
        window.SetRunning(true);
        platform::Dialogs().MessageDlg(QStringLiteral("Please power cycle your analyzer.\n") +
                                           QStringLiteral("After pressing OK button, GUI will automatically LOG OFF.\n") +
                                           QStringLiteral("After power cycling the analyzer, you will have to LOG ON again."),
                                       platform::MsgDlgType::Warning, platform::mbOK);
        // Logging off waits until the box is closed, so the user has read the instructions before
        // the connection ends.
        host->Upgrade().Logoff();
        host->SetPagesEnabled(true);
    });
}
