#pragma once
// The entry of a benchmark of windows: an application on the offscreen
// platform (unless the caller chose one), the object tree's root, the
// benchmarks, then `after` while the application still lives.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>

#include "grafon/obj.h"

inline int RunOffscreenBenchmarks(int argc, char** argv,
                                  const std::function<void()>& after = {}) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after) after();
    return 0;
}
