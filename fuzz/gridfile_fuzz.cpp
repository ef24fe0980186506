// The grid file as a page's grid opens it: a file that is refused (the reason thrown)
// leaves every cell and check box as it was; one that loads is saved and opened again into
// a new grid with the same cells and check boxes.
#include <QString>
#include <stdexcept>
#include <vector>

#include "fuzzenv.h"
#include "shell/advcolumngrid.h"

namespace {

// Every cell, title row included, and every check box with its state.
std::vector<QString> Contents(const KAdvColumnGrid &grid)
{
    std::vector<QString> cells{QString::number(grid.ColCount()), QString::number(grid.RowCount())};
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColCount(); ++c) {
            bool checked = false;
            const bool box = grid.GetCheckBoxState(c, r, checked);
            cells.push_back(grid.Cells(c, r) + (box ? (checked ? QStringLiteral("|x") : QStringLiteral("|o")) : QString()));
        }
    }
    return cells;
}

// What the grid holds before each input: a title row, two rows and a check box.
void Fill(KAdvColumnGrid &grid)
{
    grid.SetColCount(3);
    grid.SetRowCount(3);
    const char *texts[3][3] = {{"Item", "Data Point", "Enable"}, {"1", "H2S, ppm", ""}, {"2", "Quote \"x\"", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromLatin1(texts[r][c]));
    grid.AddCheckBox(2, 1, true);
}

// Empties a grid: no columns, only the title row, so no cell and no check box.
void Empty(KAdvColumnGrid &grid)
{
    grid.SetColCount(0);
    grid.SetRowCount(1);
}

// The grids, made once (a grid is a table view with its headers and models: making two for
// every input cost far more than the reading); each run leaves them empty.
KAdvColumnGrid *grid = nullptr;
KAdvColumnGrid *reopened = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    grid = new KAdvColumnGrid;
    reopened = new KAdvColumnGrid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzenv::SettleAtEnd settle;
    struct EmptyAtEnd {
        ~EmptyAtEnd()
        {
            Empty(*grid);
            Empty(*reopened);
        }
    } emptyAtEnd;
    const QString path = fuzzenv::WriteFile("input.tvar", data, size);
    Fill(*grid);
    const std::vector<QString> before = Contents(*grid);
    try {
        grid->LoadFromFile(path);
    } catch (const std::runtime_error &) {
        FUZZ_CHECK(Contents(*grid) == before);
        return 0;
    }
    const std::vector<QString> loaded = Contents(*grid);
    const QString saved = fuzzenv::Path("saved.tvar");
    grid->SaveToFile(saved);
    reopened->LoadFromFile(saved);
    FUZZ_CHECK(Contents(*reopened) == loaded);
    return 0;
}
