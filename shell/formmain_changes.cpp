// The permanent write of the toolbar: the temporary write, the confirmation of the points
// written since the last permanent write ("Confirm Changes"), the analyzer's flash write,
// and on the ports page the reboot and restart that new port settings need.
#include "shell/formmain_changes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "commands/commandnames.h"
#include "database/database.h"
#include "platform/dialogs.h"
#include "shell/formmain.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"

namespace {

const QString kChangesCancelled =
    QStringLiteral("Operation cancelled. Data was written to the SRAM, but no data has been written to the Flash.");
const QString kPortsReboot = QStringLiteral(
    "Changing the port setting requires the analyzer to be rebooted.\n"
    "After pressing OK button, analyzer will automatically reboot, and GUI will restart.\n"
    "After reboot, you can LOG ON again.");

} // namespace

TfrmChanges::TfrmChanges(DataBase &db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("frmChanges"));
    setWindowTitle(QStringLiteral("Confirm Changes"));
    lvChanges = new QTreeWidget(this);
    lvChanges->setObjectName(QStringLiteral("lvChanges"));
    lvChanges->setAccessibleName(QStringLiteral("Changes"));
    lvChanges->setRootIsDecorated(false);
    lvChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    lvChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvChanges->setHeaderLabels({QStringLiteral("Point ID"), QStringLiteral("Name"), QStringLiteral("Value")});
    lvChanges->header()->setSectionsClickable(false);
    lvChanges->header()->setStretchLastSection(true);
    lvChanges->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #d0d0d0; border-right: 1px solid #d0d0d0; }"));
    const int widths[] = {150, 350, 180};
    for (int column = 0; column < 3; ++column)
        lvChanges->setColumnWidth(column, widths[column]);
    Button1 = new QPushButton(QStringLiteral("Accept"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvChanges);
    layout->addLayout(buttons);
    resize(720, 360);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TfrmChanges::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmChanges::FormShow()
{
    lvChanges->clear();
    const WriteLogRecordsManager &written = db_.GetWriteLogRecords();
    for (int i = 0; i < written.Count(); ++i) {
        const uint16_t id = written.At(i);
        QStringList row{QString::number(id)};
        if (id == WriteLogRecordsManager::kTimerTableId) {
            row << QStringLiteral("Timer X") << QStringLiteral("Changed");
        } else if (DatabasePoint *point = db_.FindPoint(id)) {
            row << QString::fromStdString(point->GetDescription()) << QString::fromUtf8(point->GetText());
        } else {
            row << QString() << QString();
        }
        lvChanges->addTopLevelItem(new QTreeWidgetItem(row));
    }
}

void TfrmChanges::Button1Click()
{
    // The list is cleared once the flash holds the changes, not before: a flash write that
    // fails leaves them listed for the next try.
    accept();
}

void TfrmChanges::Button2Click()
{
    reject();
}

TfrmChanges *TFormMain::ChangesDialog()
{
    if (!changes_)
        changes_ = new TfrmChanges(*DataBase::Instance(), this);
    return changes_;
}

void TFormMain::SetDefaultConfigClick()
{
    // A temporary write that failed (or was refused by a control) is never followed by a
    // permanent one: the flash would store what the analyzer had before.
    const CommandResult written = Run(cmdname::WriteMain);
    if (!written.Succeeded()) {
        ShowWriteResult(written);
        return;
    }
    if (DataBase::Instance()->GetWriteLogRecords().Count() > 0) {
        TfrmChanges *changes = ChangesDialog();
        const int answer = changes->exec();
        changes->hide();
        if (answer != QDialog::Accepted) {
            platform::Dialogs().ShowMessage(kChangesCancelled);
            StatusMessage(kChangesCancelled);
            return;
        }
    }
    // The command leaves its failure to this caller: a configuration that may not be in
    // flash is told in the status line and in a box as well, once.
    const CommandResult stored = formmainparts::RunForCaller(cmdname::WriteConfig, {});
    if (stored.Succeeded())
        DataBase::Instance()->GetWriteLogRecords().Clear();
    Run(cmdname::ExpressRead);
    ShowWriteResult(stored, QStringLiteral("Write Flash Finished."));
    if (stored.Failed())
        platform::Dialogs().MessageDlg(QStringLiteral("The configuration could not be stored in the analyzer's flash.\n") +
                                           QString::fromStdString(stored.reason),
                                       platform::MsgDlgType::Error, platform::mbOK);
    if (!stored.Succeeded() || FrameRegistry::Instance()->ActivePageIndex() != page::Ports)
        return;
    if (platform::Dialogs().MessageDlg(kPortsReboot, platform::MsgDlgType::Warning, platform::mbOKCancel) != platform::mrOk)
        return;
    // The restart follows only a reboot the analyzer took; otherwise the program stays
    // connected and the reboot's failure has been reported.
    if (!Run(cmdname::Reboot).Succeeded())
        return;
    tbtnLogoffClick();
    ShowOffLine();
    Restart();
}
