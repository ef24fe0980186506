#include "shell/advcolumngrid.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QXmlStreamWriter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/convert.h"
#include "platform/csv.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/settings.h"
#include "shell/gridfilter.h"

namespace {

constexpr const char *kGridFormat = "KorrinGrid";
constexpr int kGridVersion = 1;
constexpr qint64 kMaxGridFileBytes = 256LL * 1024 * 1024;
constexpr int kMaxColumns = 1024;
constexpr int kMaxRows = 2000000;

[[noreturn]] void Fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// Writes bytes through a temporary file renamed over the target.
void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QString message;
    if (!platform::SaveWhole(fileName, bytes, &message))
        Fail(message);
}

// The editors of combo columns: a drop-down list of the column's items, editable for an
// edit combo.
class ComboDelegate : public QStyledItemDelegate {
public:
    explicit ComboDelegate(KAdvColumnGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridColumn &column = grid_->Column(index.column());
        if (column.Editor != TEditorType::edComboEdit && column.Editor != TEditorType::edComboList)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(column.ComboItems);
        box->setEditable(column.Editor == TEditorType::edComboEdit);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    KAdvColumnGrid *grid_;
};

} // namespace

// --- the table model -------------------------------------------------------------------

// The view's window onto the grid: rows as shown (filtered and sorted), cells read from the
// grid on demand.
class KGridModel : public QAbstractTableModel {
public:
    explicit KGridModel(KAdvColumnGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : grid_->ShownRowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : grid_->ColCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = grid_->DataRow(index.row() + 1);
        const int column = index.column();
        if (row < 1 || column < 0 || column >= grid_->ColCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return grid_->Cells(column, row);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(grid_->Column(column).Alignment);
        case Qt::CheckStateRole: {
            bool checked = false;
            if (!grid_->GetCheckBoxState(column, row, checked))
                return {};
            return checked ? Qt::Checked : Qt::Unchecked;
        }
        default:
            return {};
        }
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const int row = grid_->DataRow(index.row() + 1);
        if (row < 1)
            return false;
        if (role == Qt::CheckStateRole) {
            if (!grid_->HasCheckBox(index.column(), row))
                return false;
            grid_->SetCheckBoxState(index.column(), row, value.toInt() == Qt::Checked);
            return true;
        }
        if (role != Qt::EditRole)
            return false;
        grid_->SetCells(index.column(), row, value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        const int row = grid_->DataRow(index.row() + 1);
        if (grid_->Column(index.column()).Editor != TEditorType::edNone)
            flags |= Qt::ItemIsEditable;
        if (grid_->HasCheckBox(index.column(), row))
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (section < 0 || section >= grid_->ColCount())
                return {};
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return grid_->Column(section).Header;
            return {};
        }
        if (role == Qt::DisplayRole)
            return section + 1;
        return {};
    }

    void Reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    void CellsChanged(int shownRow, int column)
    {
        const QModelIndex at = index(shownRow - 1, column);
        emit dataChanged(at, at);
    }
    void Insert(int first, int last, const std::function<void()> &change)
    {
        beginInsertRows({}, first, last);
        change();
        endInsertRows();
    }
    void Remove(int first, int last, const std::function<void()> &change)
    {
        beginRemoveRows({}, first, last);
        change();
        endRemoveRows();
    }
    bool Move(int from, int to, const std::function<void()> &change)
    {
        // beginMoveRows takes the destination as the row before which the moved one lands.
        if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
            return false;
        change();
        endMoveRows();
        return true;
    }
    void HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }
    void ColumnsReset(const std::function<void()> &change) { Reset(change); }

private:
    KAdvColumnGrid *grid_;
};

// --- KAdvColumnGrid ----------------------------------------------------------------------

KAdvColumnGrid::KAdvColumnGrid(QWidget *owner) : QTableView(owner), model_(new KGridModel(this))
{
    setModel(model_);
    setHorizontalHeader(new KGridHeader(this));
    setItemDelegate(new ComboDelegate(this));
    verticalHeader()->setDefaultSectionSize(21);
    verticalHeader()->setMinimumSectionSize(1);
    // Every row has the same height: the view then never measures rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    AlarmColor = Color();
    savedColour_ = Color();
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (movingSection_)
            return;
        // The header only shows the move; the rows themselves change places in the model.
        movingSection_ = true;
        verticalHeader()->moveSection(newVisual, oldVisual);
        MoveRow(DataRow(oldVisual + 1), DataRow(newVisual + 1));
        movingSection_ = false;
        // Listeners hear of the move once: the header's own signal also fires for the
        // section moved back above.
        emit rowMoved(oldVisual + 1, newVisual + 1);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!sizeKey_.isEmpty())
            SaveColumnSizes();
    });
}

KAdvColumnGrid::~KAdvColumnGrid() = default;

int KAdvColumnGrid::AddColumn(const QString &name, const QString &header, int width)
{
    const int column = ColCount();
    SetColCount(column + 1);
    columns_[static_cast<size_t>(column)].Name = name;
    columns_[static_cast<size_t>(column)].Width = width;
    SetCells(column, 0, header);
    setColumnWidth(column, width);
    return column;
}

int KAdvColumnGrid::ColCount() const { return static_cast<int>(columns_.size()); }

void KAdvColumnGrid::SetColCount(int count)
{
    count = std::clamp(count, 0, kMaxColumns);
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

TGridColumn &KAdvColumnGrid::Column(int column) { return columns_.at(static_cast<size_t>(column)); }

const TGridColumn &KAdvColumnGrid::Column(int column) const { return columns_.at(static_cast<size_t>(column)); }

int KAdvColumnGrid::ColumnByName(const QString &name) const
{
    for (int c = 0; c < ColCount(); ++c)
        if (columns_[static_cast<size_t>(c)].Name == name)
            return c;
    return -1;
}

int KAdvColumnGrid::DataCount() const { return source_ ? source_->Count() : static_cast<int>(rows_.size()); }

int KAdvColumnGrid::RowCount() const { return DataCount() + 1; }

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
    if (row < 1 || row >= RowCount())
        return nullptr;
    OwnRows();
    return &rows_[static_cast<size_t>(row - 1)];
}

void KAdvColumnGrid::SetRowCount(int count)
{
    count = std::clamp(count, 1, kMaxRows) - 1;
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
    if (ShowsAll()) {
        if (count > old)
            model_->Insert(old, count - 1, [&] { rows_.resize(static_cast<size_t>(count), empty); });
        else
            model_->Remove(count, old - 1, [&] { rows_.resize(static_cast<size_t>(count), empty); });
        return;
    }
    if (count < old) {
        model_->Reset([&] {
            rows_.resize(static_cast<size_t>(count), empty);
            Refilter();
        });
        return;
    }
    // New rows at the end: those that pass the filter are shown below the others.
    rows_.resize(static_cast<size_t>(count), empty);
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
    return static_cast<size_t>(column) < r.cells.size() ? r.cells[static_cast<size_t>(column)] : QString();
}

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
    if (cell == text)
        return;
    cell = text;
    CellChanged(column, row);
}

void KAdvColumnGrid::RefreshHeader(int column)
{
    model_->HeaderChanged(column);
}

void KAdvColumnGrid::MoveRow(int from, int to)
{
    if (from < 1 || to < 1 || from >= RowCount() || to >= RowCount() || from == to)
        return;
    OwnRows();
    auto move = [&] {
        Row row = std::move(rows_[static_cast<size_t>(from - 1)]);
        rows_.erase(rows_.begin() + (from - 1));
        rows_.insert(rows_.begin() + (to - 1), std::move(row));
    };
    if (ShowsAll() && order_.empty()) {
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

void KAdvColumnGrid::SetRowMoving(bool moving)
{
    rowMoving_ = moving;
    verticalHeader()->setSectionsMovable(moving);
}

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
    if (source_ || column < 0 || column >= ColCount() || row < 1 || row >= RowCount())
        return false;
    const Row &r = rows_[static_cast<size_t>(row - 1)];
    return !r.checks.empty() && r.checks[static_cast<size_t>(column)] >= 0;
}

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
    return static_cast<int>(col.ComboItems.indexOf(Cells(column, row)));
}

// --- filters and order -------------------------------------------------------------------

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
    std::fill(filters_.begin(), filters_.end(), QString());
    ApplyFilter();
}

void KAdvColumnGrid::SetFilterActive(bool active)
{
    filterActive_ = active;
    ApplyFilter();
}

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

struct KAdvColumnGrid::CompiledFilters {
    struct Filtered {
        int column;
        gridfilter::Condition condition;
        gridfilter::Condition::KeyKind kind;
        bool needsText;
    };
    std::vector<Filtered> filtered;
};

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

bool KAdvColumnGrid::Passes(int row) const
{
    for (const CompiledFilters::Filtered &f : compiled_->filtered) {
        double key = 0;
        const bool haveKey = f.kind != gridfilter::Condition::KeyKind::None && CellKey(f.column, row, key);
        const bool visible = haveKey && !f.needsText
                                 ? f.condition.Matches(QString(), f.kind, key)
                                 : f.condition.Matches(Cells(f.column, row),
                                                       haveKey ? f.kind : gridfilter::Condition::KeyKind::None, key);
        if (!visible)
            return false;
    }
    return true;
}

void KAdvColumnGrid::Refilter()
{
    CompileFilters();
    const int count = DataCount();
    shown_.clear();
    shownIndex_.clear();
    shownAll_ = compiled_->filtered.empty() && order_.empty();
    if (shownAll_)
        return;
    shownIndex_.assign(static_cast<size_t>(count), -1);
    shown_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int row = order_.empty() ? i + 1 : order_[static_cast<size_t>(i)];
        if (!Passes(row))
            continue;
        shownIndex_[static_cast<size_t>(row - 1)] = static_cast<int>(shown_.size());
        shown_.push_back(row);
    }
}

void KAdvColumnGrid::RefilterRow(int row)
{
    if (!compiled_)
        CompileFilters();
    if (ShowsAll() && compiled_->filtered.empty()) {
        model_->CellsChanged(row, 0);
        model_->CellsChanged(row, ColCount() - 1);
        return;
    }
    if (!order_.empty() || ShowsAll()) {
        ApplyFilter();
        return;
    }
    const bool pass = Passes(row);
    const int at = shownIndex_[static_cast<size_t>(row - 1)];
    if (pass == (at >= 0)) {
        if (at >= 0)
            model_->dataChanged(model_->index(at, 0), model_->index(at, ColCount() - 1));
        return;
    }
    // shown_ holds data rows in ascending order: the row goes in or out at its place.
    const auto place = std::lower_bound(shown_.begin(), shown_.end(), row);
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

int KAdvColumnGrid::ShownRow(int dataRow) const
{
    if (dataRow < 1 || dataRow >= RowCount())
        return -1;
    if (ShowsAll())
        return dataRow;
    const int at = shownIndex_[static_cast<size_t>(dataRow - 1)];
    return at < 0 ? -1 : at + 1;
}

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
        if (platform::TryStrToFloat(text.trimmed(), key))
            keys[static_cast<size_t>(i)] = key;
        else if (const auto date = gridfilter::ParseDate(text))
            keys[static_cast<size_t>(i)] = platform::QDateTimeToDateTime(*date);
    }
    if (!allKeyed) {
        texts.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (std::isnan(keys[static_cast<size_t>(i)]))
                texts[static_cast<size_t>(i)] = Cells(column, i + 1);
    }
    std::vector<int> rows(static_cast<size_t>(count));
    std::iota(rows.begin(), rows.end(), 1);
    const bool descending = order == Qt::DescendingOrder;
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
    try {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("FilterDropDown"));
        menu.setStyleSheet(QStringLiteral("QMenu { background-color: #A6CAF0; }"));
        const std::vector<TFilterItem> &items = columns_[static_cast<size_t>(column)].FilterItems;
        for (size_t i = 0; i < items.size(); ++i)
            menu.addAction(items[i].Name)->setData(static_cast<int>(i));
        const int x = horizontalHeader()->sectionViewportPosition(column);
        const QPoint below = horizontalHeader()->mapToGlobal(QPoint(x, horizontalHeader()->height()));
        if (QAction *chosen = menu.exec(below))
            SelectFilterItem(column, chosen->data().toInt());
    } catch (const std::exception &e) {
        platform::Dialogs().MessageDlg(QString::fromUtf8(e.what()), platform::MsgDlgType::Error, platform::mbOK);
    }
}

// --- files and exports -----------------------------------------------------------------

std::vector<int> KAdvColumnGrid::ShownRows() const
{
    const int count = ShownRowCount();
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(count) + 1);
    rows.push_back(0);
    for (int shown = 1; shown <= count; ++shown)
        rows.push_back(DataRow(shown));
    return rows;
}

std::vector<int> KAdvColumnGrid::ShownColumns() const
{
    std::vector<int> columns;
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void KAdvColumnGrid::SaveToFile(const QString &fileName) const
{
    QJsonArray rows;
    QJsonArray checks;
    for (int row = 0; row < RowCount(); ++row) {
        QJsonArray cells;
        for (int c = 0; c < ColCount(); ++c) {
            cells.append(Cells(c, row));
            bool checked = false;
            if (GetCheckBoxState(c, row, checked))
                checks.append(QJsonArray{c, row, checked});
        }
        rows.append(cells);
    }
    const QJsonObject root{{QStringLiteral("format"), QString::fromLatin1(kGridFormat)},
                           {QStringLiteral("version"), kGridVersion},
                           {QStringLiteral("columns"), ColCount()},
                           {QStringLiteral("rows"), rows},
                           {QStringLiteral("checks"), checks}};
    WriteWhole(fileName, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

void KAdvColumnGrid::LoadFromFile(const QString &fileName, int requiredColumns)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Unable to open \"%1\": %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxGridFileBytes)
        Fail(QStringLiteral("\"%1\" is too large for a grid file.").arg(fileName));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QString bad = QStringLiteral("\"%1\" is not a grid file: %2").arg(fileName);
    if (parseError.error != QJsonParseError::NoError)
        Fail(bad.arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kGridFormat))
        Fail(bad.arg(QStringLiteral("no grid format mark")));
    if (root.value(QStringLiteral("version")).toInt() != kGridVersion)
        Fail(bad.arg(QStringLiteral("unknown version")));
    const int columns = root.value(QStringLiteral("columns")).toInt(-1);
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    if (columns < 0 || columns > kMaxColumns)
        Fail(bad.arg(QStringLiteral("column count out of range")));
    if (requiredColumns >= 0 && columns != requiredColumns)
        Fail(QStringLiteral("\"%1\" holds %2 columns; this table has %3.").arg(fileName).arg(columns).arg(requiredColumns));
    if (rows.isEmpty() || rows.size() > kMaxRows)
        Fail(bad.arg(QStringLiteral("row count out of range")));
    std::vector<QStringList> cells;
    cells.reserve(static_cast<size_t>(rows.size()));
    for (const QJsonValue &row : rows) {
        const QJsonArray values = row.toArray();
        if (!row.isArray() || values.size() != columns)
            Fail(bad.arg(QStringLiteral("row %1 does not have %2 cells").arg(cells.size()).arg(columns)));
        QStringList texts;
        for (const QJsonValue &value : values) {
            if (!value.isString())
                Fail(bad.arg(QStringLiteral("a cell of row %1 is not text").arg(cells.size())));
            texts << value.toString();
        }
        cells.push_back(texts);
    }
    struct Check {
        int column, row;
        bool checked;
    };
    std::vector<Check> checks;
    for (const QJsonValue &value : root.value(QStringLiteral("checks")).toArray()) {
        const QJsonArray check = value.toArray();
        const int c = check.at(0).toInt(-1);
        const int r = check.at(1).toInt(-1);
        if (check.size() != 3 || c < 0 || c >= columns || r < 1 || r >= static_cast<int>(cells.size()) ||
            !check.at(2).isBool())
            Fail(bad.arg(QStringLiteral("a check box lies outside the grid")));
        checks.push_back(Check{c, r, check.at(2).toBool()});
    }

    // The whole file is valid: only now does the grid change.
    SetColCount(columns);
    model_->Reset([&] {
        source_.reset();
        rows_.assign(cells.size() - 1, Row{});
        for (size_t r = 1; r < cells.size(); ++r) {
            Row &row = rows_[r - 1];
            row.cells.resize(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.cells[static_cast<size_t>(c)] = cells[r][c];
        }
        for (const Check &check : checks) {
            Row &row = rows_[static_cast<size_t>(check.row - 1)];
            if (row.checks.empty())
                row.checks.assign(static_cast<size_t>(columns), -1);
            row.checks[static_cast<size_t>(check.column)] = check.checked ? 1 : 0;
        }
        order_.clear();
        sortColumn_ = -1;
        Refilter();
    });
    for (int c = 0; c < columns; ++c)
        SetCells(c, 0, cells[0][c]);
}

std::vector<int> KAdvColumnGrid::ExportedRows(const std::vector<int> &columns) const
{
    std::vector<int> rows = ShownRows();
    // Empty rows below the last filled one (a table keeps one for the next entry) are left out.
    const auto empty = [&](int row) {
        return std::all_of(columns.begin(), columns.end(), [&](int c) { return Cells(c, row).isEmpty(); });
    };
    while (rows.size() > 1 && empty(rows.back()))
        rows.pop_back();
    return rows;
}

std::optional<platform::TDateTime> KAdvColumnGrid::CellDateTime(int column, int row) const
{
    if (row < 1 || Column(column).Key != TKeyKind::DateTime)
        return std::nullopt;
    double key = 0;
    if (CellKey(column, row, key))
        return key;
    if (const std::optional<QDateTime> when = gridfilter::ParseDate(Cells(column, row)))
        return platform::QDateTimeToDateTime(*when);
    return std::nullopt;
}

void KAdvColumnGrid::SaveToCSV(const QString &fileName, QChar delimiter) const
{
    // The byte-order mark tells spreadsheets that the file is UTF-8. Cells are written as
    // shown (numbers with '.'), except date-times: ISO 8601, which spreadsheets of every
    // region read as dates, where the region's own date would be text in another region.
    std::string text = "\xEF\xBB\xBF";
    const std::vector<int> columns = ShownColumns();
    for (int row : ExportedRows(columns)) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += delimiter.toLatin1();
            const std::optional<platform::TDateTime> when = CellDateTime(columns[i], row);
            const QString cell = when ? platform::DateTimeToIsoStr(*when) : Cells(columns[i], row);
            text += platform::CsvField(cell.toStdString(), delimiter.toLatin1());
        }
        text += "\r\n";
    }
    WriteWhole(fileName, QByteArray::fromStdString(text));
}

void KAdvColumnGrid::SaveToXLS(const QString &fileName, const QString &sheetName) const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    const QString dateStyle = QStringLiteral("DateTime");
    xml.writeDefaultNamespace(ns);
    xml.writeNamespace(ns, QStringLiteral("ss"));
    xml.writeStartElement(ns, QStringLiteral("Workbook"));
    xml.writeStartElement(ns, QStringLiteral("Styles"));
    xml.writeStartElement(ns, QStringLiteral("Style"));
    xml.writeAttribute(ns, QStringLiteral("ID"), dateStyle);
    xml.writeEmptyElement(ns, QStringLiteral("NumberFormat"));
    xml.writeAttribute(ns, QStringLiteral("Format"), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(ns, QStringLiteral("Worksheet"));
    xml.writeAttribute(ns, QStringLiteral("Name"), sheetName);
    xml.writeStartElement(ns, QStringLiteral("Table"));
    const std::vector<int> columns = ShownColumns();
    for (int c : columns) {
        xml.writeEmptyElement(ns, QStringLiteral("Column"));
        xml.writeAttribute(ns, QStringLiteral("Width"), QString::number(columnWidth(c) * 3 / 4));
    }
    for (int row : ExportedRows(columns)) {
        xml.writeStartElement(ns, QStringLiteral("Row"));
        for (int c : columns) {
            // Each cell typed by its column: a number column's numbers are numbers, a date
            // column's date-times are dates, and every other text stays the text it is
            // ("00123" is not turned into 123). The title row is text.
            const QString text = Cells(c, row);
            const TKeyKind kind = row > 0 ? Column(c).Key : TKeyKind::Text;
            double key = 0;
            QString type = QStringLiteral("String"), data = text;
            if (kind == TKeyKind::Number && (CellKey(c, row, key) || platform::TryStrToFloat(text, key))) {
                type = QStringLiteral("Number");
                data = platform::FloatToStr(key);
            } else if (const std::optional<platform::TDateTime> when = CellDateTime(c, row)) {
                type = QStringLiteral("DateTime");
                data = platform::DateTimeToQDateTime(*when).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
            }
            xml.writeStartElement(ns, QStringLiteral("Cell"));
            if (type == QLatin1String("DateTime"))
                xml.writeAttribute(ns, QStringLiteral("StyleID"), dateStyle);
            if (!text.isEmpty()) {
                xml.writeStartElement(ns, QStringLiteral("Data"));
                xml.writeAttribute(ns, QStringLiteral("Type"), type);
                xml.writeCharacters(data);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    WriteWhole(fileName, bytes);
}

void KAdvColumnGrid::CopySelectionToClipboard() const
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    // The rows as shown (only those that pass the filter, in the order on screen) and the
    // columns shown.
    std::vector<int> columns;
    for (int c = left; c <= right; ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    QString text;
    for (int r = top; r <= bottom; ++r) {
        const int row = DataRow(r + 1);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += QLatin1Char('\t');
            if (selectionModel()->isSelected(model_->index(r, columns[i])))
                text += Cells(columns[i], row);
        }
        if (r < bottom)
            text += QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void KAdvColumnGrid::AutoSizeColumns() { resizeColumnsToContents(); }

void KAdvColumnGrid::SetColumnSizeKey(const QString &key, const QString &section)
{
    sizeKey_ = key;
    sizeSection_ = section;
}

void KAdvColumnGrid::SaveColumnSizes() const
{
    if (sizeKey_.isEmpty())
        return;
    platform::RegistryIni registry(sizeKey_);
    for (int c = 0; c < ColCount(); ++c)
        registry.WriteInteger(sizeSection_, QStringLiteral("Col%1").arg(c), columnWidth(c));
    if (!registry.Flush())
        qWarning("Column widths could not be stored: %s", qPrintable(registry.ErrorString()));
}

void KAdvColumnGrid::LoadColumnSizes()
{
    if (sizeKey_.isEmpty())
        return;
    const QString key = sizeKey_;
    sizeKey_.clear();  // applying the widths must not store them again half-way
    {
        const platform::RegistryIni registry(key);
        for (int c = 0; c < ColCount(); ++c) {
            const int width = registry.ReadInteger(sizeSection_, QStringLiteral("Col%1").arg(c), -1);
            if (width >= 0 && width <= 10000)
                setColumnWidth(c, width);
        }
    }
    sizeKey_ = key;
}

// --- the control protocol ----------------------------------------------------------------

QColor KAdvColumnGrid::Color() const { return palette().color(QPalette::Base); }

void KAdvColumnGrid::SetColor(const QColor &colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void KAdvColumnGrid::FireBeforePostEvent(bool &canPost)
{
    canPost = true;
    if (BeforePost)
        BeforePost(this, canPost);
}

void KAdvColumnGrid::DoBeforePost(platform::TMessage &message)
{
    bool canPost = true;
    FireBeforePostEvent(canPost);
    if (!canPost)
        message.Result = 1;
}

void KAdvColumnGrid::Dispatch(platform::TMessage &message)
{
    try {
        if (message.Msg == platform::KM_BEFOREPOST)
            DoBeforePost(message);
    } catch (const std::exception &e) {
        // A failed handler must never let a save look successful.
        qWarning("KM_BEFOREPOST failed on grid \"%s\": %s", qPrintable(objectName()), e.what());
        message.Result = 1;
    } catch (...) {
        qWarning("KM_BEFOREPOST failed on grid \"%s\"", qPrintable(objectName()));
        message.Result = 1;
    }
}

QWidget *KAdvColumnGrid::FindMe() { return ShowParentForm(this); }

bool KAdvColumnGrid::CanTakeFocus() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

void KAdvColumnGrid::ReportError(const QString &text)
{
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    const bool inStatusBars = ShowControlError(this, FindMe(), text);
    if (CanTakeFocus()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString note = QStringLiteral("* Note:  Error applies to an item that is currently disabled.\n\nItem name:  ") +
                         objectName() + QStringLiteral("\nItem type:  ") +
                         QString::fromLatin1(metaObject()->className());
    // A null form has no status bars: the note always comes in a box below the grid.
    ShowControlError(this, nullptr, inStatusBars ? text + QStringLiteral("\n\n") + note : note);
}

bool KAdvColumnGrid::ReportWarning(const QString &text)
{
    Beep();
    if (Color() != AlarmColor)
        savedColour_ = Color();
    SetColor(AlarmColor);
    FindMe();
    const bool yes = platform::Dialogs().MessageDlg(text + QStringLiteral("\n\nContinue?"), platform::MsgDlgType::Warning,
                                                    platform::mbYesNo, 0) == platform::mrYes;
    if (yes)
        SetColor(savedColour_);
    setFocus(Qt::OtherFocusReason);
    return yes;
}

void KAdvColumnGrid::keyPressEvent(QKeyEvent *event)
{
    try {
        HelpKey(this, event, HelpContextTERVO);
        if (event->matches(QKeySequence::Copy)) {
            CopySelectionToClipboard();
            event->accept();
            return;
        }
    } catch (const std::exception &e) {
        qWarning("Key on grid \"%s\" failed: %s", qPrintable(objectName()), e.what());
    }
    QTableView::keyPressEvent(event);
}

// --- KGridHeader -------------------------------------------------------------------------

KGridHeader::KGridHeader(KAdvColumnGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

QRect KGridHeader::ArrowRect(const QRect &section) const
{
    const int size = std::min(12, section.height() - 4);
    return QRect(section.right() - size - 3, section.center().y() - size / 2, size, size);
}

void KGridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int column = 0; column < grid_->ColCount(); ++column) {
        if (grid_->Column(column).FilterItems.empty() || isSectionHidden(column))
            continue;
        const QRect arrow = ArrowRect(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
        // A column with a condition in force shows its arrow in blue.
        const QString condition = grid_->Filter(column);
        const bool filtered = !condition.isEmpty() && condition != QLatin1String("*");
        painter.setBrush(filtered ? QColor(0, 0, 255) : palette().color(QPalette::ButtonText));
        QPainterPath path;
        path.moveTo(arrow.left(), arrow.top() + arrow.height() / 3.0);
        path.lineTo(arrow.right(), arrow.top() + arrow.height() / 3.0);
        path.lineTo(arrow.center().x() + 0.5, arrow.bottom() - arrow.height() / 4.0);
        path.closeSubpath();
        painter.drawPath(path);
    }
}

void KGridHeader::mousePressEvent(QMouseEvent *event)
{
    const int column = logicalIndexAt(event->position().toPoint());
    if (column >= 0 && column < grid_->ColCount() && !grid_->Column(column).FilterItems.empty()) {
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        if (ArrowRect(section).contains(event->position().toPoint())) {
            event->accept();
            grid_->ShowFilterDropDown(column);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}
