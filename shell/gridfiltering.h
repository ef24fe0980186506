#pragma once
// The filters of a grid's columns, compiled: each filtered column's condition read once and
// applied to every row. Private to the grid's own files.
#include <vector>

#include "shell/advcolumngrid.h"
#include "shell/gridfilter.h"

struct KAdvColumnGrid::CompiledFilters {
    struct Filtered {
        int column;
        gridfilter::Condition condition;
        gridfilter::Condition::KeyKind kind;
        bool needsText;
    };
    std::vector<Filtered> filtered;
};
