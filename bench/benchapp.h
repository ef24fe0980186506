#pragma once
// The main of a benchmark that needs the application object: offscreen, with settings and
// data folders of its own (not the user's), then the benchmarks of the program as
// benchmain::Run runs them (failing when one reports an error).
#include <QApplication>
#include <QTemporaryDir>

#include "bench/benchmain.h"

namespace benchapp {

inline int Run(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    return benchmain::Run(argc, argv);
}

} // namespace benchapp
