// Opening the ФЕЛ-НМ-АД scenario editor: sixteen scenario pages and the
// lists of its hour, minute and point fields (over 35000 items), then the
// default program filled in. Its target is well under half a second.

#include <QCoreApplication>
#include <filesystem>

#include "base/globals.h"
#include "offscreen_main.h"
#include "programming/scenarioeditor.h"

namespace {

void BM_OpenScenarioEditor(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "orvik-bench-scenario";
    std::filesystem::create_directories(folder);
    SetupIniFolder = folder;
    for (auto _ : state) {
        TdlgwndScenar dialog;
        dialog.Button1Click();
        dialog.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog.SBFreeMemory);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_OpenScenarioEditor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
