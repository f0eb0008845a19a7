// devsim --model NAME [--pace BAUD[:BITS]]: serves a simulated instrument on
// a pseudo-terminal and prints the port path to give the program; runs until
// interrupted. devsim --list prints the model names.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devsim/simulator.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: devsim --model NAME [--pace BAUD[:BITS]] | devsim --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string model;
    int baud = 0, bits = 11;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--list") {
            for (const std::string& name : devsim::ModelNames()) std::printf("%s\n", name.c_str());
            return 0;
        }
        if (arg == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (arg == "--pace" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d:%d", &baud, &bits) < 1 || baud <= 0) return Usage();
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
    if (!sim.Start()) {
        std::fprintf(stderr, "devsim: %s\n", sim.Error().c_str());
        return 1;
    }
    std::printf("%s\n", sim.SlavePath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    sim.Stop();
    return 0;
}
