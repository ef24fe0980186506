#pragma once
// The column grid's table model: the view's window onto the grid. Its rows are the grid's
// rows as shown (filtered and sorted); cells are read from the grid on demand, so no object
// is made per cell. The grid announces its changes through the helpers below.
#include <QAbstractTableModel>
#include <functional>

class KAdvColumnGrid;

class KGridModel : public QAbstractTableModel {
public:
    explicit KGridModel(KAdvColumnGrid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Each runs change between the model's begin and end notices. Rows are the view's,
    // counted from 0.
    void Reset(const std::function<void()> &change);
    void Insert(int first, int last, const std::function<void()> &change);
    void Remove(int first, int last, const std::function<void()> &change);
    // False (nothing changed) when the view refuses the move.
    bool Move(int from, int to, const std::function<void()> &change);
    // One cell of a shown row (1 = the first row under the title), and a column's title.
    void CellsChanged(int shownRow, int column);
    void HeaderChanged(int column);

private:
    KAdvColumnGrid *grid_;
};
