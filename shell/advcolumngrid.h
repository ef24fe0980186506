#pragma once
// The program's column grid: a table of text cells whose first row is the fixed title row,
// with named columns, combo and check-box cells, filter drop-downs in the titles, its own
// grid file, CSV and spreadsheet export, clipboard copy, row moving and column widths kept
// in the registry. It takes part in the save broadcasts like a data-aware control: it
// answers KM_BEFOREPOST through its BeforePost event, reports errors and warnings with its
// alarm colour, and F1 opens its help context.
//
// Rows are numbered as the title row 0 and the data rows 1 .. RowCount()-1, in the order
// they were filled. The view shows them through a table model (no object per cell): the
// rows that pass the filter, in the sort order when one is set. A grid either holds its
// cells itself or shows rows a page already holds (SetRows), read one cell at a time.
#include <QColor>
#include <QHeaderView>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controls/Kcomponentcommon.h"
#include "platform/convert.h"
#include "platform/messages.h"

class KGridModel;

// How the cells of a column are edited.
enum class TEditorType { edNone, edNormal, edComboEdit, edComboList, edCheckBox };

// What a column's cells hold, for filtering and sorting without reading their texts again:
// numbers, or date-times (days since 30 December 1899, as platform::TDateTime).
enum class TKeyKind { Text, Number, DateTime };

// Rows that a page already holds, shown by the grid without copying them into cells.
// Rows are counted from 0 here; column numbers are the grid's.
class TGridRows {
public:
    virtual ~TGridRows() = default;
    virtual int Count() const = 0;
    virtual QString Text(int column, int row) const = 0;
    // The cell's number or date-time for a column of that key kind; false when it has none.
    virtual bool Key(int column, int row, double &key) const
    {
        (void)column, (void)row, (void)key;
        return false;
    }
};

// One entry of a column's filter drop-down: the name shown and the condition it applies.
struct TFilterItem {
    QString Name;
    QString Condition;
};

struct TGridColumn {
    QString Name;
    QString Header;
    int Width = 64;
    TEditorType Editor = TEditorType::edNormal;
    QStringList ComboItems;
    std::vector<TFilterItem> FilterItems;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // When set, a check box cell of the column shows CheckTrue or CheckFalse as its text.
    QString CheckTrue, CheckFalse;
    TKeyKind Key = TKeyKind::Text;
};

class KAdvColumnGrid : public QTableView, public platform::MessageHandler, public IKTERVOHelp {
    Q_OBJECT
public:
    // Supplies the condition of a chosen filter entry: the column, the entry's index and
    // name, and the condition, preset to the entry's own.
    using TFilterSelectEvent = std::function<void(KAdvColumnGrid *grid, int column, int itemIndex,
                                                  const QString &name, QString &condition)>;

    explicit KAdvColumnGrid(QWidget *owner = nullptr);
    ~KAdvColumnGrid() override;

    QColor AlarmColor;
    int32_t HelpContextTERVO = 0;
    TBeforePostEvent BeforePost;
    TFilterSelectEvent OnFilterSelect;

    // --- cells ---------------------------------------------------------------------------
    int AddColumn(const QString &name, const QString &header, int width = 64);
    int ColCount() const;
    void SetColCount(int count);
    TGridColumn &Column(int column);
    const TGridColumn &Column(int column) const;
    // The index of the column with that name, or -1.
    int ColumnByName(const QString &name) const;
    // Rows including the title row.
    int RowCount() const;
    void SetRowCount(int count);
    void AddRow();
    // Removes data rows [row, row + count); the title row stays.
    void RemoveRows(int row, int count);
    void ClearNormalRows() { SetRowCount(1); }
    // Shows rows held elsewhere, read-only; the cells the grid held are dropped. A later
    // write to a cell copies the rows into the grid's own cells first.
    void SetRows(std::shared_ptr<const TGridRows> rows);
    // Row 0 is the column's title. Outside the grid: an empty text, and a write is ignored.
    QString Cells(int column, int row) const;
    void SetCells(int column, int row, const QString &text);
    // Moves a data row to another data row's position.
    void MoveRow(int from, int to);
    bool RowMoving() const { return rowMoving_; }
    void SetRowMoving(bool moving);

    // Check boxes in data cells.
    void AddCheckBox(int column, int row, bool checked);
    bool HasCheckBox(int column, int row) const;
    // False when the cell has no check box.
    bool GetCheckBoxState(int column, int row, bool &checked) const;
    void SetCheckBoxState(int column, int row, bool checked);

    // Position of the cell's text in its column's combo items; -1 for a negative column or
    // row, a column without a combo editor, or a text not in the list.
    int GetComboItemIndex(int column, int row) const;

    // --- filters -------------------------------------------------------------------------
    // Sets a column's condition (an empty one removes it) and filters again when active.
    void SetFilter(int column, const QString &condition);
    QString Filter(int column) const;
    void ClearFilters();
    bool FilterActive() const { return filterActive_; }
    // Active: data rows that do not match every column's condition are hidden.
    void SetFilterActive(bool active);
    void ApplyFilter();
    bool RowVisible(int row) const;
    // The data rows shown (title row not counted), and the mapping between the rows as
    // shown (1 = the first row under the title) and the data rows; -1 when out of range or
    // filtered out.
    int ShownRowCount() const;
    int DataRow(int shownRow) const;
    int ShownRow(int dataRow) const;
    // Orders the shown rows by a column (numbers, date-times or text, as the column's key
    // kind or its texts tell), keeping the fill order among equal cells; a column of -1
    // restores the fill order.
    void SortByColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int SortColumn() const { return sortColumn_; }
    // The number or date-time of a data cell of a keyed column, as the rows shown through
    // SetRows give it; false when the cell has none (then read its text).
    bool CellKey(int column, int row, double &key) const;
    // The user chose entry itemIndex of a column's drop-down: asks OnFilterSelect for the
    // condition and applies it.
    void SelectFilterItem(int column, int itemIndex);
    // Opens the drop-down of a column below its title.
    void ShowFilterDropDown(int column);

    // --- files and exports (each throws std::runtime_error with the reason on failure) --
    // The grid file: every cell, title row included, and the check boxes, written through a
    // temporary file; the time stamps of a date-time column in ISO 8601. A load replaces the
    // grid only when the whole file is valid, and shows the time stamps of the grid's
    // date-time columns in the desktop's way (also those of an earlier version's file, which
    // held the regional text of the desktop that saved it).
    void SaveToFile(const QString &fileName) const;
    // requiredColumns >= 0: a file with another number of columns is refused (the grid of a
    // page whose columns have fixed meanings).
    void LoadFromFile(const QString &fileName, int requiredColumns = -1);
    // The rows and columns shown, title row first, as UTF-8 CSV with a byte-order mark.
    void SaveToCSV(const QString &fileName, QChar delimiter = QLatin1Char(',')) const;
    // The rows and columns shown as a spreadsheet workbook (Excel's XML spreadsheet), each
    // data cell typed by its column's key kind.
    void SaveToXLS(const QString &fileName, const QString &sheetName = QStringLiteral("Sheet1")) const;
    // The selected cells as tab-separated lines on the clipboard.
    void CopySelectionToClipboard() const;
    void AutoSizeColumns();
    // Column widths under a registry key and section ("Col0", "Col1", ...); with a key set,
    // every width the user changes is stored at once.
    void SetColumnSizeKey(const QString &key, const QString &section);
    void SaveColumnSizes() const;
    void LoadColumnSizes();

    // --- the control protocol -------------------------------------------------------------
    QColor Color() const;
    void SetColor(const QColor &colour);
    virtual void FireBeforePostEvent(bool &canPost);
    // The grid's form, brought into view with every tab page on the way made current.
    virtual QWidget *FindMe();
    virtual void ReportError(const QString &text);
    virtual bool ReportWarning(const QString &text);
    int32_t GetHelpContextTERVO() const override { return HelpContextTERVO; }
    void Dispatch(platform::TMessage &message) override;

signals:
    // A row was dragged to another place by its header (grid rows, 1-based), once per move.
    void rowMoved(int from, int to);

protected:
    void DoBeforePost(platform::TMessage &message);
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One data row of the grid's own cells; check: -1 no box, 0 clear, 1 ticked.
    struct Row {
        std::vector<QString> cells;
        std::vector<int8_t> checks;
    };
    int DataCount() const;
    void OwnRows();
    Row *OwnRow(int row);
    void CellChanged(int column, int row);
    // Rebuilds the rows shown from the sort order and the filter.
    void Refilter();
    void CompileFilters();
    bool Passes(int row) const;
    // Filters one changed data row again, keeping the others where they are.
    void RefilterRow(int row);
    bool ShowsAll() const { return shownAll_; }
    bool CanTakeFocus() const;
    void RefreshHeader(int column);
    // Widens a column that is narrower than its title needs (the title, its margins and
    // the filter arrow): a column shows its title whole. The user may narrow it again.
    void FitTitle(int column);
    std::vector<int> ShownRows() const;
    std::vector<int> ShownColumns() const;
    // The rows the exports write: the rows shown without the empty ones at the end.
    std::vector<int> ExportedRows(const std::vector<int> &columns) const;
    // The date-time of a data cell of a date-time column, for the exports: its key, or the
    // date its text names; nothing for a text that names none.
    std::optional<platform::TDateTime> CellDateTime(int column, int row) const;

    KGridModel *model_;
    struct CompiledFilters;
    std::unique_ptr<CompiledFilters> compiled_;
    std::vector<Row> rows_;
    std::shared_ptr<const TGridRows> source_;
    // Rows shown: data rows (from 1) in view order, unless every row shows in fill order.
    bool shownAll_ = true;
    std::vector<int> shown_;
    std::vector<int> shownIndex_;  // data row - 1 -> shown row - 1, or -1
    std::vector<int> order_;       // sort order of the data rows; empty: fill order
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<TGridColumn> columns_;
    std::vector<QString> filters_;
    bool filterActive_ = false;
    bool rowMoving_ = false;
    bool movingSection_ = false;
    QColor savedColour_;
    QString sizeKey_, sizeSection_;
};
