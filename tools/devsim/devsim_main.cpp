// devsim --model NAME [--pace BAUD[:BITS]] [--orvik-folder DIR]
//        [--line-faults SEED|random [--fault-rate P]] [--start STATE]: serves a
// simulated instrument on a pseudo-terminal and prints the port path to give
// the program; runs until interrupted. With --line-faults the line spoils
// exchanges by chance (linefaults.h, every kind: bursts and placed bytes
// too), P of them (0.2 unless given); the seed is printed at the start and
// every fault made at the end, so that a run can be replayed. --start puts
// an instrument with a two-step clear in a state first: armed, erasing or
// sending (memoryclear.h). --listening says what the instrument does with
// bytes that arrive while it is busy (an erase, an answer still going out):
// deaf (the default) takes none, buffered acts on them once it is done,
// immediate acts on each at once. With --orvik-folder, orvik started in
// DIR remembers that port (its work folder's orvik.ini, written by the
// program's own settings code), so that "Поиск прибора" tries it first.
// devsim --list prints the model names; devsim --guide every model with what
// it plays and what to press in orvik.
// devsim --samples DIR writes the sample records (sample_records.h) into the
// record base of orvik started in DIR, where "Чтение из файла" finds them.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "base/globals.h"
#include "base/portsettings.h"
#include "devsim/guide.h"
#include "devsim/memoryclear.h"
#include "devsim/sample_records_file.h"
#include "devsim/simulator.h"
#include "link/comport.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: devsim --model NAME [--pace BAUD[:BITS]] [--orvik-folder DIR]\n"
                 "                     [--line-faults SEED|random [--fault-rate P]]\n"
                 "                     [--start armed|erasing|sending]\n"
                 "                     [--listening deaf|buffered|immediate]\n"
                 "       devsim --list | --guide | --samples DIR\n");
    return 2;
}

// text padded with blanks to width characters (UTF-8 counted by characters).
std::string Padded(const std::string& text, size_t width) {
    size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return text + std::string(width > characters ? width - characters : 1, ' ');
}

void PrintGuide() {
    std::printf("%s%s%s\n", Padded("model", 20).c_str(), Padded("plays", 11).c_str(),
                "press \"Поиск прибора\", then");
    for (const devsim::GuideEntry& e : devsim::Guide())
        std::printf("%s%s%s\n", Padded(e.model, 20).c_str(), Padded(e.instrument, 11).c_str(),
                    e.press);
}

// The sample records in the record base of orvik started in folder.
int WriteSamples(const std::string& folder) {
    if (!InitWorkFolders(folder)) {
        std::fprintf(stderr, "devsim: cannot make the work folder under %s\n", folder.c_str());
        return 1;
    }
    int status = 0;
    for (const RecordWriteResult& r : devsim::WriteSampleRecords(DataFolder)) {
        if (r.ok) continue;
        std::fprintf(stderr, "devsim: %s\n", r.error.c_str());
        status = 1;
    }
    return status;
}

// Makes the port the one orvik started in folder remembers, in its work
// folder's settings, keeping the line format stored there.
bool PointOrvikAt(const std::string& folder, const std::string& port) {
    if (!InitWorkFolders(folder)) {
        std::fprintf(stderr, "devsim: cannot make the work folder under %s\n", folder.c_str());
        return false;
    }
    std::string problem = ReadPortSettings();
    PortName = port;
    if (problem.empty()) problem = SavePortSettings();
    if (!problem.empty()) std::fprintf(stderr, "devsim: %s\n", problem.c_str());
    return problem.empty();
}

}  // namespace

int main(int argc, char** argv) {
    devsim::RegisterEveryModel();
    std::string model, orvikFolder;
    int baud = 0, bits = 11;
    std::optional<uint64_t> faultSeed;
    devsim::LineFaultMix mix;
    mix.kinds = devsim::LineFaultMix::AllKinds();
    std::optional<devsim::ClearStart> start;
    devsim::Listening listening = devsim::Listening::Deaf;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--list") {
            for (const std::string& name : devsim::ModelNames()) std::printf("%s\n", name.c_str());
            return 0;
        }
        if (arg == "--guide") {
            PrintGuide();
            return 0;
        }
        if (arg == "--samples" && i + 1 < argc) return WriteSamples(argv[i + 1]);
        if (arg == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (arg == "--pace" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d:%d", &baud, &bits) < 1 || baud <= 0) return Usage();
        } else if (arg == "--line-faults" && i + 1 < argc) {
            const std::string seed = argv[++i];
            unsigned long long value = 0;
            if (seed == "random")
                value = (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
            else if (std::sscanf(seed.c_str(), "%llu", &value) != 1)
                return Usage();
            faultSeed = value;
        } else if (arg == "--fault-rate" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf", &mix.probability) != 1 || mix.probability < 0 ||
                mix.probability > 1)
                return Usage();
        } else if (arg == "--start" && i + 1 < argc) {
            const std::string state = argv[++i];
            for (devsim::ClearStart s : devsim::kEveryClearStart)
                if (state == devsim::ClearStartName(s)) start = s;
            if (!start) return Usage();
        } else if (arg == "--listening" && i + 1 < argc) {
            const std::optional<devsim::Listening> l = devsim::ListeningByName(argv[++i]);
            if (!l) return Usage();
            listening = *l;
        } else if (arg == "--orvik-folder" && i + 1 < argc) {
            orvikFolder = argv[++i];
        } else {
            return Usage();
        }
    }
    if (model.empty()) return Usage();
    auto instrument = devsim::MakeModel(model);
    if (!instrument) {
        std::fprintf(stderr, "devsim: no model \"%s\" (see devsim --list)\n", model.c_str());
        return 1;
    }
    // Block the signals before the serving thread starts, so that only
    // sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    devsim::Simulator sim(std::move(instrument));
    if (baud > 0) sim.SetPacing(baud, bits);
    sim.SetListening(listening);
    if (faultSeed) {
        sim.SetLineFaults(*faultSeed, mix);
        std::fprintf(stderr, "devsim: line faults of seed %llu\n",
                     static_cast<unsigned long long>(*faultSeed));
    }
    if (!sim.Start()) {
        std::fprintf(stderr, "devsim: %s\n", sim.Error().c_str());
        return 1;
    }
    if (start) {
        const bool clears = sim.WithModel([](devsim::Model& m) {
            auto* c = dynamic_cast<devsim::TwoStepClear*>(&m);
            return c && m.commands.contains(c->clearCommand);
        });
        if (!clears) {
            std::fprintf(stderr, "devsim: \"%s\" has no two-step clear to start in\n",
                         model.c_str());
            return 1;
        }
        devsim::StartClearIn(sim, *start);
    }
    if (!orvikFolder.empty() && !PointOrvikAt(orvikFolder, sim.SlavePath())) return 1;
    std::printf("%s\n", sim.SlavePath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    sim.Stop();
    if (faultSeed) std::fprintf(stderr, "devsim: %s\n", sim.LineFaultReport().c_str());
    return 0;
}
