// The archive page's files: the archive file, the grid file and the exports.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

#include "commands/framecomm.h"
#include "commands/logdb.h"
#include "database/database.h"
#include "logs/archiveviewer.h"
#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"
#include "shell/securitychk.h"
#include "shell/wait.h"

using platform::Dialogs;

namespace {

const QString kArchiveFilter = QStringLiteral("Veltranix Archive (*.xml)|*.XML");
const QString kGridFilter = QStringLiteral("Veltranix Archive (*.tvar)|*.TVAR");
const QString kSaveTitle = QStringLiteral("Save Veltranix Archive");
const QString kOpenTitle = QStringLiteral("Open Veltranix Archive File");

platform::FileDialogSpec Spec(const QString &title, const QString &filter, const QString &ext)
{
    platform::FileDialogSpec spec;
    spec.Title = title;
    spec.Filter = filter;
    spec.DefaultExt = ext;
    return spec;
}

// After every file action the program's data folder is the current directory again.
struct BackToDataFolder {
    ~BackToDataFolder()
    {
        if (SecurityChk *check = SecurityChk::Instance())
            check->ChangeToDataFolder();
    }
};

// Steps the wait window's bar by one, back to 0 past its maximum.
void StepWait()
{
    TAdvProgressBar *bar = Wait()->Progress;
    bar->setValue(bar->value() + 1 > bar->maximum() ? 0 : bar->value() + 1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowProgressWait(bool animation)
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(animation);
    wait->Progress->show();
    wait->Progress->setValue(0);
    wait->Progress->setTextVisible(false);
    wait->show();
}

void ReportError(const QString &text)
{
    Dialogs().MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

} // namespace

void TfraArchiveViewer::SaveArchiveFile()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kSaveTitle, kArchiveFilter, QStringLiteral("xml"));
    if (!Dialogs().SaveDialog(spec))
        return;
    WriteArchiveXml(spec.FileName);
}

bool TfraArchiveViewer::WriteArchiveXml(const QString &fileName)
{
    ShowProgressWait(false);
    DataBase *db = DataBase::Instance();
    QString error;
    const bool ok = archivefile::Write(
        fileName, db->LogConfig(), LogDBMgr::Instance()->Records(),
        [db](uint16_t id) {
            DatabasePoint *point = db->FindPoint(id);
            return point ? QString::fromStdString(point->GetDescription()) : QStringLiteral("Point %1").arg(id);
        },
        error, StepWait);
    Wait()->hide();
    if (!ok)
        ReportError(QStringLiteral("The archive could not be saved to \"%1\": %2").arg(fileName, error));
    return ok;
}

bool TfraArchiveViewer::LoadArchiveXml()
{
    ShowProgressWait(true);
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kOpenTitle, kArchiveFilter, QStringLiteral("xml"));
    if (!Dialogs().OpenDialog(spec)) {
        Wait()->hide();
        ShowSpecialText(QStringLiteral("Preparing Display..."));
        return false;
    }
    if (!QFileInfo::exists(spec.FileName)) {
        Wait()->hide();
        return false;
    }
    ShowSpecialText(QStringLiteral("Loading file..."));
    archivefile::ArchiveContents contents;
    QString error;
    if (!archivefile::Read(spec.FileName, contents, error, StepWait)) {
        // Nothing held is replaced by a file that is not a complete archive.
        Wait()->hide();
        ShowSpecialText(QString());
        ReportError(QStringLiteral("\"%1\" is not a valid archive file: %2").arg(spec.FileName, error));
        return false;
    }
    for (bool bad : contents.badTimeStamps)
        if (bad)
            Dialogs().MessageBox(QStringLiteral("Invalide Time Stamp found."), QStringLiteral("Attention"), platform::MB_OK);
    archiveFileName = spec.FileName;
    archivefile::Apply(contents, *LogDBMgr::Instance(), DataBase::Instance()->LogConfig());
    fileTitles_ = std::move(contents);
    haveFileTitles_ = true;
    fromFile = true;
    Wait()->hide();
    ShowSpecialText(QStringLiteral("Preparing Display..."));
    return true;
}

void TfraArchiveViewer::LoadGridFile()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kOpenTitle, kGridFilter, QStringLiteral("tvar"));
    if (!Dialogs().OpenDialog(spec))
        return;
    pcViewer->setCurrentWidget(tsTable);
    try {
        mnuUnhideAllColumnsClick();
        gridArchive->LoadFromFile(spec.FileName);
        mnuUnhideAllColumnsClick();
        btnAutoSizeCols->setEnabled(true);
    } catch (const std::exception &) {
        Dialogs().MessageBox(QStringLiteral("Error opening file \"%1\"").arg(spec.FileName), QString(),
                             platform::MB_OK | platform::MB_ICONERROR);
    }
}

void TfraArchiveViewer::SaveGridFile()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kSaveTitle, kGridFilter, QStringLiteral("tvar"));
    if (!Dialogs().SaveDialog(spec))
        return;
    gridArchive->SaveToFile(spec.FileName);  // a failure reaches the handler's error report
}

void TfraArchiveViewer::mnuSaveasXLSClick()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kSaveTitle, QStringLiteral("Microsoft Excel (*.xls)|*.XLS"), QStringLiteral("xls"));
    if (Dialogs().SaveDialog(spec))
        gridArchive->SaveToXLS(spec.FileName);
}

void TfraArchiveViewer::SaveasCSVClick()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kSaveTitle, QStringLiteral("CSV File (*.csv)|*.CSV"), QStringLiteral("csv"));
    if (Dialogs().SaveDialog(spec))
        LogDBMgr::Instance()->SaveCsv(spec.FileName);
}

void TfraArchiveViewer::SaveAsPacketCSVClick()
{
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kSaveTitle, QStringLiteral("CSV File (*.csv)|*.CSV"), QStringLiteral("csv"));
    if (Dialogs().SaveDialog(spec))
        LogDBMgr::Instance()->SavePacketCsv(spec.FileName);
}

void TfraArchiveViewer::CopySelectiontoClipboard1Click() { gridArchive->CopySelectionToClipboard(); }

void TfraArchiveViewer::mnuCopyImagetoClipboardClick()
{
    QGuiApplication::clipboard()->setPixmap(grab());
}
