#pragma once
// The grid file: our JSON document of a column grid's cells, title row first, and its check
// boxes. Reading checks the whole file before anything is handed back, so a grid changes
// only for a file that is valid throughout.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The largest grid, which its file may not exceed either.
constexpr int kGridMaxColumns = 1024;
constexpr int kGridMaxRows = 2000000;

struct GridFileCheck {
    int column = 0;
    int row = 0;  // a data row: 1 and up
    bool checked = false;
};

struct GridFileContents {
    int columns = 0;
    std::vector<QStringList> rows;  // rows[0]: the column titles; each row holds `columns` cells
    std::vector<GridFileCheck> checks;
};

QByteArray GridFileBytes(const GridFileContents &contents);

// The contents of a valid grid file; throws std::runtime_error with the reason otherwise.
// requiredColumns >= 0: a file with another number of columns is refused.
GridFileContents ReadGridFile(const QString &fileName, int requiredColumns = -1);
