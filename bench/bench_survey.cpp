// A survey window with five curves holding a week of one-second samples
// (604800 records each): the full redraw after "АМ" shows every sample, and
// one redraw-timer tick appends a record to every curve, moves the scroll bar
// and repaints.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/globals.h"
#include "grafon/datafloatvis.h"
#include "grafon/obj.h"
#include "grafon/pencil.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "offscreen_main.h"

namespace {

constexpr int kSamples = 7 * 24 * 3600;

struct Survey {
    std::unique_ptr<TREALTIME_SURVEY_TOOL> window;
    std::vector<DATAFLOAT*> curves;
    int next = 0;

    void PenWidth(int width) {
        for (DATAFLOAT* c : curves) c->PencilCurrent()->WIDTH = width;
    }

    Survey() {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        CommandLineOptions = "/all";
        window.reset(CreateLof3SSurveyWindow("bench", 0));
        window->setWindowState(Qt::WindowNoState);
        window->resize(1600, 900);
        window->show();
        QApplication::processEvents();
        for (long i = 0;; ++i) {
            OBJ* o = GetHeadObj()->SearchObj(i);
            if (!o) break;
            if (std::string(o->TypeObj()) == DATAFLOAT::kClassName &&
                std::string(o->Name()).find(window->PlotPlanName()) != std::string::npos)
                curves.push_back(static_cast<DATAFLOAT*>(o));
        }
        while (next < kSamples) Append();
        window->ManualClick();
    }

    void Append() {
        const float minutes = float(next) / 60.0f;
        for (size_t c = 0; c < curves.size(); ++c) {
            float v = float(100 * (c + 1) * (1 + std::sin(next * 0.001 + c)) + (next * 7919 % 13));
            curves[c]->SetData(&v, minutes);
        }
        ++next;
    }
};

// Left alive to the end: the window must not outlive the application.
Survey& TheSurvey() {
    static Survey* s = new Survey;
    return *s;
}

// Argument: the curves' pen width (2 as the presets set it, 1 for comparison).
void BM_FullRedraw(benchmark::State& state) {
    Survey& s = TheSurvey();
    s.PenWidth(int(state.range(0)));
    for (auto _ : state) {
        s.window->Plot().SetMode(1);
        s.window->Paint();
    }
    state.counters["records"] = double(s.curves.front()->NumbElements() - 1);
}
BENCHMARK(BM_FullRedraw)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

// The tick as the live survey sees it: new records, the scroll bar moved on
// by one unit, and an ordinary repaint.
void BM_TimerTick(benchmark::State& state) {
    Survey& s = TheSurvey();
    s.PenWidth(int(state.range(0)));
    s.window->ManualClick();
    int pos = 0;
    for (auto _ : state) {
        s.Append();
        pos = pos >= 31000 ? 1 : pos + 1;
        s.window->SCROLL_GRAPH_BOXScroll(pos);
    }
}
BENCHMARK(BM_TimerTick)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
