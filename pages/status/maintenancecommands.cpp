#include "pages/status/maintenancecommands.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/linkstate.h"
#include "commands/pointcommands.h"
#include "pages/common/pagehelpers.h"
#include "platform/dialogs.h"
#include "platform/guard.h"

namespace maintenance {

bool WriteSinglePoint(TDbId id, const QString &text, bool quiet)
{
    const CommandResult written =
        pagehost::WriteSinglePoint(static_cast<int16_t>(id), text.toUtf8().constData(), FailureReport::ByCaller);
    if (written.DoneOrPending())
        return true;
    // A write that found the link down took the program off line, and the page has told the
    // user what that means for the outputs it forced: nothing more is said of the write.
    // A write the link's cancel ended (the program closing) is not told either: the user
    // gave it up. A write that never ran (no command engine) reached no analyzer at all.
    if (!quiet && !written.Cancelled() && LinkState::Instance().OnLine())
        Warn(QString::fromLatin1(written.NotRun() ? "Writing \"%1\" to point %2 failed: it was not sent.\n%3"
                                                  : "Writing \"%1\" to point %2 failed: the analyzer did not take it.\n%3")
                 .arg(text)
                 .arg(id)
                 .arg(QString::fromStdString(written.reason)));
    return false;
}

void ReadSinglePoint(TDbId id)
{
    if (!MyActiveObjectEngine::Exists())
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (auto *read = dynamic_cast<ReadSinglePointCommand *>(engine.FindCommand(cmdname::ReadSinglePoint))) {
        read->SetPointId(static_cast<int16_t>(id));
        engine.RunCommand(cmdname::ReadSinglePoint);
    }
}

void RunCommand(const char *name)
{
    pagehost::RunCommand(name);
}

void Warn(const QString &text)
{
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

void Guarded(const std::function<void()> &handler, const QString &unexpected)
{
    platform::Guarded(handler, Warn, unexpected);
}

} // namespace maintenance
