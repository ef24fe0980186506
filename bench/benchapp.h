#pragma once
// The main of a benchmark that needs the application object: offscreen, with settings and
// data folders of its own (not the user's), then every benchmark of the program.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace benchapp {

inline int Run(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchapp
