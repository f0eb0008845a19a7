#pragma once
// The entry of a benchmark of windows: an application on the offscreen
// platform with a 1600 × 900 screen (unless the caller chose a platform),
// numbers read and written with a point whatever the user's locale and
// freed memory kept for reuse (as the program's own entry does), the object
// tree's root, the benchmarks, then `after` while the application still
// lives.
//
// The offscreen platform's own screen is 800 × 800, which would shrink a
// window of the size the benchmarks show to a smaller one and understate
// what drawing it costs; the platform takes its screens from a JSON file
// named in the platform's options.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "grafon/memory.h"
#include "grafon/obj.h"

inline constexpr int kOffscreenScreenWidth = 1600;
inline constexpr int kOffscreenScreenHeight = 900;

// Sets QT_QPA_PLATFORM to the offscreen platform with that screen; returns
// the configuration file to remove once the application has read it (empty
// when the caller's platform stays).
inline std::filesystem::path UseOffscreenScreen() {
    if (std::getenv("QT_QPA_PLATFORM")) return {};
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("orvik-bench-screen-" + std::to_string(getpid()) + ".json");
    std::ofstream(config) << "{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": "
                          << kOffscreenScreenWidth << ", \"height\": " << kOffscreenScreenHeight
                          << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    return config;
}

// Runs body in an application made as the program makes its own (the
// offscreen screen above unless the caller chose a platform); its result.
inline int RunOffscreen(int& argc, char** argv, const std::function<int()>& body) {
    // As the program does.
    KeepFreedMemory();
    const std::filesystem::path config = UseOffscreenScreen();
    QApplication app(argc, argv);
    if (!config.empty()) {
        std::error_code ignored;
        std::filesystem::remove(config, ignored);
        // A process started from here makes a screen of its own.
        unsetenv("QT_QPA_PLATFORM");
    }
    std::setlocale(LC_NUMERIC, "C");
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return body();
}

inline int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& after = {}) {
    return RunOffscreen(argc, argv, [&] {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (after) after();
        return 0;
    });
}
