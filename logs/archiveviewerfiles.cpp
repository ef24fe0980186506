// The archive page's files: the archive file, the grid file and the exports.
#include <QApplication>
#include <algorithm>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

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

// The wait window with its progress bar at 0 and its Cancel button. It is modal while it
// is up, so that letting events through for its bar and its button lets no other click in.
void ShowProgressWait(bool animation)
{
    TWait *wait = Wait();
    wait->hide();
    wait->setWindowModality(Qt::ApplicationModal);
    wait->AniIcon1->setVisible(animation);
    wait->Progress->show();
    wait->Progress->setRange(0, 1000);
    wait->Progress->setValue(0);
    wait->Progress->setTextVisible(false);
    wait->ShowCancel(true);
    wait->show();
}

void HideProgressWait()
{
    TWait *wait = Wait();
    wait->hide();
    wait->ShowCancel(false);
    wait->setWindowModality(Qt::NonModal);
}

// Moves the wait window's bar to how far the work has come and lets its Cancel button be
// pressed: false once it has been.
bool WaitProgress(qint64 done, qint64 total)
{
    TWait *wait = Wait();
    wait->Progress->setValue(total > 0 ? static_cast<int>(std::min<qint64>(done, total) * 1000 / total) : 0);
    QCoreApplication::processEvents();
    return !wait->CancelRequested();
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
    struct Hide {
        ~Hide() { HideProgressWait(); }
    } hide;
    DataBase *db = DataBase::Instance();
    QString error;
    const bool ok = archivefile::Write(
        fileName, db->LogConfig(), LogDBMgr::Instance()->Records(),
        [db](uint16_t id) {
            DatabasePoint *point = db->FindPoint(id);
            return point ? QString::fromStdString(point->GetDescription()) : QStringLiteral("Point %1").arg(id);
        },
        error, WaitProgress);
    if (!ok && !error.isEmpty())
        ReportError(QStringLiteral("The archive could not be saved to \"%1\": %2").arg(fileName, error));
    return ok;
}

bool TfraArchiveViewer::LoadArchiveXml()
{
    ShowProgressWait(true);
    struct Hide {
        ~Hide() { HideProgressWait(); }
    } hide;
    BackToDataFolder back;
    platform::FileDialogSpec spec = Spec(kOpenTitle, kArchiveFilter, QStringLiteral("xml"));
    if (!Dialogs().OpenDialog(spec)) {
        ShowSpecialText(QStringLiteral("Preparing Display..."));
        return false;
    }
    if (!QFileInfo::exists(spec.FileName))
        return false;
    ShowSpecialText(QStringLiteral("Loading file..."));
    archivefile::ArchiveContents contents;
    QString error;
    if (!archivefile::Read(spec.FileName, contents, error, WaitProgress)) {
        // Nothing held is replaced by a file that is not a complete archive, nor by a read
        // the user cancelled.
        HideProgressWait();
        ShowSpecialText(QString());
        if (!contents.cancelled)
            ReportError(QStringLiteral("\"%1\" is not a valid archive file: %2").arg(spec.FileName, error));
        return false;
    }
    // One message for the file, however many of its time stamps are bad.
    if (std::find(contents.badTimeStamps.begin(), contents.badTimeStamps.end(), true) != contents.badTimeStamps.end())
        Dialogs().MessageBox(QStringLiteral("Invalide Time Stamp found."), QStringLiteral("Attention"), platform::MB_OK);
    archiveFileName = spec.FileName;
    archivefile::Apply(contents, *LogDBMgr::Instance(), DataBase::Instance()->LogConfig());
    fileTitles_ = std::move(contents);
    haveFileTitles_ = true;
    fromFile = true;
    HideProgressWait();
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
        // A file of another table's columns is refused: every later fill relies on them.
        gridArchive->LoadFromFile(spec.FileName, gridArchive->ColCount());
        mnuUnhideAllColumnsClick();
        btnAutoSizeCols->setEnabled(true);
    } catch (const std::exception &error) {
        // The first line as it always was; the check the file failed on the line below.
        Dialogs().MessageBox(QStringLiteral("Error opening file \"%1\"\n%2").arg(spec.FileName, QString::fromUtf8(error.what())),
                             QString(), platform::MB_OK | platform::MB_ICONERROR);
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
