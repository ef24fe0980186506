#include "pages/status/maintenancecommands.h"

#include <exception>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/pointcommands.h"
#include "pages/common/pagehelpers.h"
#include "platform/dialogs.h"

namespace maintenance {

bool WriteSinglePoint(TDbId id, const QString &text, bool quiet)
{
    if (pagehost::WriteSinglePoint(static_cast<int16_t>(id), text.toUtf8().constData()))
        return true;
    if (!quiet)
        Warn(QStringLiteral("Writing \"%1\" to point %2 failed: the analyzer did not take it.").arg(text).arg(id));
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
    try {
        handler();
    } catch (const WriteFailed &) {
        // Reported by the write; nothing more is sent for this action.
    } catch (const std::exception &error) {
        Warn(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        Warn(unexpected);
    }
}

} // namespace maintenance
