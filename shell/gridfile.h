#pragma once
// The grid file: our JSON document of a column grid's cells, title row first, and its check
// boxes. Reading checks the whole file before anything is handed back, so a grid changes
// only for a file that is valid throughout. The time stamps of a date-time column are held
// in ISO 8601, the same in every region, and shown in the desktop's way.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/convert.h"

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

// The time stamps of a date-time column as its grid file holds them, one for each text: ISO
// 8601 ("2026-12-18 01:06:07", or the date alone), as files are written, or the regional
// text of a file of an earlier version, which held the short date and long time of the
// desktop that saved it. Such texts are all read in the one format that reads every one
// of them: the desktop's own if it does, otherwise that of the first known locale that does.
// Nothing for a text that names no time (empty, "Invalid").
std::vector<std::optional<platform::TDateTime>> ReadGridTimeStamps(const QStringList &texts);
