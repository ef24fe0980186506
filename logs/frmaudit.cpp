/*
 * Builds the event log page and fills its grid from the event memory held by the database. The
 * read button clears the display and runs the ReadAudit command, while RefreshFromDatabase parses
 * the stored image, writes one row per record and draws the memory usage bar. Because parsing
 * pumps messages, refreshing_ keeps a second refresh, a read or a file load from starting in the
 * middle. The rest handles the column filters and the context menu, which loads, saves, exports
 * and copies the grid's contents.
 */
#include "logs/frmaudit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "commands/activeobjectengine.h"
#include "commands/framecomm.h"
#include "database/database.h"
#include "logs/auditparser.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "shell/advcolumngrid.h"
#include "shell/gridfilter.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"

namespace {

// Size in pixels of both the label and the pixmap behind it, so the bar is shown unscaled.
constexpr int kGraphWidth = 237;
constexpr int kGraphHeight = 15;
const char *const kFilterCaption = "Set Filter (<,>,=,*,&,^)";

QLabel *BoldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The label's font can't be changed in place, so a copy is made bold and set back.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QToolButton *ToolButton(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    // A button without a caption takes its hint as accessible name, so it is never announced
    // without one when a hint is given.
    button->setAccessibleName(caption.isEmpty() ? hint : caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// "3.7659" -> "3.77", "45.678" -> "45.70": three significant digits, two decimals.
QString PercentText(float percent)
{
    // The text is read back into a number because the 'g' format may use an exponent for small
    // values. 0.012345 becomes 0.0123 here and then "0.01%".
    const double rounded = QString::number(static_cast<double>(percent), 'g', 3).toDouble();
    return QString::number(rounded, 'f', 2) + QLatin1Char('%');
}

void ToDataFolder()
{
    SecurityChk::Instance()->ChangeToDataFolder();
}

} // namespace

// frameComm_ is null when the owner is not a FrameComm, so it has to be tested before use, as the
// progress hook does.
TfrmAudit::TfrmAudit(QWidget *owner) : QFrame(owner), frameComm_(dynamic_cast<FrameComm *>(owner))
{
    setObjectName(QStringLiteral("frmAudit"));
    setAccessibleName(QStringLiteral("Event Log"));

    auto *top = new QHBoxLayout;
    top->addWidget(BoldLabel(QStringLiteral("Event Log Records:"), this));
    btnReadAudit = ToolButton(QStringLiteral("btnReadAudit"), QStringLiteral("Read from Analyzer"),
                              QStringLiteral("Reading Events from Analyzer"), this);
    btnAutoSizeCols = ToolButton(QStringLiteral("btnAutoSizeCols"), QStringLiteral("Auto-Size"),
                                 QStringLiteral("Auto-Size Columns"), this);
    top->addWidget(btnReadAudit);
    top->addWidget(btnAutoSizeCols);
    top->addStretch();

    gridAudit = new KAdvColumnGrid(this);
    gridAudit->setObjectName(QStringLiteral("gridAudit"));
    gridAudit->setAccessibleName(QStringLiteral("Event Log Records"));
    struct ColumnSpec {
        const char *name, *header;
        int width;
    };
    // The order matters: RefreshFromDatabase and the filter handler reach Event, Description 1 and
    // Description 2 as colTS_ + 1 to colTS_ + 3. A column inserted among them would shift the
    // texts and the remembered filters.
    const ColumnSpec specs[] = {{"colSeq", "Seq", 45},           {"colTS", "Timestamp", 150},
                                {"colEvent", "Event", 200},      {"colAlarm", "Description 1", 200},
                                {"colState", "Description 2", 150}, {"colComment", "Comment", 150}};
    for (const ColumnSpec &spec : specs) {
        const int c = gridAudit->AddColumn(QString::fromLatin1(spec.name), QString::fromLatin1(spec.header), spec.width);
        TGridColumn &column = gridAudit->Column(c);
        // The first five columns show decoded log data and get no editor. Comment keeps the grid's
        // default settings.
        if (c < 5) {
            column.Alignment = Qt::AlignCenter;
            column.Editor = TEditorType::edNone;
            // The "*" is only a starting condition. The condition for a custom or date choice is
            // worked out in gridAuditFilterSelect when the item is picked.
            column.FilterItems = {{QStringLiteral("[All]"), QStringLiteral("*")},
                                  {QStringLiteral("[Custom]"), QStringLiteral("*")}};
        }
    }
    colSeq_ = gridAudit->ColumnByName(QStringLiteral("colSeq"));
    colTS_ = gridAudit->ColumnByName(QStringLiteral("colTS"));
    // What the cells hold, so that the spreadsheet export types them.
    gridAudit->Column(colSeq_).Key = TKeyKind::Number;
    gridAudit->Column(colTS_).Key = TKeyKind::DateTime;
    // These names are handed as they are to DateChoiceCondition, so a changed text here must be
    // matched there.
    for (const char *item : {"Today", "Yesterday", "This Month", "Last Month"})
        gridAudit->Column(colTS_).FilterItems.push_back({QString::fromLatin1(item), QStringLiteral("*")});
    // Row 0 is left to the headers, and row 1 is the empty row that the first record will fill.
    gridAudit->SetRowCount(2);
    gridAudit->verticalHeader()->setDefaultSectionSize(21);
    gridAudit->SetFilterActive(true);
    gridAudit->SetColumnSizeKey(QStringLiteral("BRH530Audit"), QStringLiteral("ArchReader"));
    gridAudit->LoadColumnSizes();
    // The condition is passed on by reference, so what the handler writes into it reaches the
    // grid.
    gridAudit->OnFilterSelect = [this](KAdvColumnGrid *grid, int column, int itemIndex, const QString &name,
                                       QString &condition) {
        gridAuditFilterSelect(grid, column, itemIndex, name, condition);
    };

    popAuditGrid = new QMenu(this);
    popAuditGrid->setObjectName(QStringLiteral("popAuditGrid"));
    // Creates one menu action and ties it to a member function without arguments. With the page as
    // context object, the connection ends when the page is destroyed.
    const auto entry = [this](const char *name, const char *caption, void (TfrmAudit::*handler)()) {
        QAction *action = popAuditGrid->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    mnuLoadFile = entry("mnuLoadFile", "Load from File", &TfrmAudit::mnuLoadFileClick);
    mnuSaveFile = entry("mnuSaveFile", "Save to File", &TfrmAudit::mnuSaveFileClick);
    SaveasCSV = entry("SaveasCSV", "Save as CSV", &TfrmAudit::SaveasCSVClick);
    mnuSaveasXLS = entry("mnuSaveasXLS", "Save as XLS", &TfrmAudit::mnuSaveasXLSClick);
    CopySelectiontoClipboard1 = entry("CopySelectiontoClipboard1", "Copy Selection to Clipboard",
                                      &TfrmAudit::CopySelectiontoClipboard1Click);
    mnuCopyImagetoClipboard = entry("mnuCopyImagetoClipboard", "Copy Image to Clipboard",
                                    &TfrmAudit::mnuCopyImagetoClipboardClick);
    gridAudit->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in coordinates of its viewport, not of the widget
    // itself, so the viewport has to do the mapping. Otherwise the menu would be off by the size
    // of the headers.
    connect(gridAudit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popAuditGrid->popup(gridAudit->viewport()->mapToGlobal(at)); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BoldLabel(QStringLiteral("Event Log Memory Usage:"), this));
    auto *graphPanel = new QFrame(this);
    graphPanel->setObjectName(QStringLiteral("pnlGraph"));
    graphPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *graphLayout = new QHBoxLayout(graphPanel);
    graphLayout->setContentsMargins(1, 1, 1, 1);
    imGraph = new QLabel(graphPanel);
    imGraph->setObjectName(QStringLiteral("imGraph"));
    imGraph->setAccessibleName(QStringLiteral("Event Log Memory Usage"));
    imGraph->setFixedSize(kGraphWidth, kGraphHeight);
    graphLayout->addWidget(imGraph);
    bottom->addWidget(graphPanel);
    labPercent = new QLabel(QStringLiteral("0.00%"), this);
    labPercent->setObjectName(QStringLiteral("labPercent"));
    labPercent->setAccessibleName(QStringLiteral("Event Log Memory Usage Percent"));
    bottom->addWidget(labPercent);
    bottom->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gridAudit, 1);
    layout->addLayout(bottom);

    // The label keeps its own shared copy of the pixmap. Later painting on graph_ detaches from
    // that copy, so each change must end with another setPixmap.
    graph_ = QPixmap(kGraphWidth, kGraphHeight);
    graph_.fill(palette().color(QPalette::Button));
    imGraph->setPixmap(graph_);

    connect(btnReadAudit, &QToolButton::clicked, this, [this] { btnBackClick(); });
    connect(btnAutoSizeCols, &QToolButton::clicked, this, [this] { btnAutoSizeColsClick(); });
}

TfrmAudit::~TfrmAudit() = default;

bool TfrmAudit::ExecDateRange(TfrmDateRangeDlg &dialog)
{
    return dialog.exec() == platform::mrOk;
}

// Empties the bar only. The percent text is left as it is, and btnBackClick clears it separately.
void TfrmAudit::ClearUsage()
{
    graph_.fill(palette().color(QPalette::Button));
    imGraph->setPixmap(graph_);
}

// Needs a length above zero, as both the scale and the percentage divide by it. With 1000 used of
// 4000 bytes the width is 1000 * 237 / 4000 = 59.25, so the bar ends at 59 and the label reads
// "25.00%".
void TfrmAudit::DrawUsage(int64_t used, uint32_t length)
{
    const float scale = static_cast<float>(graph_.width()) / static_cast<float>(length);
    graph_.fill(palette().color(QPalette::Button));
    {
        // The inner scope ends the painter, and with it the drawing, before graph_ is given to the
        // label.
        QPainter painter(&graph_);
        painter.setClipRect(graph_.rect());
        const float width = static_cast<float>(used) * scale;
        // The limit is tested on the float value, before the conversion, so an overlong bar is cut
        // to the pixmap's width and never converted from a number too large for an int.
        const int right = width >= static_cast<float>(graph_.width()) ? graph_.width() : static_cast<int>(width);
        // Without this test the two-pixel pen would leave a visible strip at the left edge even
        // for a bar of no width.
        if (right > 0) {
            painter.setPen(QPen(QColor(255, 255, 0), 2));
            painter.setBrush(QColor(0, 255, 0));
            painter.drawRect(QRect(QPoint(0, 0), QPoint(right, graph_.height())));
        }
    }
    float percent = static_cast<float>(used) / static_cast<float>(length) * 100.0f;
    // More than 100 is possible, because an escape pair counts 2 although it adds only one byte to
    // the image. An image of one record with one pair has 11 bytes but counts as 12, about 109
    // percent.
    if (percent > 100.0f)
        percent = 100.0f;
    labPercent->setText(PercentText(percent));
    imGraph->setPixmap(graph_);
}

// Clears the old list first, so that no stale records or usage figure stand on the page while the
// command runs. It does not fill the grid itself; that is the work of RefreshFromDatabase.
void TfrmAudit::btnBackClick()
{
    if (refreshing_)
        return;
    try {
        gridAudit->setUpdatesEnabled(false);
        gridAudit->SetRowCount(1);
        ClearUsage();
        labPercent->setText(QString());
        gridAudit->setUpdatesEnabled(true);

        // The button stays disabled until RunCommand returns or throws. The handler below enables
        // it again as well, since an exception skips the line after the call.
        btnReadAudit->setEnabled(false);
        MyActiveObjectEngine::Instance().RunCommand("ReadAudit");
        btnReadAudit->setEnabled(true);
    } catch (const std::exception &e) {
        btnReadAudit->setEnabled(true);
        platform::Dialogs().MessageDlg(QString::fromLocal8Bit(e.what()), platform::MsgDlgType::Error, platform::mbOK);
    }
}

// Reads the image from the database, parses it and rebuilds the grid. A call that arrives while
// another is still running, which the message pumping makes possible, returns at once.
void TfrmAudit::RefreshFromDatabase()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    // Resets refreshing_ on every way out, exceptions included. If the flag stayed set, reading,
    // refreshing and loading would all be refused from then on.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{refreshing_};
    const std::vector<uint8_t> &image = DataBase::Instance()->EventMemory();
    // The buffer holds exactly the bytes read; the length never reaches past it.
    const uint32_t length = static_cast<uint32_t>(image.size());

    gridAudit->setUpdatesEnabled(false);
    gridAudit->SetRowCount(2);
    // Setting the row count does not replace blanking the cells: row 1 may still hold the first
    // record of the previous list, and it would show if the new log is empty.
    for (int c = 0; c < gridAudit->ColCount(); ++c)
        gridAudit->SetCells(c, 1, QString());

    TAuditParser::Hooks hooks;
    // Paints and timers go on while the records are parsed; the user's clicks and keys wait
    // until the list is complete, so no action of the page runs in the middle of it.
    hooks.pumpMessages = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    hooks.progressMax = [this](int32_t max) {
        if (frameComm_)
            frameComm_->SetProgressMax(max);
    };
    // Sent to the top-level window once per eleven bytes parsed, while the maximum set above is a
    // tenth of the length.
    hooks.progressStep = [this] { platform::Perform(window(), platform::KM_COMMPROGRESS, 1, 1); };
    TAuditParser parser(std::move(hooks));
    parser.Parse(image.data(), length);

    // The records belong to the parser, so it must live until the grid is filled. The cells
    // receive copies of the texts.
    const auto &records = parser.Records();
    for (size_t i = 0; i < records.size(); ++i) {
        // The row being written already exists, because each pass adds one below it. Three records
        // therefore end with five rows: headers, three events and one blank row.
        const int row = static_cast<int>(i) + 1;
        const AAUDITPOINTRECORD &r = *records[i];
        gridAudit->SetCells(colSeq_, row, QString::number(row));
        gridAudit->SetCells(colTS_, row, platform::DateTimeToStr(r.Time));
        gridAudit->SetCells(colTS_ + 1, row, QString::fromStdString(r.Event));
        gridAudit->SetCells(colTS_ + 2, row, QString::fromStdString(r.Description1));
        gridAudit->SetCells(colTS_ + 3, row, QString::fromStdString(r.Description2));
        gridAudit->SetRowCount(gridAudit->RowCount() + 1);
    }
    gridAudit->setUpdatesEnabled(true);

    // An empty image would make DrawUsage divide by zero. In that case the bar and the percent
    // text stay as they were.
    if (length != 0)
        DrawUsage(parser.UsedBytes(), length);
}

// Works out the condition for a filter item picked in a column's list. Returning without writing
// to condition leaves the value the grid passed in.
void TfrmAudit::gridAuditFilterSelect(KAdvColumnGrid *, int column, int, const QString &name, QString &condition)
{
    try {
        if (column == colTS_) {
            if (name == QLatin1String("[All]"))
                return;
            // Handed on as a callback, so the dialog opens only if the choice needs a range from
            // the user. An empty result means that the dialog was cancelled.
            const auto askRange = [this]() -> std::optional<std::pair<QDate, QDate>> {
                TfrmDateRangeDlg dialog(QApplication::activeWindow());
                if (!ExecDateRange(dialog))
                    return std::nullopt;
                return std::make_pair(dialog.DateTime1->date(), dialog.DateTime2->date());
            };
            // Without a result the condition stays unchanged. The current date comes from the
            // platform clock, which "Today" and the other relative choices are measured against.
            if (const auto dates = gridfilter::DateChoiceCondition(name, platform::CurrentClock().Now().date(), askRange))
                condition = *dates;
            return;
        }

        // Each text column remembers its own custom filter: Seq uses slot 0, and Event,
        // Description 1 and Description 2 use slots 1 to 3. Comment gets no slot and is left
        // alone.
        int slot = -1;
        if (column == colSeq_)
            slot = 0;
        else if (column > colTS_ && column <= colTS_ + 3)
            slot = column - colTS_;
        if (slot < 0 || name != QLatin1String("[Custom]"))
            return;
        // A reference, so the assignment at the end is still there at the next pick. If ">5" is
        // remembered, cancelling applies ">5" again, while confirming an empty answer resets it to
        // "*".
        QString &remembered = customFilters_[static_cast<size_t>(slot)];
        condition = remembered.isEmpty() ? QStringLiteral("*") : remembered;
        QString answer = condition;
        if (platform::Dialogs().InputQuery(QString::fromLatin1(kFilterCaption), name, answer))
            condition = answer.isEmpty() ? QStringLiteral("*") : answer;
        remembered = condition;
    } catch (const std::exception &e) {
        platform::Dialogs().MessageDlg(QString::fromLocal8Bit(e.what()), platform::MsgDlgType::Error, platform::mbOK);
    }
}

// Replaces the grid's contents with a saved log. It is refused during a refresh, which is writing
// rows into the same grid.
void TfrmAudit::mnuLoadFileClick()
{
    if (refreshing_)
        return;
    platform::FileDialogSpec spec;
    spec.DefaultExt = QStringLiteral("tvau");
    spec.Filter = QStringLiteral("Veltranix Event Log Report (*.tvau)|*.TVAU");
    spec.Title = QStringLiteral("Open Veltranix Audit File");
    if (platform::Dialogs().OpenDialog(spec)) {
        try {
            // All columns are made visible before the load, so they are also visible if it throws
            // and the second loop is skipped.
            for (int c = 0; c < gridAudit->ColCount(); ++c)
                gridAudit->setColumnHidden(c, false);
            // A file of another table's columns is refused: the page relies on its columns.
            gridAudit->LoadFromFile(spec.FileName, gridAudit->ColCount());
            for (int c = 0; c < gridAudit->ColCount(); ++c)
                gridAudit->setColumnHidden(c, false);
        } catch (const std::exception &error) {
            // The first line as it always was; the check the file failed on the line below.
            platform::Dialogs().MessageBox(QStringLiteral("Error opening file \"%1\"\n%2")
                                               .arg(spec.FileName, QString::fromUtf8(error.what())),
                                           QCoreApplication::applicationName(),
                                           platform::MB_OK | platform::MB_ICONERROR);
        }
    }
    // Reached after a load, a failed load and a cancelled dialog alike, so the page returns to the
    // data folder whatever happened in between.
    ToDataFolder();
}

// The common part of the three save commands, which differ in extension, filter and the grid
// method called by write. The callback runs only after a file was chosen, and must report failure
// by throwing a std::exception, as that is what becomes the message.
void TfrmAudit::SaveGrid(const QString &ext, const QString &filter,
                         const std::function<void(const QString &)> &write)
{
    platform::FileDialogSpec spec;
    spec.DefaultExt = ext;
    spec.Filter = filter;
    spec.Title = QStringLiteral("Save Veltranix Audit");
    if (platform::Dialogs().SaveDialog(spec)) {
        // The grid writes a temporary file and renames it over the old one, so a failed
        // save leaves an earlier file whole and is reported.
        try {
            write(spec.FileName);
        } catch (const std::exception &e) {
            platform::Dialogs().MessageDlg(QStringLiteral("Unable to save \"") + spec.FileName +
                                               QStringLiteral("\": ") + QString::fromLocal8Bit(e.what()),
                                           platform::MsgDlgType::Error, platform::mbOK);
        }
    }
    ToDataFolder();
}

void TfrmAudit::mnuSaveFileClick()
{
    SaveGrid(QStringLiteral("tvau"), QStringLiteral("Veltranix Event Log (*.tvau)|*.TVAU"),
             [this](const QString &name) { gridAudit->SaveToFile(name); });
}

void TfrmAudit::SaveasCSVClick()
{
    SaveGrid(QStringLiteral("csv"), QStringLiteral("Microsoft Excel (*.csv)|*.CSV"),
             [this](const QString &name) { gridAudit->SaveToCSV(name); });
}

void TfrmAudit::mnuSaveasXLSClick()
{
    SaveGrid(QStringLiteral("xls"), QStringLiteral("Microsoft Excel (*.xls)|*.XLS"),
             [this](const QString &name) { gridAudit->SaveToXLS(name); });
}

void TfrmAudit::CopySelectiontoClipboard1Click()
{
    gridAudit->CopySelectionToClipboard();
}

// Takes a picture of the whole page, with the buttons and the usage bar, not of the grid alone.
void TfrmAudit::mnuCopyImagetoClipboardClick()
{
    QApplication::clipboard()->setPixmap(grab());
}

void TfrmAudit::btnAutoSizeColsClick()
{
    gridAudit->AutoSizeColumns();
}
