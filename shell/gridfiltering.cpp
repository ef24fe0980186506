// The column grid's rows as shown: the filters of its columns, the sort order, and the
// filter drop-downs of the column titles.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

#include "platform/convert.h"
#include "platform/dialogs.h"
#include "shell/advcolumngrid.h"
#include "shell/gridfilter.h"
#include "shell/gridfiltering.h"
#include "shell/gridmodel.h"

// Stores the condition even while filtering is off, so that it takes effect once SetFilterActive
// turns it on. A column outside 0 to ColCount() - 1 is ignored.
void KAdvColumnGrid::SetFilter(int column, const QString &condition)
{
    if (column < 0 || column >= ColCount())
        return;
    filters_[static_cast<size_t>(column)] = condition;
    if (filterActive_)
        ApplyFilter();
}

QString KAdvColumnGrid::Filter(int column) const
{
    return column >= 0 && column < ColCount() ? filters_[static_cast<size_t>(column)] : QString();
}

void KAdvColumnGrid::ClearFilters()
{
    // Empties the conditions together, so that the rows are filtered once and not once per column.
    std::fill(filters_.begin(), filters_.end(), QString());
    ApplyFilter();
}

// Switching off leaves the conditions in filters_: CompileFilters then compiles none of them, and
// switching on again brings them back.
void KAdvColumnGrid::SetFilterActive(bool active)
{
    filterActive_ = active;
    ApplyFilter();
}

// Rebuilds the shown rows from scratch inside a model reset, because filter and sort may change
// any number of rows at once. Views drop their selection and current cell on a reset, which is why
// RefilterRow avoids this path where it can.
void KAdvColumnGrid::ApplyFilter()
{
    model_->Reset([this] { Refilter(); });
}

namespace {
gridfilter::Condition::KeyKind FilterKind(TKeyKind kind)
{
    switch (kind) {
    case TKeyKind::Number: return gridfilter::Condition::KeyKind::Number;
    case TKeyKind::DateTime: return gridfilter::Condition::KeyKind::DateTime;
    case TKeyKind::Text: break;
    }
    return gridfilter::Condition::KeyKind::None;
}
} // namespace

// Reads the condition texts into compiled_, keeping only columns whose condition can hide a row.
// With filterActive_ off the loop does not run, and the empty list lets Passes accept any row.
void KAdvColumnGrid::CompileFilters()
{
    auto compiled = std::make_unique<CompiledFilters>();
    for (int c = 0; filterActive_ && c < ColCount(); ++c) {
        gridfilter::Condition condition(filters_[static_cast<size_t>(c)]);
        if (condition.MatchesAll())
            continue;
        const auto kind = FilterKind(columns_[static_cast<size_t>(c)].Key);
        const bool needsText = condition.NeedsText(kind);
        compiled->filtered.push_back({c, std::move(condition), kind, needsText});
    }
    compiled_ = std::move(compiled);
}

// A row must meet the conditions of all filtered columns; the first that fails settles it.
// compiled_ must be set beforehand, as Refilter and RefilterRow see to.
bool KAdvColumnGrid::Passes(int row) const
{
    for (const CompiledFilters::Filtered &f : compiled_->filtered) {
        double key = 0;
        const bool haveKey = f.kind != gridfilter::Condition::KeyKind::None && CellKey(f.column, row, key);
        // The cell's text is fetched only if the condition needs it or the cell has no key.
        // Without a key the kind falls back to None, so the unset key of 0 is not offered as a
        // number or date.
        const bool visible = haveKey && !f.needsText
                                 ? f.condition.Matches(QString(), f.kind, key)
                                 : f.condition.Matches(Cells(f.column, row),
                                                       haveKey ? f.kind : gridfilter::Condition::KeyKind::None, key);
        if (!visible)
            return false;
    }
    return true;
}

// Builds two maps that must agree: shown_ gives the data row at a shown position, shownIndex_ the
// position of a data row, or -1 if hidden. With five rows of which 2 and 4 pass, shown_ is {2, 4}
// and shownIndex_ is {-1, 0, -1, 1, -1}. Must run inside a model reset.
void KAdvColumnGrid::Refilter()
{
    CompileFilters();
    const int count = DataCount();
    shown_.clear();
    shownIndex_.clear();
    // Unfiltered and unsorted, shown and data rows are the same, so both maps stay empty and must
    // not be indexed.
    shownAll_ = compiled_->filtered.empty() && order_.empty();
    if (shownAll_)
        return;
    shownIndex_.assign(static_cast<size_t>(count), -1);
    shown_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Data rows count from 1. A non-empty order_ must therefore hold a row for each of the
        // count positions.
        const int row = order_.empty() ? i + 1 : order_[static_cast<size_t>(i)];
        if (!Passes(row))
            continue;
        shownIndex_[static_cast<size_t>(row - 1)] = static_cast<int>(shown_.size());
        shown_.push_back(row);
    }
}

// Brings the view up to date after a change in one data row, with the smallest notice that is
// enough: a repaint, one row put in or taken out, or a full pass.
void KAdvColumnGrid::RefilterRow(int row)
{
    // Nothing is compiled until the first filter pass has run.
    if (!compiled_)
        CompileFilters();
    if (ShowsAll() && compiled_->filtered.empty()) {
        model_->CellsChanged(row, 0);
        model_->CellsChanged(row, ColCount() - 1);
        return;
    }
    // Under a sort order shown_ is not ascending, so the search below would fail; while all rows
    // are shown there are no maps to adjust. Both cases need the full pass.
    if (!order_.empty() || ShowsAll()) {
        ApplyFilter();
        return;
    }
    const bool pass = Passes(row);
    const int at = shownIndex_[static_cast<size_t>(row - 1)];
    // The row was visible and stays so, or was hidden and stays so: at most its cells need
    // repainting.
    if (pass == (at >= 0)) {
        if (at >= 0)
            model_->dataChanged(model_->index(at, 0), model_->index(at, ColCount() - 1));
        return;
    }
    // shown_ holds data rows in ascending order: the row goes in or out at its place.
    const auto place = std::lower_bound(shown_.begin(), shown_.end(), row);
    // With shown_ {2, 4}, row 3 starting to pass gets position 1. shown_ becomes {2, 3, 4}, and
    // renumber(1) sets the positions of rows 3 and 4 to 1 and 2.
    const int position = static_cast<int>(place - shown_.begin());
    auto renumber = [this](int from) {
        for (size_t i = static_cast<size_t>(from); i < shown_.size(); ++i)
            shownIndex_[static_cast<size_t>(shown_[i] - 1)] = static_cast<int>(i);
    };
    if (pass) {
        model_->Insert(position, position, [&] {
            shown_.insert(place, row);
            renumber(position);
        });
    } else {
        // The erased row is no longer in shown_, so renumber cannot reach it and its own entry is
        // set to -1 by hand.
        model_->Remove(position, position, [&] {
            shown_.erase(place);
            shownIndex_[static_cast<size_t>(row - 1)] = -1;
            renumber(position);
        });
    }
}

void KAdvColumnGrid::CellChanged(int column, int row)
{
    const TGridColumn &col = columns_[static_cast<size_t>(column)];
    bool checked = false;
    if (!col.CheckTrue.isEmpty() && GetCheckBoxState(column, row, checked)) {
        // The text that stands for the box's state goes straight into rows_, which raises no
        // second change notice, and before the filter judges the row again.
        QString &cell = rows_[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(column)];
        cell = checked ? col.CheckTrue : col.CheckFalse;
    }
    if (filterActive_) {
        RefilterRow(row);
        return;
    }
    const int shown = ShownRow(row);
    if (shown > 0)
        model_->CellsChanged(shown, column);
}

bool KAdvColumnGrid::RowVisible(int row) const
{
    if (row == 0)
        return true;
    return ShownRow(row) > 0;
}

int KAdvColumnGrid::ShownRowCount() const
{
    return ShowsAll() ? DataCount() : static_cast<int>(shown_.size());
}

int KAdvColumnGrid::DataRow(int shownRow) const
{
    if (shownRow < 1 || shownRow > ShownRowCount())
        return -1;
    return ShowsAll() ? shownRow : shown_[static_cast<size_t>(shownRow - 1)];
}

// Data row 0 is the title and has no shown position, so it gives -1 just as a hidden row does;
// RowVisible answers for it separately.
int KAdvColumnGrid::ShownRow(int dataRow) const
{
    if (dataRow < 1 || dataRow >= RowCount())
        return -1;
    if (ShowsAll())
        return dataRow;
    const int at = shownIndex_[static_cast<size_t>(dataRow - 1)];
    return at < 0 ? -1 : at + 1;
}

// Sorts the data row numbers, not the rows themselves, into order_, from which Refilter takes its
// sequence. A column out of range removes the sorting.
void KAdvColumnGrid::SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColCount()) {
        sortColumn_ = -1;
        order_.clear();
        ApplyFilter();
        return;
    }
    const int count = DataCount();
    // Each cell's number (a key, or its text read as a number or date) orders before texts.
    std::vector<double> keys(static_cast<size_t>(count), std::nan(""));
    std::vector<QString> texts;
    const TKeyKind kind = columns_[static_cast<size_t>(column)].Key;
    bool allKeyed = true;
    for (int i = 0; i < count; ++i) {
        double key = 0;
        if (kind != TKeyKind::Text && CellKey(column, i + 1, key)) {
            keys[static_cast<size_t>(i)] = key;
            continue;
        }
        allKeyed = false;
        const QString text = Cells(column, i + 1);
        // A cell without a key is tried as a number first and then as a date, whose numeric form
        // lets it be ordered with the others. What is neither keeps NaN, the mark for text.
        if (platform::TryStrToFloat(text.trimmed(), key))
            keys[static_cast<size_t>(i)] = key;
        else if (const auto date = gridfilter::ParseDate(text))
            keys[static_cast<size_t>(i)] = platform::QDateTimeToDateTime(*date);
    }
    // Only cells marked NaN get their text here, since the comparison reads texts only when both
    // sides are NaN.
    if (!allKeyed) {
        texts.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (std::isnan(keys[static_cast<size_t>(i)]))
                texts[static_cast<size_t>(i)] = Cells(column, i + 1);
    }
    std::vector<int> rows(static_cast<size_t>(count));
    std::iota(rows.begin(), rows.end(), 1);
    const bool descending = order == Qt::DescendingOrder;
    // For cells 10, abc and 9 the rows come out as 3, 1, 2 ascending and 2, 1, 3 descending. NaN
    // is tested first because comparing it directly would give no consistent order. Descending
    // tests c > 0 instead of reversing the result, so equal cells keep their data order both ways.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const double ka = keys[static_cast<size_t>(a - 1)], kb = keys[static_cast<size_t>(b - 1)];
        const bool na = std::isnan(ka), nb = std::isnan(kb);
        int c = 0;
        if (!na && !nb)
            c = ka < kb ? -1 : (ka > kb ? 1 : 0);
        else if (na != nb)
            c = na ? 1 : -1;
        else
            c = QString::compare(texts[static_cast<size_t>(a - 1)], texts[static_cast<size_t>(b - 1)], Qt::CaseInsensitive);
        return descending ? c > 0 : c < 0;
    });
    sortColumn_ = column;
    sortOrder_ = order;
    order_ = std::move(rows);
    ApplyFilter();
}

void KAdvColumnGrid::SelectFilterItem(int column, int itemIndex)
{
    if (column < 0 || column >= ColCount())
        return;
    const std::vector<TFilterItem> &items = columns_[static_cast<size_t>(column)].FilterItems;
    if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size()))
        return;
    // Copied, so that the name and condition stay valid even if the handler changes the column's
    // FilterItems. SetFilter then applies whatever condition holds after the handler.
    const TFilterItem item = items[static_cast<size_t>(itemIndex)];
    QString condition = item.Condition;
    if (OnFilterSelect)
        OnFilterSelect(this, column, itemIndex, item.Name, condition);
    SetFilter(column, condition);
}

void KAdvColumnGrid::ShowFilterDropDown(int column)
{
    if (column < 0 || column >= ColCount() || columns_[static_cast<size_t>(column)].FilterItems.empty())
        return;
    // This runs from the header's mouse press, and an exception must not travel up through Qt's
    // event loop.
    try {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("FilterDropDown"));
        menu.setStyleSheet(QStringLiteral("QMenu { background-color: #A6CAF0; }"));
        const std::vector<TFilterItem> &items = columns_[static_cast<size_t>(column)].FilterItems;
        for (size_t i = 0; i < items.size(); ++i)
            menu.addAction(items[i].Name)->setData(static_cast<int>(i));
        const int x = horizontalHeader()->sectionViewportPosition(column);
        const QPoint below = horizontalHeader()->mapToGlobal(QPoint(x, horizontalHeader()->height()));
        // The menu returns null when it is dismissed without a choice, and the filter then stays
        // as it was.
        if (QAction *chosen = menu.exec(below))
            SelectFilterItem(column, chosen->data().toInt());
    } catch (const std::exception &e) {
        platform::Dialogs().MessageDlg(QString::fromUtf8(e.what()), platform::MsgDlgType::Error, platform::mbOK);
    }
}
