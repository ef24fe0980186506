// The Modbus page's map files: the map saved to and opened from a file.
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "database/modbuslist.h"
#include "pages/config/modbuspage.h"
#include "platform/dialogs.h"

namespace {

const char *const kMapFilter = "Veltranix Modbus List (*.640mb)|*.640MB";

} // namespace

void TfraModbus::mnuSaveModbusListClick()
{
    platform::FileDialogSpec spec;
    spec.Filter = QString::fromLatin1(kMapFilter);
    spec.DefaultExt = QStringLiteral("640mb");
    spec.Title = QStringLiteral("Save Veltranix Modbus Configuration");
    if (!platform::Dialogs().SaveDialog(spec))
        return;
    // Make sure the chosen file can be created, without emptying a file that is there: the
    // map is written through a temporary file and replaces the old one only when complete.
    {
        QFile probe(spec.FileName);
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            probe.close();
    }
    if (!QFileInfo::exists(spec.FileName) && !platform::Dialogs().SaveDialog(spec))
        return;
    ShowStatus(QStringLiteral("Saving Modbus List to file"));
    ModbusList *list = List();
    const int result = list ? list->SaveToFile(spec.FileName.toStdString()) : mbfCannotWrite;
    if (result == mbfOk) {
        ShowStatus(QStringLiteral("Modbus List successfully saved to file"));
        return;
    }
    ShowStatus(QString());
    QString why = QString::fromStdString(ModbusFileResultText(result));
    if (list && !list->WriteError().empty())
        why += QLatin1Char('\n') + QString::fromStdString(list->WriteError());
    platform::Dialogs().MessageDlg(QStringLiteral("Error saving file \"%1\"\n%2").arg(spec.FileName, why),
                                   platform::MsgDlgType::Error, platform::mbOK);
}

void TfraModbus::mnuLoadModbusListClick()
{
    platform::FileDialogSpec spec;
    spec.Filter = QString::fromLatin1(kMapFilter);
    spec.DefaultExt = QStringLiteral("640mb");
    if (CommandRunning() || !platform::Dialogs().OpenDialog(spec))
        return;
    ShowStatus(QStringLiteral("Reading Modbus list from file"));
    int result = mbfCannotRead;
    QString reason;
    try {
        ModbusList *list = List();
        result = list ? list->LoadFromFile(spec.FileName.toStdString()) : mbfCannotRead;
        reason = QString::fromStdString(ModbusFileResultText(result));
    } catch (const std::exception &e) {
        // Anything else is no file problem: it reaches the action's guard, which shows it.
        reason = QString::fromUtf8(e.what());
    }
    if (result == mbfOk) {
        BuildMapTree();
        MarkEdited();
        ShowStatus(QStringLiteral("Loaded Modbus list from file"));
        return;
    }
    ShowStatus(QString());
    QString text = QStringLiteral("Error opening file \"%1\"").arg(spec.FileName);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}
