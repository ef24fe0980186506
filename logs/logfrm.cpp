/*
 * Lets the user choose which points each of five analyzer logs records, and how often. On showing,
 * the form runs "ReadLogConfig", checks the ids and has each tab's frame fill its grid from its
 * LogConfig entry in the database. Points are dragged from the tree onto a grid; the form's event
 * filter handles the drag and passes the drop to the frame. Edits change grid and entry together
 * and emit changed, which recomputes the records and days labels. Grid row r stands for Rosetta
 * slot r, and slot 0 is the time stamp token. Closing runs "WriteLogConfig".
 */
#include "logs/logfrm.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "commands/activeobjectengine.h"
#include "controls/Klabelededit.h"
#include "database/database.h"
#include "database/logid.h"
#include "database/pointtree.h"
#include "logs/logcapacity.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/singleton.h"
#include "shell/advcolumngrid.h"

namespace {

// constinit rules out initialization at run time, so the holder is ready before any other static
// object's constructor could ask for the form.
constinit platform::Singleton<TLogFrm> g_logFrm;

// Drags from the point tree carry this format; the tag says which point.
const char *const kPointDragFormat = "application/x-korrin-log-point";

// The point tree: its drags carry only the marker format, never item data.
class LogPointTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(kPointDragFormat)}; }
    // The dragged items are ignored on purpose. The point travels in TLogFrm::treeTag_, and the
    // empty payload only has to make hasFormat true in TLogFrm::eventFilter.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &) const override
    {
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kPointDragFormat), QByteArray());
        return mime;
    }
};

const char *const kTabCaptions[5] = {"Log On Run", " Log Hourly", " Log Daily", " Log Periodic 1", " Log Periodic 2"};

void Warn(const QString &text)
{
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

void ReportError(const std::exception &e)
{
    platform::Dialogs().MessageDlg(QString::fromLocal8Bit(e.what()), platform::MsgDlgType::Error, platform::mbOK);
}

// Any outcome of the command is dropped here. Code that must know whether the analyzer took the
// data uses RunForCaller, as FixInUnit does.
void Run(const char *command)
{
    MyActiveObjectEngine::Instance().RunCommand(command);
}

} // namespace

// --- TfraArchiveHdr ---------------------------------------------------------------------

TfraArchiveHdr::TfraArchiveHdr(QWidget *owner, int logIndex) : QFrame(owner), logIndex_(logIndex)
{
    setObjectName(QStringLiteral("fraLog%1").arg(logIndex));

    gridArchiveHdr = new KAdvColumnGrid(this);
    gridArchiveHdr->setObjectName(QStringLiteral("gridArchiveHdr"));
    gridArchiveHdr->setAccessibleName(QStringLiteral("Logged points"));
    gridArchiveHdr->AddColumn(QStringLiteral("colSeq"), QStringLiteral("Item"), 43);
    gridArchiveHdr->AddColumn(QStringLiteral("colPointName"), QStringLiteral("Data Point"), 153);
    gridArchiveHdr->AddColumn(QStringLiteral("colEnable"), QStringLiteral("Enable"), 90);
    gridArchiveHdr->AddColumn(QStringLiteral("colFrequency"), QStringLiteral("Frequency (seconds)"), 112);
    gridArchiveHdr->AddColumn(QStringLiteral("colLogID"), QStringLiteral("Log ID"), 64);
    colSeq = gridArchiveHdr->ColumnByName(QStringLiteral("colSeq"));
    colPointName = gridArchiveHdr->ColumnByName(QStringLiteral("colPointName"));
    colEnable = gridArchiveHdr->ColumnByName(QStringLiteral("colEnable"));
    colFrequency = gridArchiveHdr->ColumnByName(QStringLiteral("colFrequency"));
    colLogID = gridArchiveHdr->ColumnByName(QStringLiteral("colLogID"));
    // No cell can be typed into, so the grid changes through the handlers below, which keep the
    // database entry in step.
    for (int c = 0; c < gridArchiveHdr->ColCount(); ++c)
        gridArchiveHdr->Column(c).Editor = TEditorType::edNone;
    // The hidden columns still carry state: a check box in colEnable marks a row as holding a
    // point (IsPointRow), and RenewedId reads the current id back from colLogID.
    gridArchiveHdr->setColumnHidden(colEnable, true);
    gridArchiveHdr->setColumnHidden(colLogID, true);
    // Row 0 is the title row and row 1 the blank row that stands for an empty log. The grid keeps
    // at least these two rows.
    gridArchiveHdr->SetRowCount(2);
    gridArchiveHdr->SetRowMoving(true);
    gridArchiveHdr->SetColumnSizeKey(QStringLiteral("BRH530"), QStringLiteral("ArchiveHdr"));
    gridArchiveHdr->LoadColumnSizes();
    // The point names take the grid's whole width, so long names are not cut.
    gridArchiveHdr->horizontalHeader()->setStretchLastSection(true);
    gridArchiveHdr->setAcceptDrops(true);
    gridArchiveHdr->viewport()->setAcceptDrops(true);
    // Both filters are needed: key presses arrive at the grid itself, context menu events at its
    // viewport.
    gridArchiveHdr->installEventFilter(this);
    gridArchiveHdr->viewport()->installEventFilter(this);
    // Runs once after the grid has moved the row in its model.
    connect(gridArchiveHdr, &KAdvColumnGrid::rowMoved, this, [this](int from, int to) { gridArchiveHdrRowMoved(from, to); });

    popArchiveHdr = new QMenu(this);
    popArchiveHdr->setObjectName(QStringLiteral("popArchiveHdr"));
    mnuDeleteCurrItem = popArchiveHdr->addAction(QStringLiteral("Delete Item"));
    mnuDeleteCurrItem->setObjectName(QStringLiteral("mnuDeleteCurrItem"));
    connect(mnuDeleteCurrItem, &QAction::triggered, this, [this] { mnuDeleteCurrItemClick(); });

    chkEnable = new QCheckBox(QStringLiteral("Enable"), this);
    chkEnable->setObjectName(QStringLiteral("chkEnable"));
    chkEnable->setAccessibleName(QStringLiteral("Enable"));
    // The click action runs on every change of state, also one made by code, so the rows'
    // Enable cells follow the box whoever set it.
    connect(chkEnable, &QCheckBox::toggled, this, [this] { chkEnableClick(); });

    edtFrequency = new TKLabeledEdit(this);
    edtFrequency->setObjectName(QStringLiteral("edtFrequency"));
    edtFrequency->EditLabel()->setText(QStringLiteral("Frequency"));
    edtFrequency->setAccessibleName(QStringLiteral("Frequency"));
    edtFrequency->setToolTip(QStringLiteral("After change value, you should press ENTER key."));
    edtFrequency->installEventFilter(this);
    edtUnit = new QLabel(QStringLiteral("seconds"), this);
    edtUnit->setObjectName(QStringLiteral("edtUnit"));

    auto *controls = new QHBoxLayout;
    controls->addWidget(chkEnable);
    controls->addSpacing(16);
    controls->addWidget(edtFrequency->EditLabel());
    controls->addWidget(edtFrequency);
    controls->addWidget(edtUnit);
    controls->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gridArchiveHdr, 1);
    layout->addLayout(controls);
}

// Turns the rate box into an hour of the day for the daily log. Besides the captions, rangeCheck_
// makes edtFrequencyKeyDown accept 0 to 23 only.
void TfraArchiveHdr::SetHourMode()
{
    edtFrequency->EditLabel()->setText(QStringLiteral("Hour Taken"));
    edtFrequency->setAccessibleName(QStringLiteral("Hour Taken"));
    edtUnit->setText(QStringLiteral("Hour"));
    gridArchiveHdr->SetCells(colFrequency, 0, QStringLiteral("Hour Taken"));
    rangeCheck_ = true;
}

// For logs whose period is fixed. The hidden box stays in use: LoadFromDatabase fills it and
// gridArchiveHdrDragDrop reads the entry's Frequency from it.
void TfraArchiveHdr::HideRate()
{
    edtFrequency->setReadOnly(true);
    QPalette grey = edtFrequency->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Button));
    edtFrequency->setPalette(grey);
    edtFrequency->hide();
    edtFrequency->EditLabel()->hide();
    edtUnit->hide();
}

// Returns a reference into the database's configuration, so a write through it takes effect there
// at once, before anything is sent to the analyzer.
LogConfigEntry &TfraArchiveHdr::Entry() const
{
    return DataBase::Instance()->LogConfig()[static_cast<size_t>(logIndex_)];
}

// Only rows filled with a point get a check box in colEnable, so the title row, the blank row 1
// and any row number outside the grid, such as -1, give false.
bool TfraArchiveHdr::IsPointRow(int row) const
{
    return row >= 1 && row < gridArchiveHdr->RowCount() && gridArchiveHdr->HasCheckBox(colEnable, row);
}

// The row count alone cannot tell an empty log from one with a single point, since both have two
// rows. The check box in row 1 decides.
bool TfraArchiveHdr::EmptyLog() const
{
    return gridArchiveHdr->RowCount() <= 2 && !IsPointRow(1);
}

int TfraArchiveHdr::PointRows() const
{
    return EmptyLog() ? 0 : gridArchiveHdr->RowCount() - 1;
}

// Rebuilds the grid from the entry and starts a new round of edits: with logIdRenewed_ cleared,
// the next change of the point layout takes a new log id.
void TfraArchiveHdr::LoadFromDatabase()
{
    // setChecked below can run chkEnableClick. The flag keeps that from emitting changed while the
    // frame is half filled; the form updates its counters after loading all frames.
    loading_ = true;
    logIdRenewed_ = false;
    gridArchiveHdr->SetRowCount(1);  // the title row and one fresh, empty row 1
    gridArchiveHdr->SetRowCount(2);
    // This is a copy, so the row texts below use the values as read even though chkEnableClick may
    // write to the entry meanwhile.
    const LogConfigEntry entry = Entry();
    chkEnable->setChecked(entry.Enable != 0);
    edtFrequency->setText(QString::number(entry.Frequency));

    const int used = std::min<int>(entry.ParametersInLog, LogConfigEntry::kWords);
    // Slot 0 holds the time stamp token and gets no row. The clamp keeps a count larger than the
    // array from reading past its end.
    for (int k = 1; k < used; ++k) {
        const uint16_t id = entry.Rosetta[static_cast<size_t>(k)];
        if (id == 0)
            continue;
        int row = 1;
        // The first point takes over the blank row 1; each later one is appended.
        if (!EmptyLog()) {
            gridArchiveHdr->AddRow();
            row = gridArchiveHdr->RowCount() - 1;
        }
        DatabasePoint *point = DataBase::Instance()->FindPoint(id);
        gridArchiveHdr->SetCells(colSeq, row, QString::number(row));
        // A point the database does not know is shown by its number, so the user can still see and
        // remove it.
        gridArchiveHdr->SetCells(colPointName, row,
                                 point ? QString::fromStdString(point->GetDescription()) : QString::number(id));
        gridArchiveHdr->AddCheckBox(colEnable, row, true);
        gridArchiveHdr->SetCells(colEnable, row, entry.Enable ? QStringLiteral("Y") : QStringLiteral("N"));
        gridArchiveHdr->SetCells(colFrequency, row, QString::number(entry.Frequency));
        gridArchiveHdr->SetCells(colLogID, row, QString::number(entry.LogIDCode));
    }
    loading_ = false;
}

// Decides whether a drop is allowed, for the drag feedback and again for the drop itself. A
// negative tag is a folder, not a point. Outside the rows the point would be appended, which needs
// room under kMaxPoints; on a row it would replace that point, which is allowed over the name
// column only.
bool TfraArchiveHdr::gridArchiveHdrDragOver(int column, int row, int tag) const
{
    if (tag < 0)
        return false;
    const bool below = row < 1 || row >= gridArchiveHdr->RowCount();
    if (below)
        return gridArchiveHdr->RowCount() - 1 < kMaxPoints;
    return column == colPointName;
}

// Gives the id to use after a layout change. The first change since loading asks the allocator for
// a free one; later changes reuse the id kept in row 1, so a series of edits uses up one id rather
// than one per edit. With no point row to read, the allocator is asked again.
int TfraArchiveHdr::RenewedId()
{
    if (!logIdRenewed_ || EmptyLog())
        return UniqueLogID::Instance()->NextFree(Entry().LogIDCode);
    bool ok = false;
    const int id = gridArchiveHdr->Cells(colLogID, 1).toInt(&ok);
    return ok ? id : Entry().LogIDCode;
}

void TfraArchiveHdr::WriteIdToRows(int id)
{
    for (int r = 1; r < gridArchiveHdr->RowCount(); ++r)
        if (IsPointRow(r))
            gridArchiveHdr->SetCells(colLogID, r, QString::number(id));
}

// Puts the point behind tag into the log, replacing the point on an occupied row or appending a
// row otherwise. Grid and entry are both changed here, but nothing is sent to the analyzer until a
// later "WriteLogConfig".
void TfraArchiveHdr::gridArchiveHdrDragDrop(int column, int row, int tag)
{
    try {
        if (!gridArchiveHdrDragOver(column, row, tag))
            return;
        DatabasePoint *point = DataBase::Instance()->PointAt(tag);
        if (!point)
            return;
        const QString description = QString::fromStdString(point->GetDescription());
        // Both states are taken before the grid changes, since the steps below add rows and check
        // boxes that would alter the answers.
        const bool empty = EmptyLog();
        const bool onRow = !empty && IsPointRow(row);

        QString enableText, frequencyText;
        // The first point of an empty log switches the log on and starts it with a frequency of 1.
        if (empty) {
            chkEnable->setChecked(true);
            edtFrequency->setText(QStringLiteral("1"));
            enableText = QStringLiteral("Y");
            frequencyText = QStringLiteral("1");
        }
        // The id must be fetched before the flag is set and before a row is added, because
        // RenewedId looks at both the flag and the grid.
        const int id = RenewedId();
        logIdRenewed_ = true;
        WriteIdToRows(id);

        // The row count before appending limits the frequency update to the rows that already
        // existed.
        const int before = gridArchiveHdr->RowCount();
        int target = row;
        if (empty) {
            target = 1;
        } else if (!onRow) {
            gridArchiveHdr->AddRow();
            target = gridArchiveHdr->RowCount() - 1;
        }
        for (int r = 1; r < before; ++r)
            if (IsPointRow(r))
                gridArchiveHdr->SetCells(colFrequency, r, edtFrequency->text());

        if (onRow) {
            // The dropped point takes the row's place; the other points stay.
            gridArchiveHdr->SetCells(colPointName, target, description);
        } else {
            gridArchiveHdr->SetCells(colSeq, target, QString::number(target));
            gridArchiveHdr->SetCells(colPointName, target, description);
            gridArchiveHdr->AddCheckBox(colEnable, target, true);
            gridArchiveHdr->SetCells(colEnable, target, enableText);
            gridArchiveHdr->SetCells(colFrequency, target, frequencyText);
            gridArchiveHdr->SetCells(colLogID, target, QString::number(id));
        }

        LogConfigEntry &entry = Entry();
        entry.LogNumber = static_cast<uint8_t>(logIndex_);
        entry.Enable = 1;
        const QString rate = edtFrequency->text().trimmed();
        bool ok = true;
        // A blank box counts as 1000. A text that is no number, or one outside 0 to 65535 such as
        // 70000, leaves the entry's Frequency as it was.
        const int frequency = rate.isEmpty() ? 1000 : rate.toInt(&ok);
        if (ok && frequency >= 0 && frequency <= 0xFFFF)
            entry.Frequency = static_cast<uint16_t>(frequency);
        entry.LogIDCode = static_cast<uint8_t>(id);
        // The count includes slot 0, so a third point in row 3 makes it 4. Replacing a point
        // leaves the count alone.
        if (!onRow)
            entry.ParametersInLog = static_cast<uint8_t>(target + 1);
        entry.Rosetta[static_cast<size_t>(target)] = point->GetId();
        emit changed();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Makes the clicked row current, because mnuDeleteCurrItemClick removes the current row. The model
// has no title row, hence row - 1.
void TfraArchiveHdr::gridArchiveHdrRightClickCell(int column, int row)
{
    const bool pointRow = IsPointRow(row);
    if (pointRow)
        gridArchiveHdr->setCurrentIndex(gridArchiveHdr->model()->index(row - 1, column));
    // The action's visibility also tells eventFilter whether to open the menu at all.
    mnuDeleteCurrItem->setVisible(pointRow && !gridArchiveHdr->Cells(colPointName, row).isEmpty());
}

void TfraArchiveHdr::RemoveRow(int row)
{
    // The last point's row is not removed but replaced by a fresh blank one, so the log reads as
    // empty and row 1 still exists for the next drop.
    if (gridArchiveHdr->RowCount() <= 2) {
        gridArchiveHdr->SetRowCount(1);
        gridArchiveHdr->SetRowCount(2);
    } else {
        gridArchiveHdr->RemoveRows(row, 1);
    }
    Renumber();
}

// Asks, then removes the current row's point from entry and grid. It serves both the menu entry
// and the Delete key.
void TfraArchiveHdr::mnuDeleteCurrItemClick()
{
    try {
        LogConfigEntry &entry = Entry();
        // A count of 1 or less means there is no point beyond slot 0, so there is nothing to
        // remove.
        if (entry.ParametersInLog <= 1)
            return;
        const int row = gridArchiveHdr->currentIndex().isValid() ? gridArchiveHdr->currentIndex().row() + 1 : -1;
        if (IsPointRow(row)) {
            const QString text = QStringLiteral("Are you sure you want to remove \"") +
                                 gridArchiveHdr->Cells(colPointName, row) + QStringLiteral("\"?");
            if (platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Confirmation, platform::mbYesNo) ==
                platform::mrYes) {
                entry.LogNumber = static_cast<uint8_t>(logIndex_);
                const int last = std::min<int>(entry.ParametersInLog, LogConfigEntry::kWords) - 1;
                // Closes the gap so that slots keep matching rows. With points A, B, C in slots 1
                // to 3 and row 1 removed, last is 3: the slots become B, C, 0 and the count drops
                // from 4 to 3.
                for (int k = row; k < last; ++k)
                    entry.Rosetta[static_cast<size_t>(k)] = entry.Rosetta[static_cast<size_t>(k + 1)];
                if (row <= last)
                    entry.Rosetta[static_cast<size_t>(last)] = 0;
                entry.ParametersInLog = static_cast<uint8_t>(last);
                RemoveRow(row);
            }
        }
        if (!logIdRenewed_) {
            const int id = UniqueLogID::Instance()->NextFree(entry.LogIDCode);
            WriteIdToRows(id);
            entry.LogIDCode = static_cast<uint8_t>(id);
        }
        logIdRenewed_ = true;
        emit changed();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Item numbers are row positions, so they must be rewritten after a row is removed or moved.
void TfraArchiveHdr::Renumber()
{
    for (int r = 1; r < gridArchiveHdr->RowCount(); ++r)
        if (IsPointRow(r))
            gridArchiveHdr->SetCells(colSeq, r, QString::number(r));
}

void TfraArchiveHdr::gridArchiveHdrRowMoved(int from, int to)
{
    // The entry follows the grid, so that a later removal by row takes the point the user
    // sees there; a new point order is a new record layout, so the log gets a new id.
    LogConfigEntry &entry = Entry();
    const int last = std::min<int>(entry.ParametersInLog, LogConfigEntry::kWords) - 1;
    // Moves that touch slot 0 or a slot beyond the used ones are ignored, which also keeps the
    // shifts below inside the array.
    if (from < 1 || to < 1 || from > last || to > last || from == to)
        return;
    // The moved id is saved first, since the shift overwrites its slot. With A, B, C, moving row 1
    // to 3 gives B, C, A, and moving row 3 to 1 gives C, A, B.
    const uint16_t moved = entry.Rosetta[static_cast<size_t>(from)];
    if (from < to)
        for (int k = from; k < to; ++k)
            entry.Rosetta[static_cast<size_t>(k)] = entry.Rosetta[static_cast<size_t>(k + 1)];
    else
        for (int k = from; k > to; --k)
            entry.Rosetta[static_cast<size_t>(k)] = entry.Rosetta[static_cast<size_t>(k - 1)];
    entry.Rosetta[static_cast<size_t>(to)] = moved;
    entry.LogNumber = static_cast<uint8_t>(logIndex_);
    // The grid has already moved its row, but row 1 can still be read for the id because the point
    // rows share one.
    const int id = RenewedId();
    logIdRenewed_ = true;
    WriteIdToRows(id);
    entry.LogIDCode = static_cast<uint8_t>(id);
    Renumber();
    emit changed();
}

// Copies the box's state to the point rows and the entry. While loading, the rows are still blank,
// so just the entry is written.
void TfraArchiveHdr::chkEnableClick()
{
    const bool on = chkEnable->isChecked();
    for (int r = 1; r < gridArchiveHdr->RowCount(); ++r)
        if (IsPointRow(r))
            gridArchiveHdr->SetCells(colEnable, r, on ? QStringLiteral("Y") : QStringLiteral("N"));
    Entry().Enable = on ? 1 : 0;
    if (!loading_)
        emit changed();
}

// Runs on Enter in the rate box. Unlike drops and removals, which wait for the form to close, an
// accepted value is sent to the analyzer at once.
void TfraArchiveHdr::edtFrequencyKeyDown()
{
    try {
        const QString text = edtFrequency->text().trimmed();
        if (edtFrequency->DoNumberEdits())
            return;
        const int value = platform::StrToInt(text);
        // In hour mode 24 and -1 are both refused here. For the other logs -1 passes on to the
        // message below, and 0 is accepted.
        if ((rangeCheck_ && (value < 0 || value > 23)) || value > 0xFFFF) {
            // The field holds 16 bits: a larger rate is refused rather than cut.
            Warn(QStringLiteral("The value is out of range."));
            return;
        }
        if (value < 0) {
            Warn(QStringLiteral("The value should be positive."));
            return;
        }
        for (int r = 1; r < gridArchiveHdr->RowCount(); ++r)
            if (IsPointRow(r))
                gridArchiveHdr->SetCells(colFrequency, r, text);
        // The checks above have left a value from 0 to 65535, so the cast loses nothing. The entry
        // is set before the command runs, so that the new value is in the configuration being
        // written.
        Entry().Frequency = static_cast<uint16_t>(value);
        Run("WriteLogConfig");
        emit changed();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

bool TfraArchiveHdr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFrequency && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Consuming the key matters: passed on, Enter could reach the dialog and click its
        // auto-default button, btnRead, which would read the configuration anew over the user's
        // edits.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtFrequencyKeyDown();
            return true;
        }
    }
    if (watched == gridArchiveHdr && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The grid never deletes a row itself; the removal asks first.
        mnuDeleteCurrItemClick();
        return true;
    }
    if (watched == gridArchiveHdr->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = gridArchiveHdr->indexAt(menuEvent->pos());
        // Grid rows count the title row, model rows do not, hence + 1. A right click beside the
        // rows opens no menu, but the event is still consumed.
        if (index.isValid()) {
            gridArchiveHdrRightClickCell(index.column(), index.row() + 1);
            if (mnuDeleteCurrItem->isVisible())
                popArchiveHdr->popup(menuEvent->globalPos());
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// --- TLogFrm ----------------------------------------------------------------------------

TLogFrm::TLogFrm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LogFrm"));
    setWindowTitle(QStringLiteral("Log Configuration"));
    setAccessibleName(QStringLiteral("Log Configuration"));
    setModal(true);

    OrgPointsTreeView = new LogPointTree(this);
    OrgPointsTreeView->setObjectName(QStringLiteral("OrgPointsTreeView"));
    OrgPointsTreeView->setAccessibleName(QStringLiteral("Avaiable Points"));
    OrgPointsTreeView->setHeaderHidden(true);
    OrgPointsTreeView->setDragEnabled(true);
    OrgPointsTreeView->setDragDropMode(QAbstractItemView::DragOnly);
    OrgPointsTreeView->viewport()->installEventFilter(this);
    auto *treeLabel = new QLabel(QStringLiteral("Avaiable Points:"), this);
    treeLabel->setBuddy(OrgPointsTreeView);

    pcArchives = new QTabWidget(this);
    pcArchives->setObjectName(QStringLiteral("pcArchives"));
    pcArchives->setAccessibleName(QStringLiteral("Log Configuration"));
    pcArchives->setTabPosition(QTabWidget::South);
    auto *configLabel = new QLabel(QStringLiteral("Log Configuration:"), this);
    configLabel->setBuddy(pcArchives);
    for (int i = 0; i < 5; ++i) {
        auto *frame = new TfraArchiveHdr(pcArchives, i);
        Frames[static_cast<size_t>(i)] = frame;
        pcArchives->addTab(frame, QString::fromLatin1(kTabCaptions[i]));
        // The rate is shown in the box under the grid, so the column is hidden; its cells are
        // still kept up to date.
        frame->gridArchiveHdr->setColumnHidden(frame->colFrequency, true);
        // The frame already filters this viewport. Qt calls the filter installed last first, so
        // the form sees drag events before the frame does.
        frame->gridArchiveHdr->viewport()->installEventFilter(this);
        connect(frame, &TfraArchiveHdr::changed, this, [this] { UpdateCounters(); });
    }
    // Log 2 is taken at an hour of the day. Logs 0 and 1 follow the analysis runs and the full
    // hour, so they have no rate to set.
    Frames[2]->SetHourMode();
    Frames[0]->HideRate();
    Frames[1]->HideRate();
    pcArchives->setCurrentIndex(0);

    btnRead = new QPushButton(QStringLiteral("Read Config. from Analyzer"), this);
    btnRead->setObjectName(QStringLiteral("btnRead"));
    btnRead->setAccessibleName(btnRead->text());
    connect(btnRead, &QPushButton::clicked, this, [this] { btnReadClick(); });

    const char *const recordNames[5] = {"labOnRun", "labHour", "labDaily", "labPeriodic1", "labPeriodic2"};
    const char *const dayNames[5] = {"labDayOnRun", "labDayHourly", "labDayDaily", "labDayPeriodic1", "labDayPeriodic2"};
    auto *counters = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        const QString log = QString::fromLatin1(kTabCaptions[i]).trimmed();
        auto *caption = new QLabel(log, this);
        auto *records = new QLabel(QStringLiteral("Records:"), this);
        auto *days = new QLabel(QStringLiteral("Days:"), this);
        RecordLabels[static_cast<size_t>(i)] = new QLabel(QStringLiteral("000000"), this);
        DayLabels[static_cast<size_t>(i)] = new QLabel(QStringLiteral("000000"), this);
        RecordLabels[static_cast<size_t>(i)]->setObjectName(QString::fromLatin1(recordNames[i]));
        DayLabels[static_cast<size_t>(i)]->setObjectName(QString::fromLatin1(dayNames[i]));
        RecordLabels[static_cast<size_t>(i)]->setAccessibleName(log + QStringLiteral(" Records"));
        DayLabels[static_cast<size_t>(i)]->setAccessibleName(log + QStringLiteral(" Days"));
        records->setBuddy(RecordLabels[static_cast<size_t>(i)]);
        days->setBuddy(DayLabels[static_cast<size_t>(i)]);
        counters->addWidget(caption, 0, i * 2, 1, 2);
        counters->addWidget(records, 1, i * 2);
        counters->addWidget(RecordLabels[static_cast<size_t>(i)], 1, i * 2 + 1);
        counters->addWidget(days, 2, i * 2);
        counters->addWidget(DayLabels[static_cast<size_t>(i)], 2, i * 2 + 1);
    }

    auto *left = new QVBoxLayout;
    left->addWidget(treeLabel);
    left->addWidget(OrgPointsTreeView, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(configLabel);
    right->addWidget(pcArchives, 1);
    right->addLayout(counters);
    right->addWidget(btnRead, 0, Qt::AlignRight);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    // Wide enough for the five log tabs and the names of the logged points.
    resize(900, 520);
}

// The frames ask this allocator for new ids, so it is released only when the form goes.
TLogFrm::~TLogFrm()
{
    UniqueLogID::Release();
}

void TLogFrm::EnableEditing(bool enabled)
{
    OrgPointsTreeView->setEnabled(enabled);
    pcArchives->setEnabled(enabled);
    btnRead->setEnabled(enabled);
}

void TLogFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per showing: the form also becomes active again whenever one of its own
    // message boxes closes, and re-reading then would drop edits in progress.
    if (!event->spontaneous())
        FormActivate();
}

// Accepting, rejecting and closing the window all pass through here, so the configuration is
// written once whichever way the user leaves.
void TLogFrm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TLogFrm::FormActivate()
{
    // The form can be shown again after an earlier showing was left unwritten, so the flag starts
    // afresh.
    leaveUnwritten_ = false;
    try {
        OrgPointsTreeView->clear();
        PointTreeAdapter(OrgPointsTreeView, "LogUsePoint.xml", QStringLiteral("Avaiable Points")).Build();
        // The check below works on the database's copy, so the analyzer's configuration has to be
        // read before it.
        Run("ReadLogConfig");
        DataBase &db = *DataBase::Instance();
        if (!IsLogConfigValid(db)) {
            const QString text = QStringLiteral("Invalid Log Configuration was found. Do you want to fix it automatically?\n") +
                                 QStringLiteral("If YES, some historic Log data may be lost.\n") +
                                 QStringLiteral("If NO, please call Brenholt for assistance.");
            if (platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbYesNo) != platform::mrYes) {
                // The user keeps the analyzer's configuration as it is: closing the form
                // must not fix it after all.
                leaveUnwritten_ = true;
                EnableEditing(false);
                return;
            }
            ResetLogIds(db);
            if (!FixInUnit())
                return;
        }
        // An earlier showing may have left the controls disabled.
        EnableEditing(true);
        for (TfraArchiveHdr *frame : Frames)
            frame->LoadFromDatabase();
        // Loading a frame emits no changed signal, so the counters are refreshed here, once all
        // five logs are in place.
        UpdateCounters();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

bool TLogFrm::FixInUnit()
{
    // The records first, and the flash only once the analyzer took all of them: a flash
    // after a refused record would keep a half-fixed configuration.
    CommandResult result = MyActiveObjectEngine::Instance().RunForCaller("WriteLogConfig");
    // The second result replaces the first, so the reason shown below belongs to the command that
    // failed.
    if (result.Succeeded())
        result = MyActiveObjectEngine::Instance().RunForCaller("WriteConfig");
    if (result.Succeeded())
        return true;
    // The form stays as after a No: nothing to edit, and closing writes nothing over what
    // the analyzer holds now.
    leaveUnwritten_ = true;
    EnableEditing(false);
    const QString reason = QString::fromStdString(result.reason).trimmed();
    platform::Dialogs().MessageDlg(QStringLiteral("The log configuration was not fixed.\n%1").arg(reason),
                                   platform::MsgDlgType::Error, platform::mbOK);
    return false;
}

void TLogFrm::FormClose()
{
    if (leaveUnwritten_)
        return;  // nothing was edited: the configuration stays as the user chose or the failed fix left it
    try {
        DataBase &db = *DataBase::Instance();
        // Duplicate ids are renumbered without asking here. ResetLogIds gives every log a new id,
        // not just the clashing ones.
        if (!IsLogConfigValid(db))
            ResetLogIds(db);
        Run("WriteLogConfig");
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// Discards edits not yet sent: the read replaces the database's entries and each frame is rebuilt
// from them. Ids are not checked here; FormClose does that before writing.
void TLogFrm::btnReadClick()
{
    try {
        Run("ReadLogConfig");
        for (TfraArchiveHdr *frame : Frames)
            frame->LoadFromDatabase();
        UpdateCounters();
    } catch (const std::exception &e) {
        ReportError(e);
    }
}

// ComputeLogCapacity stores its results in the database, and the labels are filled from there. Its
// return value, the sum of all records, is not needed.
void TLogFrm::UpdateCounters()
{
    DataBase &db = *DataBase::Instance();
    ComputeLogCapacity(db);
    for (size_t i = 0; i < 5; ++i) {
        RecordLabels[i]->setText(QString::number(db.LogCapacityCounts()[i]));
        DayLabels[i]->setText(QString::fromStdString(db.LogCapacityDays()[i]));
    }
}

// Works out which point is being dragged. It climbs from the current node to the nearest one
// marked -1, and without such a node there is nothing to set. A node with children gives tag -1,
// which gridArchiveHdrDragOver refuses; a leaf gives the number that DataBase::PointAt takes.
void TLogFrm::OrgPointsTreeViewStartDrag()
{
    QTreeWidgetItem *selected = OrgPointsTreeView->currentItem();
    QTreeWidgetItem *folder = selected;
    while (folder && folder->data(0, PointTreeAdapter::DataRole).toInt() != -1)
        folder = folder->parent();
    if (!selected || !folder)
        return;
    treeTag_ = selected->childCount() > 0 ? -1 : selected->data(0, PointTreeAdapter::DataRole).toInt();
}

bool TLogFrm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == OrgPointsTreeView->viewport() && type == QEvent::MouseButtonPress) {
        // A right-button press selects the node under the cursor as well.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            if (QTreeWidgetItem *item = OrgPointsTreeView->itemAt(mouse->position().toPoint()))
                OrgPointsTreeView->setCurrentItem(item);
        return QDialog::eventFilter(watched, event);
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    // Drag enter and drag move events derive from QDropEvent in Qt, so one cast serves all three
    // types.
    auto *drop = static_cast<QDropEvent *>(event);
    for (TfraArchiveHdr *frame : Frames) {
        if (watched != frame->gridArchiveHdr->viewport())
            continue;
        // Drags without the marker format are refused. Returning true keeps the grid from handling
        // them itself.
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(kPointDragFormat))) {
            drop->ignore();
            return true;
        }
        // The tag is set once as the drag enters a grid; the moves and the drop that follow reuse
        // it.
        if (type == QEvent::DragEnter)
            OrgPointsTreeViewStartDrag();
        const QModelIndex index = frame->gridArchiveHdr->indexAt(drop->position().toPoint());
        // A position outside the cells gives -1, which gridArchiveHdrDragOver treats as a request
        // to append.
        const int row = index.isValid() ? index.row() + 1 : -1;
        const int column = index.isValid() ? index.column() : -1;
        if (!frame->gridArchiveHdrDragOver(column, row, treeTag_)) {
            drop->ignore();
            return true;
        }
        if (type == QEvent::Drop)
            frame->gridArchiveHdrDragDrop(column, row, treeTag_);
        drop->acceptProposedAction();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The same form serves repeated showings, so state left from the last one is reset in
// FormActivate, not in the constructor.
TLogFrm *LogFrm()
{
    return g_logFrm.Get();
}

void FreeLogFrm()
{
    g_logFrm.Destroy();
}
