// The column grid's cells: its columns, its rows (its own or rows a page holds), the cells'
// texts and check boxes.
#include <algorithm>
#include <utility>

#include "shell/advcolumngrid.h"
#include "shell/gridfile.h"
#include "shell/gridmodel.h"

// The width is set before the header, because the header passes through SetCells to FitTitle;
// setting the width last would undo any widening for the title.
int KAdvColumnGrid::AddColumn(const QString &name, const QString &header, int width)
{
    const int column = ColCount();
    SetColCount(column + 1);
    columns_[static_cast<size_t>(column)].Name = name;
    columns_[static_cast<size_t>(column)].Width = width;
    setColumnWidth(column, width);
    SetCells(column, 0, header);  // wider when the title needs it
    return column;
}

int KAdvColumnGrid::ColCount() const { return static_cast<int>(columns_.size()); }

// Columns, filters and the cells of each own row change size inside one model reset, so the view
// does not see them disagree. A row's checks are either empty or one per column, with -1 for no
// box, which is what new columns get.
void KAdvColumnGrid::SetColCount(int count)
{
    count = std::clamp(count, 0, kGridMaxColumns);
    const int old = ColCount();
    if (count == old)
        return;
    model_->Reset([&] {
        columns_.resize(static_cast<size_t>(count));
        filters_.resize(static_cast<size_t>(count));
        for (Row &row : rows_) {
            row.cells.resize(static_cast<size_t>(count));
            if (!row.checks.empty())
                row.checks.resize(static_cast<size_t>(count), -1);
        }
    });
    for (int c = old; c < count; ++c)
        setColumnWidth(c, columns_[static_cast<size_t>(c)].Width);
}

// A bad index throws std::out_of_range here, whereas Cells answers it with an empty text.
TGridColumn &KAdvColumnGrid::Column(int column) { return columns_.at(static_cast<size_t>(column)); }

const TGridColumn &KAdvColumnGrid::Column(int column) const { return columns_.at(static_cast<size_t>(column)); }

int KAdvColumnGrid::ColumnByName(const QString &name) const
{
    for (int c = 0; c < ColCount(); ++c)
        if (columns_[static_cast<size_t>(c)].Name == name)
            return c;
    return -1;
}

// Data rows live either in source_ or in rows_, and a set source_ wins. Grid row 0 is the header,
// so grid row r is data row r - 1 and RowCount is one more than DataCount.
int KAdvColumnGrid::DataCount() const { return source_ ? source_->Count() : static_cast<int>(rows_.size()); }

int KAdvColumnGrid::RowCount() const { return DataCount() + 1; }

// Called before the grid's rows are written. Texts and row count stay the same, so the model is
// not told, but the source's sort keys are gone afterwards and CellKey returns false.
void KAdvColumnGrid::OwnRows()
{
    if (!source_)
        return;
    // The rows become the grid's own cells: copied once, then written like any others.
    std::vector<Row> rows(static_cast<size_t>(source_->Count()));
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].cells.resize(static_cast<size_t>(ColCount()));
        for (int c = 0; c < ColCount(); ++c)
            rows[r].cells[static_cast<size_t>(c)] = source_->Text(c, static_cast<int>(r));
    }
    source_.reset();
    rows_ = std::move(rows);
}

KAdvColumnGrid::Row *KAdvColumnGrid::OwnRow(int row)
{
    // The range is tested before OwnRows, so a header or bad row does not cause a copy. The
    // returned pointer holds only until rows_ is next resized or rearranged.
    if (row < 1 || row >= RowCount())
        return nullptr;
    OwnRows();
    return &rows_[static_cast<size_t>(row - 1)];
}

void KAdvColumnGrid::SetRowCount(int count)
{
    // The caller's count includes the header: 11 means 10 data rows, and 0 or less is raised to 1,
    // leaving no data rows. From here on count means data rows.
    count = std::clamp(count, 1, kGridMaxRows) - 1;
    const int old = DataCount();
    if (count == old)
        return;
    if (source_ && count == 0) {
        // Emptying rows held elsewhere lets them go; nothing is copied.
        model_->Reset([&] {
            source_.reset();
            order_.clear();
            sortColumn_ = -1;
            Refilter();
        });
        return;
    }
    OwnRows();
    Row empty;
    // New rows get a cell for each column, since SetCells indexes the cells without checking their
    // size.
    empty.cells.resize(static_cast<size_t>(ColCount()));
    if (!order_.empty()) {
        model_->Reset([&] {
            rows_.resize(static_cast<size_t>(count), empty);
            order_.clear();
            sortColumn_ = -1;
            Refilter();
        });
        return;
    }
    // With all rows shown in their own order, view rows equal data rows and the exact range can be
    // reported: growing from 5 to 8 inserts 5 to 7, shrinking from 8 to 5 removes 5 to 7.
    if (ShowsAll()) {
        if (count > old)
            model_->Insert(old, count - 1, [&] { rows_.resize(static_cast<size_t>(count), empty); });
        else
            model_->Remove(count, old - 1, [&] { rows_.resize(static_cast<size_t>(count), empty); });
        return;
    }
    // Under a filter the rows cut off need not match the view's row numbers, so the shown list is
    // rebuilt in a reset.
    if (count < old) {
        model_->Reset([&] {
            rows_.resize(static_cast<size_t>(count), empty);
            Refilter();
        });
        return;
    }
    // New rows at the end: those that pass the filter are shown below the others.
    rows_.resize(static_cast<size_t>(count), empty);
    // shownIndex_ maps a data row to its view row, with -1 for a hidden one; shown_ maps back to
    // grid rows. With 5 rows of which 2 are shown, growing to 8 where rows 6 and 8 pass inserts
    // view rows 2 and 3.
    shownIndex_.resize(static_cast<size_t>(count), -1);
    std::vector<int> passing;
    for (int row = old + 1; row <= count; ++row)
        if (Passes(row))
            passing.push_back(row);
    if (passing.empty())
        return;
    const int first = static_cast<int>(shown_.size());
    model_->Insert(first, first + static_cast<int>(passing.size()) - 1, [&] {
        for (int row : passing) {
            shownIndex_[static_cast<size_t>(row - 1)] = static_cast<int>(shown_.size());
            shown_.push_back(row);
        }
    });
}

// The grid shares ownership of the rows and reads them in place until the first write copies them.
// Null leaves it without data rows. The sort is dropped, while the filters stay and are applied
// again.
void KAdvColumnGrid::SetRows(std::shared_ptr<const TGridRows> rows)
{
    model_->Reset([&] {
        rows_.clear();
        rows_.shrink_to_fit();
        source_ = std::move(rows);
        order_.clear();
        sortColumn_ = -1;
        Refilter();
    });
}

void KAdvColumnGrid::AddRow() { SetRowCount(RowCount() + 1); }

void KAdvColumnGrid::RemoveRows(int row, int count)
{
    if (row < 1 || count <= 0 || row >= RowCount())
        return;
    // Cut to the rows that exist: with 5 data rows, removing 10 from row 4 removes rows 4 and 5.
    count = std::min(count, RowCount() - row);
    OwnRows();
    model_->Reset([&] {
        rows_.erase(rows_.begin() + (row - 1), rows_.begin() + (row - 1 + count));
        order_.clear();
        sortColumn_ = -1;
        Refilter();
    });
}

QString KAdvColumnGrid::Cells(int column, int row) const
{
    if (column < 0 || column >= ColCount())
        return {};
    if (row == 0)
        return columns_[static_cast<size_t>(column)].Header;
    if (row < 1 || row >= RowCount())
        return {};
    if (source_)
        return source_->Text(column, row - 1);
    const Row &r = rows_[static_cast<size_t>(row - 1)];
    // A row with fewer cells than columns reads as empty text.
    return static_cast<size_t>(column) < r.cells.size() ? r.cells[static_cast<size_t>(column)] : QString();
}

// Only rows held by a source can have a key. For own rows the result is false and key is left
// untouched. Column and row are not checked here.
bool KAdvColumnGrid::CellKey(int column, int row, double &key) const
{
    if (source_)
        return source_->Key(column, row - 1, key);
    return false;
}

void KAdvColumnGrid::SetCells(int column, int row, const QString &text)
{
    if (column < 0 || column >= ColCount())
        return;
    if (row == 0) {
        columns_[static_cast<size_t>(column)].Header = text;
        RefreshHeader(column);
        return;
    }
    Row *r = OwnRow(row);
    if (!r)
        return;
    QString &cell = r->cells[static_cast<size_t>(column)];
    // An equal text sends no change notice, though rows from a source have already been copied by
    // OwnRow.
    if (cell == text)
        return;
    cell = text;
    CellChanged(column, row);
}

void KAdvColumnGrid::RefreshHeader(int column)
{
    model_->HeaderChanged(column);
    FitTitle(column);
}

void KAdvColumnGrid::MoveRow(int from, int to)
{
    if (from < 1 || to < 1 || from >= RowCount() || to >= RowCount() || from == to)
        return;
    OwnRows();
    auto move = [&] {
        Row row = std::move(rows_[static_cast<size_t>(from - 1)]);
        rows_.erase(rows_.begin() + (from - 1));
        // The target is the row's final position, counted after its removal: moving row 2 to 5
        // puts it at row 5, and the old rows 3 to 5 move up by one.
        rows_.insert(rows_.begin() + (to - 1), std::move(row));
    };
    if (ShowsAll() && order_.empty()) {
        // The model can decline a move, in which case the same change is made through a full
        // reset.
        if (!model_->Move(from - 1, to - 1, move))
            model_->Reset(move);
    } else {
        model_->Reset([&] {
            move();
            order_.clear();
            sortColumn_ = -1;
            Refilter();
        });
    }
}

// Adding a box to a row from a source first copies all the rows into the grid, as a source has no
// place for boxes. Calling it on an existing box just sets its state.
void KAdvColumnGrid::AddCheckBox(int column, int row, bool checked)
{
    Row *r = column >= 0 && column < ColCount() ? OwnRow(row) : nullptr;
    if (!r)
        return;
    if (r->checks.empty())
        r->checks.assign(static_cast<size_t>(ColCount()), -1);
    r->checks[static_cast<size_t>(column)] = checked ? 1 : 0;
    CellChanged(column, row);
}

bool KAdvColumnGrid::HasCheckBox(int column, int row) const
{
    // The source_ test comes first because rows_ is not filled while a source is set. The callers
    // below rely on this check to index rows_ and checks directly.
    if (source_ || column < 0 || column >= ColCount() || row < 1 || row >= RowCount())
        return false;
    const Row &r = rows_[static_cast<size_t>(row - 1)];
    return !r.checks.empty() && r.checks[static_cast<size_t>(column)] >= 0;
}

// When the cell has no box, checked keeps the value the caller gave it.
bool KAdvColumnGrid::GetCheckBoxState(int column, int row, bool &checked) const
{
    if (!HasCheckBox(column, row))
        return false;
    checked = rows_[static_cast<size_t>(row - 1)].checks[static_cast<size_t>(column)] == 1;
    return true;
}

void KAdvColumnGrid::SetCheckBoxState(int column, int row, bool checked)
{
    if (!HasCheckBox(column, row))
        return;
    int8_t &check = rows_[static_cast<size_t>(row - 1)].checks[static_cast<size_t>(column)];
    if (check == (checked ? 1 : 0))
        return;
    check = checked ? 1 : 0;
    CellChanged(column, row);
}

int KAdvColumnGrid::GetComboItemIndex(int column, int row) const
{
    if (column < 0 || row < 0 || column >= ColCount())
        return -1;
    const TGridColumn &col = columns_[static_cast<size_t>(column)];
    if (col.Editor != TEditorType::edComboEdit && col.Editor != TEditorType::edComboList)
        return -1;
    // Finds the cell's text in the column's list, so a text that is not listed gives -1 and a
    // repeated item gives its first position. Row 0 looks up the header text.
    return static_cast<int>(col.ComboItems.indexOf(Cells(column, row)));
}
