#include "pages/status/maintenancecommands.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/pointcommands.h"
#include "platform/dialogs.h"

namespace maintenance {

void WriteSinglePoint(TDbId id, const QString &text)
{
    if (!MyActiveObjectEngine::Exists())
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (auto *write = dynamic_cast<WriteSinglePointCommand *>(engine.FindCommand(cmdname::WriteSinglePoint))) {
        const QByteArray value = text.toUtf8();
        write->SetPoint(static_cast<int16_t>(id), value.constData());
        engine.RunCommand(cmdname::WriteSinglePoint);
    }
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
    if (MyActiveObjectEngine::Exists())
        MyActiveObjectEngine::Instance().RunCommand(name);
}

void Warn(const QString &text)
{
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

} // namespace maintenance
