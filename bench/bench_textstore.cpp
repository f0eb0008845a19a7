// The text store on a calibration-sized file: appending 10,000 chapters of ten
// paragraphs (about 10 MB), replacing one paragraph of the last chapter, which
// rewrites the whole file, and reading every paragraph back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "grafon/scenarios.h"

namespace {

// Chapters are numbered 0 to kChapters - 1, and the replace benchmark builds the name of the last
// one from this value.
constexpr int kChapters = 10000;
constexpr int kParagraphs = 10;

// Seven lines of two numbers, the first rising by 1 and the second by 100. Seed 8 starts with
// "1.000 0" and "2.000 100". A larger seed gives longer lines, but the largest, 10008, still fits
// the 64-byte buffer.
std::string ParagraphBody(int seed) {
    std::string body;
    char line[64];
    for (int i = 0; i < 7; ++i) {
        std::snprintf(line, sizeof line, "%.3f %.0f\r\n", seed * 0.125 + i, double(i * 100));
        body += line;
    }
    return body;
}

class Folder {
  public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "textstore-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so the path may be taken from
        // pattern only after the call.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    // Each benchmark deletes its store before the function returns, so the file is closed by the
    // time the directory goes.
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string Store(const char* kind) const {
        return std::string(kind) + "&" + (path_ / "s.klb").string();
    }

  private:
    std::filesystem::path path_;
};

// The order matters: paragraphs name no chapter and symbols name no paragraph, so each goes to
// what was added just before it.
void Fill(SCENARIOS& s) {
    for (int c = 0; c < kChapters; ++c) {
        s.AddChapter(("Канал " + std::to_string(c)).c_str());
        for (int p = 0; p < kParagraphs; ++p) {
            s.AddParagraph(("p" + std::to_string(p)).c_str());
            s.AddSymbols(ParagraphBody(c + p).c_str());
        }
    }
}

void BM_AppendChapters(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        SCENARIOS* s = new_SCENARIOS(folder.Store("filenew").c_str(), 0, nullptr, nullptr);
        Fill(*s);
        // Read before the store is deleted on the next line.
        state.counters["bytes"] = double(s->PosWrite());
        delete_SCENARIOS(s);
    }
}
BENCHMARK(BM_AppendChapters)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReplaceParagraphOfLastChapter(benchmark::State& state) {
    Folder folder;
    SCENARIOS* s = new_SCENARIOS(folder.Store("filenew").c_str(), 0, nullptr, nullptr);
    Fill(*s);
    const std::string last = "Канал " + std::to_string(kChapters - 1);
    const std::string body = ParagraphBody(7);
    for (auto _ : state) {
        // The new body is 21 bytes shorter than the one Fill wrote (0.875 against 1250.500 on the
        // first line, and so on for seven lines). Only the first pass changes the size; later ones
        // swap equal bodies.
        s->DeleteParagraph(last.c_str(), "p5");
        s->AddParagraph("p5");
        s->AddSymbols(body.c_str());
    }
    state.counters["bytes"] = double(s->PosWrite());
    if (s->IoFailed()) state.SkipWithError("the store reported a failed write");
    delete_SCENARIOS(s);
}
BENCHMARK(BM_ReplaceParagraphOfLastChapter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadEverything(benchmark::State& state) {
    Folder folder;
    SCENARIOS* s = new_SCENARIOS(folder.Store("filenew").c_str(), 0, nullptr, nullptr);
    Fill(*s);
    std::string chapter, paragraph;
    for (auto _ : state) {
        size_t bytes = 0;
        // The searches below run until nothing is left, so every pass has to start them over.
        s->ResetSrch();
        while (s->SearchChapter(nullptr, &chapter))
            while (s->SearchParagraph(nullptr, &paragraph))
                bytes += std::strlen(s->ReadParagraph());
        benchmark::DoNotOptimize(bytes);
    }
    delete_SCENARIOS(s);
}
BENCHMARK(BM_ReadEverything)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
