/*
 * Builds the page that shows one log at a time as a table, with a second tab for a chart. Reading
 * from the unit or from a file goes through engine commands and the shared log store; ShowArchive
 * then copies the last N records of the chosen log into an ArchiveRows object and hands it to the
 * grid. The titles come from the file's names or from the log configuration, as fromFile says,
 * while the number of value columns comes from the configuration in both cases. BuildForm has to
 * run before the constructor looks up columns by name. selectedLog carries the chosen log from the
 * list to the Return key of the range field.
 */
#include "logs/archiveviewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "commands/activeobjectengine.h"
#include "commands/framecomm.h"
#include "commands/linkstate.h"
#include "commands/logdb.h"
#include "controls/Klabelededit.h"
#include "controls/Kzoominfo.h"
#include "database/database.h"
#include "logs/archivechart.h"
#include "logs/logfrm.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/settings.h"
#include "shell/advcolumngrid.h"
#include "shell/gridfilter.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "shell/wait.h"

using platform::Dialogs;
using platform::Guarded;

namespace {


QToolButton *ToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    // A button without text would have no name for assistive tools, so the hint stands in.
    button->setAccessibleName(text.isEmpty() ? hint : text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QLabel *Label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The rows of the table: the last N records of one log, copied as compactly as the records
// hold them (a number per numeric cell, texts only where a cell holds one) so the table
// keeps what it shows when the store is refilled.
class ArchiveRows : public TGridRows {
public:
    // The caller must make sure that first + count does not pass the end of list.Records, as
    // nothing is checked here. Afterwards neither the list nor its records are referred to again.
    ArchiveRows(const ALOGDB2 &list, int first, int count, int logNumber, int values)
        : first_(first), values_(values), name_(TfraArchiveViewer::LogName(logNumber))
    {
        // One flat block holds the cells row by row: 100 records of 4 values give 400 cells, and
        // value 2 of row 3 is cell 3 * 4 + 2 = 14. The casts come before the product so that it is
        // worked out in size_t, not int.
        const size_t cells = static_cast<size_t>(count) * static_cast<size_t>(values);
        times_.reserve(static_cast<size_t>(count));
        kinds_.resize(cells, kEmpty);
        numbers_.resize(cells, 0.0);
        for (int i = 0; i < count; ++i) {
            const ALOGPOINTRECORD *record = list.Records[static_cast<size_t>(first + i)];
            times_.push_back(record->Time);
            for (int j = 0; j < values; ++j) {
                // A record holds the columns of the logs side by side, so value j of log 2 sits at
                // 2 * kColumnsPerLog + j.
                const size_t index = static_cast<size_t>(logNumber * ALOGPOINTRECORD::kColumnsPerLog + j);
                const size_t cell = static_cast<size_t>(i) * static_cast<size_t>(values) + static_cast<size_t>(j);
                // A cell that is neither a number nor a text keeps kEmpty from the resize above,
                // and Text and Key then answer with nothing for it.
                if (record->Values.Number(index, numbers_[cell])) {
                    kinds_[cell] = kNumber;
                } else if (!record->Values.Empty(index)) {
                    kinds_[cell] = kText;
                    texts_.emplace(cell, record->Values.Text(index));
                }
            }
        }
    }
    int Count() const override { return static_cast<int>(times_.size()); }
    QString Text(int column, int row) const override
    {
        if (row < 0 || row >= Count())
            return {};
        switch (column) {
        // The sequence number counts within the whole log, not within the rows shown: with 250
        // records and the last 100 shown, first_ is 150 and the top row reads 151.
        case 0: return QString::number(first_ + row + 1);
        case 1: return name_;
        case 2: return platform::DateTimeToStr(times_[static_cast<size_t>(row)]);
        default: break;
        }
        const std::optional<size_t> cell = Cell(column, row);
        if (!cell || kinds_[*cell] == kEmpty)
            return {};
        if (kinds_[*cell] == kNumber)
            return platform::FloatToStr(numbers_[*cell]);
        // The lookup finds its entry because the constructor stores a text for every cell it marks
        // kText; at() would throw if the two ever came apart.
        return QString::fromStdString(texts_.at(*cell));
    }
    // Gives the number that a cell stands for. False means that the cell has none: an empty cell,
    // a text that is not wholly a number, a NaN, the log name column or a row out of range.
    bool Key(int column, int row, double &key) const override
    {
        if (row < 0 || row >= Count())
            return false;
        if (column == 0) {
            key = first_ + row + 1;
            return true;
        }
        if (column == 2) {
            // The time stamp is its own key, so times compare as numbers and not by the regional
            // text that Text shows.
            key = times_[static_cast<size_t>(row)];
            return true;
        }
        const std::optional<size_t> cell = Cell(column, row);
        if (!cell || kinds_[*cell] == kEmpty)
            return false;
        if (kinds_[*cell] == kNumber) {
            // The number the cell's text reads as.
            key = numbers_[*cell];
            // NaN compares false with everything, itself included, which would upset an ordering
            // built on these keys.
            return !std::isnan(key);
        }
        // Value texts are written in the C locale: a number reads without the locale.
        std::string_view text = texts_.at(*cell);
        // from_chars skips no leading blanks and the test below wants the whole text used up, so
        // blanks at both ends go first: " 12.5 " becomes "12.5".
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        if (text.empty())
            return false;
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end test refuses a text that only starts with a number, such as "12.5 psi".
        // from_chars also reads "nan" without an error, hence the last test.
        if (error != std::errc() || end != text.data() + text.size() || std::isnan(value))
            return false;
        key = value;
        return true;
    }

private:
    enum : uint8_t { kEmpty, kNumber, kText };

    // Maps a grid column and row to an index into kinds_ and numbers_, or to nothing for the
    // columns before the first value and for those past the values of this log. The row is not
    // checked here; Text and Key do that first.
    std::optional<size_t> Cell(int column, int row) const
    {
        const int j = column - TfraArchiveViewer::kFirstValueColumn;
        if (j < 0 || j >= values_)
            return std::nullopt;
        return static_cast<size_t>(row) * static_cast<size_t>(values_) + static_cast<size_t>(j);
    }

    int first_;
    int values_;
    QString name_;
    std::vector<platform::TDateTime> times_;
    std::vector<uint8_t> kinds_;
    std::vector<double> numbers_;
    // Keyed by cell index and filled only for text cells, so a log of plain numbers costs nothing
    // here.
    std::unordered_map<size_t, std::string> texts_;
};

} // namespace

void InstallArchivePage()
{
    // Registers only how to make the page; the viewer itself is created when the factory is called
    // with its owner.
    SetPageFactory(page::Archive, [](QWidget *owner) -> QWidget * { return new TfraArchiveViewer(owner); });
}

// Packs a colour with red in the lowest byte, the order of a Windows COLORREF, which is the
// reverse of Qt's own RGB value. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. The
// alpha value is dropped.
int ColorToWin(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

TfraArchiveViewer::TfraArchiveViewer(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraArchiveViewer"));
    setAccessibleName(QStringLiteral("Archive"));
    // Null when the owner is no FrameComm. The page then counts as logged off and its status texts
    // go nowhere.
    frameComm_ = dynamic_cast<FrameComm *>(owner);
    // The questions put to the user are held in replaceable function members, so the code that
    // asks does not depend on a particular dialog.
    AskDateRange = [this]() -> std::optional<std::pair<QDate, QDate>> {
        TfrmDateRangeDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return std::make_pair(dialog.DateTime1->date(), dialog.DateTime2->date());
    };
    // The dialog is shared and so is hidden, not destroyed, and its fields are read after that. On
    // a false answer minY may already have been overwritten, when only the second text failed to
    // parse; callers must look at the result before they use either value.
    AskScale = [](double &minY, double &maxY) {
        TfrmScaleDlg *dialog = frmScaleDlg();
        const bool ok = dialog->exec() == QDialog::Accepted;
        dialog->hide();
        return ok && platform::TryStrToFloat(dialog->ledMinY->text(), minY)
               && platform::TryStrToFloat(dialog->ledMaxY->text(), maxY);
    };
    AskColor = [this](const QColor &initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        // getColor returns an invalid colour when the user cancels, which is turned into an empty
        // answer here.
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    ShowLogSetup = [] { LogFrm()->exec(); };
    BuildForm();
    // The columns exist only once BuildForm has added them, so these lookups cannot move above it.
    colTS = gridArchive->ColumnByName(QStringLiteral("colTS"));
    colSeq = gridArchive->ColumnByName(QStringLiteral("colSeq"));
    colLogID = gridArchive->ColumnByName(QStringLiteral("colLogID"));
    FillArchiveList();
}

TfraArchiveViewer::~TfraArchiveViewer() = default;

void TfraArchiveViewer::BuildForm()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cbArchive = new QComboBox(this);
    cbArchive->setObjectName(QStringLiteral("cbArchive"));
    cbArchive->setAccessibleName(QStringLiteral("Archive:"));
    cbArchive->setPlaceholderText(QStringLiteral("Select an archive to view"));
    cbArchive->setMinimumWidth(180);
    cbArchive->setEnabled(false);
    LogRecordNum = new QLineEdit(this);
    LogRecordNum->setObjectName(QStringLiteral("LogRecordNum"));
    LogRecordNum->setAccessibleName(QStringLiteral("Records Avaiable."));
    LogRecordNum->setReadOnly(true);
    LogRecordNum->setMaximumWidth(80);
    edtDispRange = new QLineEdit(QStringLiteral("100"), this);
    edtDispRange->setObjectName(QStringLiteral("edtDispRange"));
    edtDispRange->setAccessibleName(QStringLiteral("Display the last"));
    // Allows at most seven digits, so the largest entry, 9999999, still fits an int. An empty
    // field passes too, and that is the case in which ShowArchive throws.
    edtDispRange->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), edtDispRange));
    edtDispRange->setMaximumWidth(80);
    edtDispRange->installEventFilter(this);
    btnLogSetup = ToolButton(this, "btnLogSetup", QStringLiteral("Log Setup"), QStringLiteral("Log Setup"));
    // Stays off until SetLocked unlocks the page or a read from the unit ends with readOnly false.
    btnLogSetup->setEnabled(false);
    top->addWidget(Label(this, QStringLiteral("Archive:"), cbArchive));
    top->addWidget(cbArchive);
    top->addWidget(LogRecordNum);
    top->addWidget(Label(this, QStringLiteral("Records Avaiable."), LogRecordNum));
    top->addWidget(Label(this, QStringLiteral("Display the last"), edtDispRange));
    top->addWidget(edtDispRange);
    top->addWidget(new QLabel(QStringLiteral("Records."), this));
    top->addStretch();
    top->addWidget(btnLogSetup);
    layout->addLayout(top);

    auto *bar = new QHBoxLayout;
    btnReadFromUnit = ToolButton(this, "btnReadFromUnit", QStringLiteral("Read Archive from Analyzer"), QStringLiteral("Read Archive from Analyzer"));
    btnReadFromFile = ToolButton(this, "btnReadFromFile", QStringLiteral("Read Archive from File"), QStringLiteral("Reading Archive from File"));
    btnGraphSelCol = ToolButton(this, "btnGraphSelCol", QStringLiteral("Graph Selected Column"), QStringLiteral("Graph Selected Column"));
    btnGraphSelCol->setEnabled(false);
    btnAutoSizeCols = ToolButton(this, "btnAutoSizeCols", QStringLiteral("Auto-Size"), QStringLiteral("Auto-Size Columns"));
    tbtnZoomMode = ToolButton(this, "tbtnZoomMode", QStringLiteral("Zoom"), QStringLiteral("Zoom mode (Left-click-->Zoom in  &  Right-click-->Zoom out)"));
    tbtnZoomMode->setCheckable(true);
    tbtnAutoScale = ToolButton(this, "tbtnAutoScale", QStringLiteral("Auto-Scale"), QStringLiteral("Auto-Scale Y-axis to fit visible data"));
    tbtnFullGraph = ToolButton(this, "tbtnFullGraph", QStringLiteral("Full"), QStringLiteral("Show Entire Graph (Full Zoom Out)"));
    for (QToolButton *b : {btnReadFromUnit, btnReadFromFile, btnGraphSelCol, btnAutoSizeCols, tbtnZoomMode, tbtnAutoScale, tbtnFullGraph})
        bar->addWidget(b);
    bar->addStretch();
    // The table is the tab shown at first, so the graph's tools start hidden; pcViewerChange swaps
    // the two sets from then on.
    tbtnZoomMode->hide();
    tbtnAutoScale->hide();
    tbtnFullGraph->hide();
    layout->addLayout(bar);

    pcViewer = new QTabWidget(this);
    pcViewer->setObjectName(QStringLiteral("pcViewer"));
    pcViewer->setAccessibleName(QStringLiteral("Viewer"));
    pcViewer->setTabPosition(QTabWidget::East);
    tsTable = new QWidget;
    tsTable->setObjectName(QStringLiteral("tsTable"));
    tsGraph = new QWidget;
    tsGraph->setObjectName(QStringLiteral("tsGraph"));
    pcViewer->addTab(tsTable, QStringLiteral("Table"));
    pcViewer->addTab(tsGraph, QStringLiteral("Graph"));
    layout->addWidget(pcViewer, 1);

    gridArchive = new KAdvColumnGrid(tsTable);
    gridArchive->setObjectName(QStringLiteral("gridArchive"));
    gridArchive->setAccessibleName(QStringLiteral("Archive table"));
    const std::vector<TFilterItem> allCustom = {{QStringLiteral("[All]"), QStringLiteral("*")}, {QStringLiteral("[Custom]"), QStringLiteral("*")}};
    // The time stamps and values show whole in the grid's font: at least the standard widths
    // (100 and 64 pixels), wider where the font needs it.
    const QFontMetrics metrics = gridArchive->fontMetrics();
    int stampWidth = 100;
    // Each month is measured because the widths of the digits, or of month names in a regional
    // format, can differ. Day 28 exists in every month, and 12 pixels are added as a margin.
    for (int month = 1; month <= 12; ++month)
        stampWidth = std::max(stampWidth, metrics.horizontalAdvance(platform::DateTimeToStr(
                                              platform::EncodeDateTime(2000, month, 28, 23, 58, 58))) + 12);
    const int valueWidth = std::max(64, metrics.horizontalAdvance(QStringLiteral("-000.000000")) + 12);
    gridArchive->AddColumn(QStringLiteral("colSeq"), QStringLiteral("Seq"), 64);
    gridArchive->AddColumn(QStringLiteral("colLogID"), QStringLiteral("Log Name"), 64);
    gridArchive->AddColumn(QStringLiteral("colTS"), QStringLiteral("Timestamp"), stampWidth);
    for (int k = 0; k < kValueColumns; ++k)
        gridArchive->AddColumn(QStringLiteral("colValue%1").arg(k + 1), QString(), valueWidth);
    // Runs after all columns have been added, so it covers the fixed ones and the value columns
    // alike.
    for (int c = 0; c < gridArchive->ColCount(); ++c) {
        gridArchive->Column(c).Alignment = Qt::AlignCenter;
        gridArchive->Column(c).Editor = TEditorType::edNone;
    }
    gridArchive->Column(0).FilterItems = allCustom;
    gridArchive->Column(0).Key = TKeyKind::Number;
    gridArchive->Column(2).Key = TKeyKind::DateTime;
    for (int k = 0; k < kValueColumns; ++k)
        gridArchive->Column(kFirstValueColumn + k).Key = TKeyKind::Number;
    // The named periods carry "*" only as a placeholder; gridArchiveFilterSelect puts the real
    // condition in its place when one is chosen.
    auto dates = allCustom;
    for (const char *item : {"Today", "Yesterday", "This Month", "Last Month"})
        dates.push_back({QString::fromLatin1(item), QStringLiteral("*")});
    gridArchive->Column(2).FilterItems = dates;
    gridArchive->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridArchive->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridArchive->SetFilterActive(true);
    gridArchive->verticalHeader()->setDefaultSectionSize(21);
    // The key under which the widths are kept must be set before they are loaded, and the columns
    // must exist by then.
    gridArchive->SetColumnSizeKey(QStringLiteral("BRH530"), QStringLiteral("ArchReader"));
    gridArchive->LoadColumnSizes();
    gridArchive->OnFilterSelect = [this](KAdvColumnGrid *, int column, int index, const QString &name, QString &condition) {
        Guarded([&] { gridArchiveFilterSelect(column, index, name, condition); });
    };
    // Reduces the selection to one enclosing rectangle. Model rows count from 0 while the page
    // counts from 1, since row 0 is the title row there: model rows 0 to 4 are reported as 1 to 5.
    // With nothing selected all four values stay 0, which switches off the actions that need a
    // selection.
    const auto selectionChanged = [this] {
        int left = 0, right = 0, top = 0, bottom = 0;
        bool first = true;
        for (const QItemSelectionRange &range : gridArchive->selectionModel()->selection()) {
            left = first ? range.left() : std::min(left, range.left());
            right = first ? range.right() : std::max(right, range.right());
            top = first ? range.top() + 1 : std::min(top, range.top() + 1);
            bottom = first ? range.bottom() + 1 : std::max(bottom, range.bottom() + 1);
            first = false;
        }
        gridArchiveSelectionChanged(left, top, right, bottom);
    };
    connect(gridArchive->selectionModel(), &QItemSelectionModel::selectionChanged, this, selectionChanged);
    // A refill, a filter or a sort renews the rows and drops the selection without a word.
    connect(gridArchive->model(), &QAbstractItemModel::modelReset, this, selectionChanged);
    auto *tableLayout = new QVBoxLayout(tsTable);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(gridArchive);

    popArchGrid = new QMenu(this);
    popArchGrid->setObjectName(QStringLiteral("popArchGrid"));
    popArchGrid->addAction(QStringLiteral("Load from File"), this, [this] { Guarded([&] { LoadGridFile(); }); });
    popArchGrid->addAction(QStringLiteral("Save to File"), this, [this] { Guarded([&] { SaveGridFile(); }); });
    popArchGrid->addAction(QStringLiteral("Save as Packet CSV"), this, [this] { Guarded([&] { SaveAsPacketCSVClick(); }); });
    popArchGrid->addAction(QStringLiteral("Save as Legal CSV"), this, [this] { Guarded([&] { SaveasCSVClick(); }); });
    popArchGrid->addAction(QStringLiteral("Save as XLS"), this, [this] { Guarded([&] { mnuSaveasXLSClick(); }); });
    popArchGrid->addAction(QStringLiteral("Copy Selection to Clipboard"), this, [this] { CopySelectiontoClipboard1Click(); });
    popArchGrid->addAction(QStringLiteral("Copy Image to Clipboard"), this, [this] { mnuCopyImagetoClipboardClick(); });
    popArchGrid->addSeparator();
    mnuHideSelectedColumn = popArchGrid->addAction(QStringLiteral("Hide Selected Column(s)"), this, [this] { mnuHideSelectedColumnClick(); });
    mnuUnhideAllColumns = popArchGrid->addAction(QStringLiteral("Unhide All Columns"), this, [this] { mnuUnhideAllColumnsClick(); });
    // Both items wait for their moment: the first for a selection that spans whole columns, the
    // second for a column that has been hidden.
    mnuHideSelectedColumn->setVisible(false);
    mnuUnhideAllColumns->setVisible(false);
    gridArchive->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position relative to its viewport, so the viewport has to map it;
    // mapping by the grid would shift the menu by the size of the headers.
    connect(gridArchive, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popArchGrid->popup(gridArchive->viewport()->mapToGlobal(at)); });

    chartArchive = new TArchiveChart(tsGraph);
    chartArchive->setObjectName(QStringLiteral("chartArchive"));
    chartArchive->setMinimumSize(480, 320);
    auto *graphLayout = new QVBoxLayout(tsGraph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(chartArchive, 1);
    lblFoot = new QLabel(tsGraph);
    lblFoot->setObjectName(QStringLiteral("lblFoot"));
    lblFoot->setAlignment(Qt::AlignCenter);
    graphLayout->addWidget(lblFoot);
    // Taken while the chart is new, before a colour chosen from the menu can have replaced it.
    defaultBackground_ = chartArchive->Chart()->backgroundBrush();
    ZoomInfo = new TKZoomInfo(this);
    chartArchive->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Guarded([&] { chartArchiveMouseDown(b, m, p); }); };
    chartArchive->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) { Guarded([&] { chartArchiveMouseUp(b, m, p); }); };
    chartArchive->OnZoom = [this] { chartArchiveZoom(); };
    BuildChartMenu();

    // activated is sent only for a choice by the user. The setCurrentIndex calls in
    // FillArchiveList and SelectFirstArchive therefore do not fill the table.
    connect(cbArchive, &QComboBox::activated, this, [this](int index) { Guarded([&] { cbArchiveSelect(index); }); });
    connect(btnReadFromUnit, &QToolButton::clicked, this, [this] { Guarded([&] { btnReadFromUnitClick(); }); });
    connect(btnReadFromFile, &QToolButton::clicked, this, [this] { Guarded([&] { btnReadFromFileClick(); }); });
    connect(btnLogSetup, &QToolButton::clicked, this, [this] { Guarded([&] { btnLogSetupClick(); }); });
    connect(btnAutoSizeCols, &QToolButton::clicked, this, [this] { btnAutoSizeColsClick(); });
    connect(btnGraphSelCol, &QToolButton::clicked, this, [this] { Guarded([&] { btnGraphSelColClick(); }); });
    connect(tbtnZoomMode, &QToolButton::clicked, this, [this] { tbtnZoomModeClick(); });
    connect(tbtnAutoScale, &QToolButton::clicked, this, [this] { tbtnAutoScaleClick(); });
    connect(tbtnFullGraph, &QToolButton::clicked, this, [this] { tbtnFullGraphClick(); });
    // Connected after the tabs were added: adding the first tab already sends currentChanged, and
    // that must not reach the page half built.
    connect(pcViewer, &QTabWidget::currentChanged, this, [this] { pcViewerChange(); });
    cbArchive->installEventFilter(this);
}

void TfraArchiveViewer::BuildChartMenu()
{
    popArchGraph = new QMenu(this);
    popArchGraph->setObjectName(QStringLiteral("popArchGraph"));
    mnuShowEntireGraph = popArchGraph->addAction(QStringLiteral("Show Entire Graph"), this, [this] { mnuShowEntireGraphClick(); });
    mnuUndoLastZoom = popArchGraph->addAction(QStringLiteral("Undo Last Zoom"), this, [this] { mnuUndoLastZoomClick(); });
    mnuAutoScale = popArchGraph->addAction(QStringLiteral("Auto-Scale"), this, [this] { tbtnAutoScaleClick(); });
    // The zoom items begin hidden, as there is nothing zoomed to undo yet.
    for (QAction *a : {mnuShowEntireGraph, mnuUndoLastZoom, mnuAutoScale})
        a->setVisible(false);
    QMenu *scale = popArchGraph->addMenu(QStringLiteral("Set Scale"));
    scale->addAction(QStringLiteral("Scale to Data"), this, [this] { mnuScaletoDataClick(); });
    scale->addAction(QStringLiteral("Scale Manually"), this, [this] { Guarded([&] { mnuManualClick(); }); });
    popArchGraph->addSeparator();
    popArchGraph->addAction(QStringLiteral("Print"), this, [this] { Guarded([&] { mnuPrintChartClick(); }); });
    popArchGraph->addAction(QStringLiteral("Copy to Clipboard"), this, [this] { mnuCopytoClipboardClick(); });
    popArchGraph->addSeparator();
    QMenu *preferences = popArchGraph->addMenu(QStringLiteral("Preferences"));
    QMenu *trace = preferences->addMenu(QStringLiteral("Set Trace Color"));
    trace->addAction(QStringLiteral("Data"), this, [this] { Guarded([&] { mnuSetDataTraceColorClick(); }); });
    trace->addAction(QStringLiteral("Statistics"), this, [this] { Guarded([&] { mnuSetStatsTraceColorClick(); }); });
    preferences->addAction(QStringLiteral("Set Background Color"), this, [this] { Guarded([&] { mnuSetBackgroundColorClick(); }); });
    preferences->addAction(QStringLiteral("Reset Default Colors"), this, [this] { Guarded([&] { mnuResetDefaultsClick(); }); });
    preferences->addSeparator();
    preferences->addAction(QStringLiteral("Invert Scrolling"))->setCheckable(true);
    preferences->addSeparator();
    // Tick items, one of each pair ticked: the printout reads them.
    const auto pair = [this](QMenu *menu, const QString &first, const QString &second, QAction *&a, QAction *&b) {
        auto *group = new QActionGroup(menu);
        a = menu->addAction(first);
        b = menu->addAction(second);
        for (QAction *action : {a, b}) {
            action->setCheckable(true);
            group->addAction(action);
        }
        b->setChecked(true);
    };
    pair(preferences->addMenu(QStringLiteral("Print Orientation")), QStringLiteral("Landscape"), QStringLiteral("Portrait"),
         mnuLandscape, mnuPortrait);
    pair(preferences->addMenu(QStringLiteral("Print Sizing")), QStringLiteral("Keep Screen Proportion"),
         QStringLiteral("Fit to Page"), mnuKeepProportion, mnuFitToPage);
}

// Watches two children without subclassing them: the range field for its keys and the archive list
// for the mouse press that opens it.
bool TfraArchiveViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtDispRange && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The filter runs before the field takes the key, so the handler sees the text as it was
        // before this key.
        Guarded([&] { edtDispRangeKeyDown(key); });
        // Return and Enter are used up here; other keys go on to the field, which would otherwise
        // accept no typing.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // The list is refilled before the box handles the press, so the popup opens with the new
    // items. The press itself is passed on below.
    if (watched == cbArchive && event->type() == QEvent::MouseButtonPress && cbArchive->isEnabled())
        cbArchiveDropDown();
    return QFrame::eventFilter(watched, event);
}

void TfraArchiveViewer::keyPressEvent(QKeyEvent *event) { QFrame::keyPressEvent(event); }

QString TfraArchiveViewer::LogName(int logNumber)
{
    static const char *const names[] = {"On Run", "Hourly", "Daily", "Periodic 1", "Periodic 2", "Periodic 3"};
    // The literal 6 is the length of the table above; a name added there needs it raised as well.
    // Any other number gives "unknown" and reads nothing outside the table.
    return logNumber >= 0 && logNumber < 6 ? QString::fromLatin1(names[logNumber]) : QStringLiteral("unknown");
}

// Without a frame there is no connection to ask about, so that counts as logged off.
bool TfraArchiveViewer::LoggedOff() const
{
    return frameComm_ == nullptr || !LinkState::Instance().OnLine();
}

void TfraArchiveViewer::ShowSpecialText(const QString &text)
{
    if (frameComm_)
        frameComm_->SetStatusText(text.toStdString());
}

void TfraArchiveViewer::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    scan.SetPage(1, false, true);
}

void TfraArchiveViewer::FillArchiveList()
{
    cbArchive->clear();
    // Each item carries its log number as data, and cbArchiveSelect reads that back, so the choice
    // does not depend on the item's position.
    for (int log = 0; log < 5; ++log)
        cbArchive->addItem(LogName(log), log);
    // No item is current after a refill, so the placeholder text shows. selectedLog is left alone,
    // and Return in the range field still shows the log chosen before.
    cbArchive->setCurrentIndex(-1);
}

void TfraArchiveViewer::cbArchiveDropDown() { FillArchiveList(); }

void TfraArchiveViewer::cbArchiveSelect(int index)
{
    if (index < 0)
        return;
    selectedLog = cbArchive->itemData(index).toInt();
    ShowArchive(selectedLog);
}

// Blanks the titles and puts the filter choices back to the two standard ones, so that a log with
// fewer values does not keep the titles of the one shown before. The custom filter texts the user
// typed are kept.
void TfraArchiveViewer::ClearValueColumns()
{
    for (int k = 0; k < kValueColumns; ++k) {
        // The value cells go with the rows: every fill empties the table before it fills it.
        const int column = kFirstValueColumn + k;
        gridArchive->SetCells(column, 0, QString());
        gridArchive->Column(column).Alignment = Qt::AlignCenter;
        gridArchive->Column(column).FilterItems = {{QStringLiteral("[All]"), QStringLiteral("*")}, {QStringLiteral("[Custom]"), QStringLiteral("*")}};
    }
}

void TfraArchiveViewer::SetHeaderFromConfig(int logNumber)
{
    ClearValueColumns();
    if (logNumber < 0 || logNumber >= archivefile::kLogCount)
        return;
    const LogConfigEntry &entry = DataBase::Instance()->LogConfig()[static_cast<size_t>(logNumber)];
    // The count includes one entry that is no value, so ParametersInLog 5 gives 4 titles, taken
    // from Rosetta[1] to Rosetta[4]. A count of 0 gives -1 and the loop does not run. The upper
    // limit keeps the index within the points a log can have.
    const int n = std::min(int(entry.ParametersInLog) - 1, archivefile::kMaxPoints);
    for (int j = 0; j < n; ++j) {
        const uint16_t id = entry.Rosetta[static_cast<size_t>(j + 1)];
        DatabasePoint *point = DataBase::Instance()->FindPoint(id);
        // A point the catalogue does not know is titled by its id.
        const QString title = point ? QString::fromStdString(point->GetDescription()) : QStringLiteral("Point %1").arg(id);
        gridArchive->SetCells(kFirstValueColumn + j, 0, title);
    }
}

// Titles the value columns with the names found in the archive file. When the file gave none, or
// did not give them first, the columns stay untitled.
void TfraArchiveViewer::SetHeaderFromFile(int logNumber)
{
    ClearValueColumns();
    if (!haveFileTitles_ || !fileTitles_.namesFirst || logNumber < 0 || logNumber >= archivefile::kLogCount)
        return;
    const archivefile::ArchiveLog &log = fileTitles_.logs[static_cast<size_t>(logNumber)];
    for (size_t j = 0; j < log.names.size() && j < size_t(kValueColumns); ++j)
        gridArchive->SetCells(kFirstValueColumn + static_cast<int>(j), 0, log.names[j]);
}

// Fills the table with the last records of one log. Titles are set and old rows dropped before the
// checks, so a log that is unknown, not configured or without records leaves an empty table under
// its own titles, not the rows of the log before. The range field decides how many records are
// shown.
void TfraArchiveViewer::ShowArchive(int logNumber)
{
    if (fromFile)
        SetHeaderFromFile(logNumber);
    else
        SetHeaderFromConfig(logNumber);
    // Columns hidden by the user belonged to the log shown before; the new one starts with all of
    // them visible.
    for (int c = 0; c < gridArchive->ColCount(); ++c)
        gridArchive->setColumnHidden(c, false);
    gridArchive->setUpdatesEnabled(false);
    // The destructor turns painting on again on every way out: the early returns and the exception
    // from an empty range field. Otherwise the grid would stay frozen.
    struct EndUpdate {
        KAdvColumnGrid *grid;
        ~EndUpdate() { grid->setUpdatesEnabled(true); }
    } endUpdate{gridArchive};
    // Row 0 holds the titles, so one row means an empty table.
    gridArchive->SetRowCount(1);
    if (logNumber < 0 || logNumber >= archivefile::kLogCount)
        return;
    const LogConfigEntry &entry = DataBase::Instance()->LogConfig()[static_cast<size_t>(logNumber)];
    if (entry.ParametersInLog == 0)
        return;
    LogDBMgr *store = LogDBMgr::Instance();
    const int count = store->Counter(logNumber);
    if (count <= 0)
        return;
    int shown = platform::StrToInt(edtDispRange->text());  // throws on an empty field
    shown = std::clamp(shown, 0, kMaxDisplayRange);
    // A request for more than there is comes down to the count, and the field shows it: with 30
    // records and 100 asked for, both become 30.
    if (count < shown) {
        shown = count;
        edtDispRange->setText(QString::number(shown));
    }
    const ALOGDB2 &list = store->LogList(logNumber);
    // With 250 records and 100 to show, reading starts at index 150. Should the list hold fewer
    // records than the counter says, say 200, available drops to 50, which keeps ArchiveRows from
    // reading past the end.
    const int first = count - shown;
    const int available = std::clamp(static_cast<int>(list.Records.size()) - first, 0, shown);
    // The same count less one as for the titles, here also limited to the value columns the grid
    // has.
    const int values = std::clamp(int(entry.ParametersInLog) - 1, 0, kValueColumns);
    gridArchive->SetRows(std::make_shared<ArchiveRows>(list, first, available, logNumber, values));
    LogRecordNum->setText(QString::number(count));
    Wait()->hide();
}

// Makes log 0 the current one in the list and in selectedLog, but fills no table; a caller that
// wants to see the log calls ShowArchive itself.
void TfraArchiveViewer::SelectFirstArchive()
{
    cbArchive->setEnabled(true);
    if (cbArchive->count() == 0)
        FillArchiveList();
    cbArchive->setCurrentIndex(0);
    selectedLog = 0;
}

void TfraArchiveViewer::UpdateLogView()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back however the function ends. Override cursors stack, so each set needs
    // exactly one restore.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    ShowSpecialText(QStringLiteral("Preparing Display..."));
    edtDispRange->setText(QStringLiteral("50"));
    Guarded([&] { ShowArchive(0); });
    // ShowArchive hides the wait window only when it has filled the table, so it is hidden here as
    // well for a log with nothing to show.
    Wait()->hide();
    SelectFirstArchive();
}

void TfraArchiveViewer::SetLocked(bool locked)
{
    btnLogSetup->setEnabled(!locked);
    // Remembered because a read from the unit switches the setup button off for a while and must
    // know afterwards whether it may come back.
    readOnly = locked;
}

void TfraArchiveViewer::btnReadFromUnitClick()
{
    if (LoggedOff()) {
        Dialogs().MessageDlg(QStringLiteral("Please logon first, then do this."), platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    // Set before the commands run, so that a display they bring about takes its titles from the
    // configuration and not from a file read earlier.
    fromFile = false;
    archiveFileName.clear();
    TWait *wait = Wait();
    wait->AniIcon1->show();
    wait->Progress->hide();
    wait->show();
    // The buttons are off while the commands run, so that no second read can be started from here
    // in the meantime.
    btnReadFromUnit->setEnabled(false);
    btnLogSetup->setEnabled(false);
    btnReadFromFile->setEnabled(false);
    // The table on screen keeps its rows, since ArchiveRows holds copies and does not point into
    // the store.
    LogDBMgr::Instance()->Clear();
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    // ShowArchive takes titles and value count from the configuration, so this command goes ahead
    // of the one for the records.
    engine.RunCommand("ReadLogConfig");
    engine.RunCommand("ReadALog");
    // A download that failed never shows its records, which would hide the wait window:
    // once the commands have run, it goes.
    if (!engine.IsRunning())
        wait->hide();
    btnLogSetup->setEnabled(!readOnly);
    btnReadFromUnit->setEnabled(true);
    btnReadFromFile->setEnabled(true);
}

void TfraArchiveViewer::btnReadFromFileClick()
{
    // Both read buttons are off during the command, so neither kind of read can start on top of
    // the other. SelectFirstArchive then enables the list, which is disabled until a first read.
    btnReadFromFile->setEnabled(false);
    btnReadFromUnit->setEnabled(false);
    MyActiveObjectEngine::Instance().RunCommand("ReadALog2");
    SelectFirstArchive();
    btnReadFromFile->setEnabled(true);
    btnReadFromUnit->setEnabled(true);
}

void TfraArchiveViewer::btnLogSetupClick()
{
    // The hook may have been emptied from outside; calling an empty std::function would throw.
    if (ShowLogSetup)
        ShowLogSetup();
}

void TfraArchiveViewer::edtDispRangeKeyDown(int key)
{
    bool ok = false;
    const qlonglong value = edtDispRange->text().toLongLong(&ok);
    // The value is read as a 64-bit number and cut to the limit before the display uses it. An
    // empty field fails to parse and is left as it is.
    if (!edtDispRange->text().isEmpty() && ok && value > kMaxDisplayRange)
        edtDispRange->setText(QString::number(kMaxDisplayRange));
    // Applies the range to the log chosen last, even when the list shows no current item.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ShowArchive(selectedLog);
}

// Turns a choice from a column's filter list into the condition the grid applies. Where nothing is
// decided here, condition keeps the value it came in with.
void TfraArchiveViewer::gridArchiveFilterSelect(int column, int, const QString &name, QString &condition)
{
    if (column == colTS) {
        if (name == QLatin1String("[All]"))
            return;
        // No answer from the choice leaves the condition as it was.
        if (const auto dates = gridfilter::DateChoiceCondition(name, Today(), AskDateRange))
            condition = *dates;
        return;
    }
    // Points at the stored custom filter of the column, one for the sequence number and one for
    // each value column. The log name column has none, so its choices pass through unchanged.
    QString *remembered = nullptr;
    if (column == colSeq)
        remembered = &seqCustomFilter;
    else if (column >= kFirstValueColumn && column - kFirstValueColumn < int(customFilters.size()))
        remembered = &customFilters[static_cast<size_t>(column - kFirstValueColumn)];
    if (!remembered || name != QLatin1String("[Custom]"))
        return;
    // Starting from the remembered text makes it the outcome of a cancel too: after ">5", the
    // question opens with ">5" and cancelling keeps it, while an emptied answer becomes "*". The
    // result is remembered for the next time.
    condition = remembered->isEmpty() ? QStringLiteral("*") : *remembered;
    QString answer = condition;
    if (Dialogs().InputQuery(QStringLiteral("Set Filter (<,>,=,*,&,^)"), name, answer))
        condition = answer.isEmpty() ? QStringLiteral("*") : answer;
    *remembered = condition;
}

void TfraArchiveViewer::gridArchiveSelectionChanged(int left, int top, int right, int bottom)
{
    selLeft = left;
    selTop = top;
    selRight = right;
    selBottom = bottom;
    // A graph needs at least two rows. An empty selection arrives as 0 and 0, so it switches the
    // button off as well.
    btnGraphSelCol->setEnabled(top != bottom);
    // Hiding is offered only when the selection runs from the first row to the last one shown:
    // with 50 rows, top 1 and bottom 50. An empty table has top 0 and does not qualify.
    mnuHideSelectedColumn->setVisible(top == 1 && bottom == gridArchive->ShownRowCount());
}

void TfraArchiveViewer::btnAutoSizeColsClick()
{
    gridArchive->AutoSizeColumns();
    // Adds the same 12 pixels of margin that BuildForm allows for. The columns are sized to their
    // content just before, so the margin does not grow with each click.
    for (int c = 0; c < gridArchive->ColCount(); ++c)
        gridArchive->setColumnWidth(c, gridArchive->columnWidth(c) + 12);
}

void TfraArchiveViewer::mnuHideSelectedColumnClick()
{
    // Uses the column bounds stored by the last selection change; the menu item shows only while
    // these span whole columns.
    for (int c = selLeft; c <= selRight; ++c)
        gridArchive->setColumnHidden(c, true);
    mnuHideSelectedColumn->setVisible(false);
    mnuUnhideAllColumns->setVisible(true);
}

void TfraArchiveViewer::mnuUnhideAllColumnsClick()
{
    for (int c = 0; c < gridArchive->ColCount(); ++c)
        gridArchive->setColumnHidden(c, false);
}

// Shows the tools that belong to the current tab and hides the others, so each button acts on what
// the user is looking at.
void TfraArchiveViewer::pcViewerChange()
{
    const bool table = pcViewer->currentWidget() == tsTable;
    btnGraphSelCol->setVisible(table);
    btnAutoSizeCols->setVisible(table);
    tbtnZoomMode->setVisible(!table);
    tbtnAutoScale->setVisible(!table);
    tbtnFullGraph->setVisible(!table);
}
