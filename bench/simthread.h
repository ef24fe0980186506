#pragma once
// Work done on the thread of a simulated analyzer that runs on a thread of its own
// (sim::AnalyzerThread), the caller waiting for it.
#include <QMetaObject>
#include <type_traits>

#include "simanalyzer.h"

namespace benchsim {

// Runs work on the analyzer's thread and gives back what it returns.
template <class Work>
auto OnAnalyzerThread(sim::SimAnalyzer *analyzer, Work work)
{
    if constexpr (std::is_void_v<decltype(work())>) {
        QMetaObject::invokeMethod(analyzer, work, Qt::BlockingQueuedConnection);
    } else {
        decltype(work()) result{};
        QMetaObject::invokeMethod(analyzer, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

} // namespace benchsim
