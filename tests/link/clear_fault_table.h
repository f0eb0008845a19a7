#pragma once
// The two-step memory clear under the line's fault model, as rows: an
// instrument, the state it starts in, its erase (time and outcome), and the
// faults the line makes; each row is run against the simulated instrument,
// and what the user was told is checked against what the instrument did:
// - "cleared" only when the memory was erased;
// - "failed" only when it was not;
// - the instrument never left armed unless the user is told that the state
//   of its memory is unknown;
// - with no fault, never "unknown": a sound line always ends decided.
// The only rows allowed a wrong verdict are those of the named limit: the
// line forges exactly the answer that ends the clear (a lone 0x00 of the
// line standing where a failing erase answers later, or a failing erase's
// final byte spoilt into 0x00); no reading of the bytes can tell those from
// a true "cleared".

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/simulated_port.h"

namespace cleartable {

using Bytes = std::vector<uint8_t>;

struct ClearInstrument {
    std::string model;
    uint8_t command;
    bool simple;  // the simple recorders' writes and waits, or else the defectoscopes'
    // Its length read, where it has one.
    std::optional<ClearConfirm> confirm{};
};

// Every simulated instrument whose commands include its two-step clear.
inline std::vector<ClearInstrument> ClearInstruments() {
    devsim::RegisterEveryModel();
    std::vector<ClearInstrument> found;
    for (const std::string& name : devsim::ModelNames()) {
        std::unique_ptr<devsim::Model> m = devsim::MakeModel(name);
        auto* clear = dynamic_cast<devsim::TwoStepClear*>(m.get());
        if (!clear || !m->commands.contains(clear->clearCommand)) continue;
        // The dielectric meter clears as the simple recorders do.
        std::optional<ClearConfirm> confirm;
        if (auto* bytes = dynamic_cast<devsim::ByteMemoryModel*>(m.get()))
            confirm = ClearConfirm{bytes->Profile().streamCommand, bytes->Profile().fel ? 4 : 3};
        else if (m->commands.contains(4))
            confirm = ClearConfirm{4, 3};
        found.push_back({name, clear->clearCommand,
                         clear->clearCommand == 'E' || name == "dielectric-actions", confirm});
    }
    return found;
}

// The table's waits: the families' own writes, and an echo wait, final wait
// and quiet shortened so that the whole table runs in the suite. What the
// exchange decides rests on which bytes come within which wait, so the
// erases below are set against them: one well inside the echo wait, one
// longer than it.
inline constexpr int kEchoMs = 60;
inline constexpr int kQuietMs = 15;
inline constexpr int kFinalMs = 300;
inline constexpr int kShortEraseMs = 5;
inline constexpr int kLongEraseMs = 120;

inline ClearTiming TableTiming(const ClearInstrument& i) {
    ClearTiming t = i.simple ? SimpleClearTiming() : DefectoscopeClearTiming();
    t.echoMs = kEchoMs;
    t.finalMs = kFinalMs;
    t.quietMs = kQuietMs;
    return t;
}

// The shape of each byte the clear sends, for listing every single fault.
inline devsim::ExchangeShape ClearShape(uint64_t exchange, uint8_t command) {
    return {.exchange = exchange,
            .requestBytes = 1,
            .answerBytes = 1,
            .waitEndsMs = {kEchoMs, kLongEraseMs},
            .values = {command}};
}

struct Row {
    ClearInstrument instrument;
    devsim::ClearStart start = devsim::ClearStart::Idle;
    int eraseMs = kShortEraseMs;
    uint8_t result = 0;  // the erase's final byte: 0 erased, else failed
    std::vector<devsim::LineFault> faults;
    // The clear confirms a final 0 by the instrument's length read.
    bool confirmed = false;

    std::string Describe() const {
        std::string text = instrument.model + ", " + devsim::ClearStartName(start) + ", erase " +
                           std::to_string(eraseMs) + " ms ending " + std::to_string(result) + ", ";
        if (confirmed) text += "confirmed by its read, ";
        if (faults.empty()) text += "no fault";
        for (size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i].Describe();
        return text;
    }
};

// What a row ended in.
struct Ran {
    ClearOutcome outcome{};
    std::string told;
    bool erased = false;
    bool armed = false;
    Bytes sent;
    std::string line;  // the faults the line made

    bool Unknown() const {
        return told.find("состояние памяти прибора неизвестно") != std::string::npos;
    }
};

using ClearFunction = std::function<ClearOutcome(uint8_t command, const ClearTiming& timing)>;

inline ClearOutcome RealClear(uint8_t command, const ClearTiming& timing) {
    return ClearMemoryExchange(command, timing);
}

inline Ran RunRow(const Row& row, const ClearFunction& clear = RealClear) {
    SimulatedPort port(devsim::MakeModel(row.instrument.model), kLineFormat8N1, 1);
    devsim::Simulator& sim = port.sim();
    const auto state = [&](auto&& f) {
        return sim.WithModel(
            [&](devsim::Model& m) { return f(dynamic_cast<devsim::TwoStepClear&>(m), m); });
    };
    const Bytes before = sim.WithModel([](devsim::Model& m) { return m.memory; });
    state([&](devsim::TwoStepClear& c, devsim::Model&) {
        c.clearMs = row.eraseMs;
        c.clearResult = row.result;
        return 0;
    });
    devsim::StartClearIn(sim, row.start);
    sim.SetLineFaults(row.faults);
    Ran ran;
    ClearTiming timing = TableTiming(row.instrument);
    if (row.confirmed) timing.confirm = row.instrument.confirm;
    ran.outcome = clear(row.instrument.command, timing);
    ran.told = ClearOutcomeText(ran.outcome, kDefectoscopeClearTexts);
    ran.erased = sim.WithModel([](devsim::Model& m) { return m.memory; }) != before;
    ran.armed = state([](devsim::TwoStepClear& c, devsim::Model&) { return c.clearArmed; });
    ran.sent = sim.Received();
    ran.line = sim.LineFaultReport();
    return ran;
}

// The named class, as the README words it: the line forges exactly the
// answer that ends the clear. On an instrument with no confirming read, a
// 0x00 the line puts where the final answer goes, or a failing erase's
// final byte spoilt into 0x00, is told cleared with nothing erased; and a
// failing answer forged in each of the two clears a failure needs (two
// faults at least, each a byte the line spoils or puts) is told failed
// with the memory erased. It forgives nothing else: never "left armed".
inline bool ForgesTheEnd(const Row& row, const Ran& ran) {
    const auto putsOrSpoils = [](const devsim::LineFault& f) {
        return f.kind == devsim::LineFaultKind::Stray || f.kind == devsim::LineFaultKind::Placed ||
               f.kind == devsim::LineFaultKind::Burst || f.kind == devsim::LineFaultKind::SpoilByte;
    };
    if (ran.outcome == ClearOutcome::Failed && ran.erased)
        return std::count_if(row.faults.begin(), row.faults.end(), putsOrSpoils) >= 2;
    if (ran.outcome != ClearOutcome::Cleared || ran.erased || row.confirmed) return false;
    for (const devsim::LineFault& f : row.faults) {
        const bool lineZero =
            (f.kind == devsim::LineFaultKind::Stray || f.kind == devsim::LineFaultKind::Placed) &&
            f.bytes == Bytes{0x00};
        const bool spoiltIntoZero =
            f.kind == devsim::LineFaultKind::SpoilByte &&
            (f.becomes == uint8_t(0x00) || ran.line.find("became 0x00") != std::string::npos);
        if (lineZero || spoiltIntoZero) return true;
    }
    return false;
}

// What is wrong with a row's ending; empty when nothing is.
inline std::vector<std::string> Violations(const Row& row, const Ran& ran) {
    std::vector<std::string> wrong;
    if (ran.outcome == ClearOutcome::Cleared && !ran.erased && !ForgesTheEnd(row, ran))
        wrong.push_back("told cleared, not erased");
    if (ran.outcome == ClearOutcome::Failed && ran.erased && !ForgesTheEnd(row, ran))
        wrong.push_back("told failed, erased");
    if (ran.armed && !ran.Unknown()) wrong.push_back("left armed, told \"" + ran.told + "\"");
    if (row.faults.empty() && ran.Unknown())
        wrong.push_back("no fault, yet told \"" + ran.told + "\"");
    if (row.faults.empty() && row.result == 0 && ran.outcome != ClearOutcome::Cleared)
        wrong.push_back("no fault and a sound erase, yet not told cleared");
    if (row.faults.empty() && row.result != 0 && ran.outcome != ClearOutcome::Failed)
        wrong.push_back("no fault and a failing erase, yet not told failed");
    return wrong;
}

inline std::string Show(const Row& row, const Ran& ran) {
    return row.Describe() + "\n  told \"" + ran.told + "\", sent " +
           std::to_string(ran.sent.size()) + " bytes" + (ran.erased ? ", erased" : ", not erased") +
           (ran.armed ? ", left armed" : "") + "\n  " + ran.line;
}

// Every single fault the line can make to every byte the clear sends in
// any of its fault-free runs: five at most (an armed or erasing start sends
// the command three times before the second half; a failing erase is
// cleared twice; the confirming read and the closing byte come last). To
// the clear a byte is 0x00, the command, or another: the rows of a second
// "other" (0x5A beside 0xFF, bit 7 spoilt beside bit 0) are left out.
inline constexpr uint64_t kClearBytesFaulted = 5;
inline std::vector<std::vector<devsim::LineFault>> SingleFaults(uint8_t command) {
    std::vector<std::vector<devsim::LineFault>> all{{}};
    for (uint64_t x = 0; x < kClearBytesFaulted; ++x)
        for (const devsim::LineFault& f : devsim::EverySingleFault(ClearShape(x, command))) {
            if (f.bytes == Bytes{0x5A}) continue;
            if ((f.kind == devsim::LineFaultKind::SpoilByte ||
                 f.kind == devsim::LineFaultKind::SpoilRequest) &&
                !f.becomes && f.flip == 0x80)
                continue;
            all.push_back({f});
        }
    return all;
}

// The instruments the single-fault table runs on. Every instrument clears
// through the same two-step clear with its command byte: one for each byte
// (2, 'E') unless ORVIK_CLEAR_TABLE_ALL is set, which runs every one.
inline std::vector<ClearInstrument> TableInstruments() {
    std::vector<ClearInstrument> all = ClearInstruments();
    if (const char* every = std::getenv("ORVIK_CLEAR_TABLE_ALL"); every && *every) return all;
    std::vector<ClearInstrument> one;
    for (const ClearInstrument& i : all)
        if (std::none_of(one.begin(), one.end(),
                         [&](const ClearInstrument& o) { return o.command == i.command; }))
            one.push_back(i);
    return one;
}

// Runs rows in jobs child processes, each with its own pseudo-terminal and
// port (the program has one port per process), and returns per row its
// violations, whether it ended undecided and whether it is of the named
// limit, as text lines: "V <row>: <what>", "U <row>", "L <row>".
inline std::vector<std::string> RunRowsInChildren(const std::vector<Row>& rows, int jobs) {
    std::vector<std::pair<pid_t, int>> children;
    for (int k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string out;
            for (size_t i = size_t(k); i < rows.size(); i += size_t(jobs)) {
                const Ran ran = RunRow(rows[i]);
                if (ran.Unknown()) out += "U " + rows[i].Describe() + "\n";
                if (ForgesTheEnd(rows[i], ran)) out += "L " + rows[i].Describe() + "\n";
                for (const std::string& w : Violations(rows[i], ran)) {
                    std::string shown = w + ": " + Show(rows[i], ran);
                    std::replace(shown.begin(), shown.end(), '\n', '|');
                    out += "V " + shown + "\n";
                }
            }
            for (size_t done = 0; done < out.size();) {
                const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            _exit(0);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        children.emplace_back(pid, fds[0]);
    }
    std::vector<std::string> lines;
    for (const auto& [pid, fd] : children) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            lines.push_back("V a child running rows ended abnormally");
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
    }
    if (children.size() != size_t(jobs)) lines.push_back("V not every child could start");
    return lines;
}

// Runs the whole single-fault table of one starting state: the table's
// instruments, a short and a long erase, a sound and a failing one, every
// single fault, in parallel children (ORVIK_CLEAR_TABLE_JOBS, 8 unless
// set). Fails for every violation; reports how many rows ended undecided
// (ORVIK_CLEAR_TABLE_UNDECIDED lists them) and the rows of the named limit.
// confirmed: the instruments with a length read, one for each command
// byte, the clear confirming its final 0 by it; or else those the table
// runs without (the pieces with no read first).
inline void RunSingleFaultTable(devsim::ClearStart start, bool confirmed = false) {
    std::vector<ClearInstrument> instruments;
    if (!confirmed) {
        instruments = TableInstruments();
    } else {
        for (const ClearInstrument& i : ClearInstruments())
            if (i.confirm && std::none_of(instruments.begin(), instruments.end(),
                                          [&](const ClearInstrument& o) {
                                              return o.command == i.command;
                                          }))
                instruments.push_back(i);
    }
    ASSERT_GE(instruments.size(), 2u);
    std::vector<Row> rows;
    for (const ClearInstrument& instrument : instruments)
        for (const int eraseMs : {kShortEraseMs, kLongEraseMs})
            for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                for (const auto& faults : SingleFaults(instrument.command))
                    rows.push_back({instrument, start, eraseMs, result, faults, confirmed});
    int jobs = 8;
    if (const char* j = std::getenv("ORVIK_CLEAR_TABLE_JOBS"); j && std::atoi(j) > 0)
        jobs = std::atoi(j);
    size_t undecided = 0;
    std::vector<std::string> limit;
    for (const std::string& line : RunRowsInChildren(rows, jobs)) {
        if (line.starts_with("U ")) {
            ++undecided;
            if (std::getenv("ORVIK_CLEAR_TABLE_UNDECIDED"))
                std::printf("  undecided: %s\n", line.c_str() + 2);
        }
        if (line.starts_with("L ")) limit.push_back(line.substr(2));
        if (line.starts_with("V ")) ADD_FAILURE() << line.substr(2);
    }
    std::sort(limit.begin(), limit.end());
    std::printf("%s%s: %zu rows, %zu undecided, %zu of the named limit\n",
                devsim::ClearStartName(start), confirmed ? ", confirmed" : "", rows.size(),
                undecided, limit.size());
    for (const std::string& l : limit) std::printf("  limit: %s\n", l.c_str());
}

}  // namespace cleartable
