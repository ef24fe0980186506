/*
 * Presents the grid to Qt's views without storing cells: each query turns a view row into a data
 * row through DataRow and reads the grid. Edits go the same way back into the grid. Changes in the
 * row set have to run through Reset, Insert, Remove or Move, which set the begin and end notices
 * around the change so that views never see the two out of step.
 */
#include "shell/gridmodel.h"

#include "shell/advcolumngrid.h"

KGridModel::KGridModel(KAdvColumnGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

// A table has no child rows, so a valid parent gets 0.
int KGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->ShownRowCount();
}

int KGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : grid_->ColCount();
}

QVariant KGridModel::data(const QModelIndex &index, int role) const
{
    // View rows count from 0, shown rows from 1. If only data rows 2 and 4 are shown, view row 1
    // is shown row 2 and thus data row 4. A row out of range gives -1 and is answered with an
    // empty value.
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
        // An empty value, unlike Unchecked, makes the view draw no box at all.
        if (!grid_->GetCheckBoxState(column, row, checked))
            return {};
        return checked ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return {};
    }
}

bool KGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = grid_->DataRow(index.row() + 1);
    if (row < 1)
        return false;
    if (role == Qt::CheckStateRole) {
        if (!grid_->HasCheckBox(index.column(), row))
            return false;
        // Anything but Checked, a partial state included, clears the box.
        grid_->SetCheckBoxState(index.column(), row, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    grid_->SetCells(index.column(), row, value.toString());
    return true;
}

Qt::ItemFlags KGridModel::flags(const QModelIndex &index) const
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

QVariant KGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= grid_->ColCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return grid_->Column(section).Header;
        return {};
    }
    // The row numbers at the side count shown rows, so they run on without gaps under a filter and
    // do not name data rows.
    if (role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void KGridModel::Reset(const std::function<void()> &change)
{
    // The change must happen between the two notices: views discard their indexes and selection at
    // the end and then read the new rows.
    beginResetModel();
    change();
    endResetModel();
}

void KGridModel::Insert(int first, int last, const std::function<void()> &change)
{
    // first and last are the positions the new rows will have once change has run, and change must
    // add exactly that many.
    beginInsertRows({}, first, last);
    change();
    endInsertRows();
}

void KGridModel::Remove(int first, int last, const std::function<void()> &change)
{
    beginRemoveRows({}, first, last);
    change();
    endRemoveRows();
}

// Moving row 1 to 3 passes 4 as the destination, moving row 3 to 1 passes 1. Qt refuses a move
// onto the row's own place, and change is then not run.
bool KGridModel::Move(int from, int to, const std::function<void()> &change)
{
    // beginMoveRows takes the destination as the row before which the moved one lands.
    if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
        return false;
    change();
    endMoveRows();
    return true;
}

void KGridModel::CellsChanged(int shownRow, int column)
{
    const QModelIndex at = index(shownRow - 1, column);
    emit dataChanged(at, at);
}

void KGridModel::HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }
