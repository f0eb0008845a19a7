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
// The only rows allowed a wrong verdict are those of the named class (see
// NamedRow, in the README's words): the line forges exactly the answer that
// ends the clear, and no reading of the bytes can tell it from a true one.
// Each row of the class is listed with the clause that names it.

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
#include <random>
#include <string>
#include <vector>

#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "devsim/models_bytememory.h"
#include "devsim/virtualline.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/line.h"
#include "link/simulated_port.h"

namespace cleartable {

using Bytes = std::vector<uint8_t>;

struct ClearInstrument {
    std::string model;
    uint8_t command;
    bool simple;  // the simple recorders' writes and waits, or else the defectoscopes'
    // Its length read, where it has one.
    std::optional<ClearConfirm> confirm{};
    // It answers 'V' with its name when idle.
    bool dropAnswered = false;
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
        bool named = false;
        if (auto* bytes = dynamic_cast<devsim::ByteMemoryModel*>(m.get())) {
            // ФЕЛ-НМ-АД announces four bytes, most significant first.
            const bool four = bytes->Profile().fel;
            confirm = ClearConfirm{bytes->Profile().streamCommand, four ? 4 : 3, four};
            named = bytes->Profile().identification != nullptr;
        } else if (m->commands.contains(4)) {
            confirm = ClearConfirm{4, 3};
        }
        found.push_back({name, clear->clearCommand,
                         clear->clearCommand == 'E' || name == "dielectric-actions", confirm,
                         named});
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
    t.dropAnswered = i.dropAnswered;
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
    // What the instrument does with bytes that arrive while it erases or
    // sends (the virtual line's rows; the pseudo-terminal's is deaf).
    devsim::Listening listening = devsim::Listening::Deaf;
    // The families' own waits rather than the table's shortened ones.
    bool ownWaits = false;

    std::string Describe() const {
        std::string text = instrument.model + ", " + devsim::ClearStartName(start) + ", erase " +
                           std::to_string(eraseMs) + " ms ending " + std::to_string(result) + ", ";
        if (listening != devsim::Listening::Deaf)
            text += std::string(devsim::ListeningName(listening)) + " while busy, ";
        if (confirmed) text += "confirmed by its read, ";
        if (ownWaits) text += "its own waits, ";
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
    // What the clear wrote, in order: byte k began exchange k of the line's
    // faults.
    Bytes written;
    std::vector<Line::Clock::time_point> writtenAt;
    std::vector<devsim::AppliedLineFault> applied;
    std::string line;    // the faults the line made
    std::string broken;  // what kept the row from running as it should

    bool Unknown() const {
        return told.find("состояние памяти прибора неизвестно") != std::string::npos;
    }
};

using ClearFunction = std::function<ClearOutcome(uint8_t command, const ClearTiming& timing)>;

// A line that keeps what is written through it.
class WrittenLine final : public Line {
  public:
    explicit WrittenLine(Line& line) : line_(line) {}
    const Bytes& Written() const { return written_; }
    // When each byte had gone (Write returned).
    const std::vector<Clock::time_point>& WrittenAt() const { return at_; }

    Clock::time_point Now() override { return line_.Now(); }
    void Sleep(int ms) override { line_.Sleep(ms); }
    int Write(const void* data, size_t count, int timeoutMs) override {
        const auto* b = static_cast<const uint8_t*>(data);
        const int n = line_.Write(data, count, timeoutMs);
        written_.insert(written_.end(), b, b + count);
        at_.insert(at_.end(), count, line_.Now());
        return n;
    }
    int Read(void* buffer, size_t count, int timeoutMs) override {
        return line_.Read(buffer, count, timeoutMs);
    }
    void Purge() override { line_.Purge(); }
    bool Open() override { return line_.Open(); }
    void Close() override { line_.Close(); }
    int Setup(const std::string& format, uint8_t handshake) override {
        return line_.Setup(format, handshake);
    }
    bool IsOpen() override { return line_.IsOpen(); }

  private:
    Line& line_;
    Bytes written_;
    std::vector<Clock::time_point> at_;
};

// Runs a row on the pseudo-terminal: the program's clear, or clear.
inline Ran RunRow(const Row& row, const ClearFunction& clear = nullptr) {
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
    if (row.ownWaits) {
        timing = row.instrument.simple ? SimpleClearTiming() : DefectoscopeClearTiming();
        timing.dropAnswered = row.instrument.dropAnswered;
    }
    if (row.confirmed) timing.confirm = row.instrument.confirm;
    if (clear) {
        ran.outcome = clear(row.instrument.command, timing);
    } else {
        WrittenLine written(SerialLine());
        ran.outcome = ClearMemoryExchange(written, row.instrument.command, timing);
        ran.written = written.Written();
        ran.writtenAt = written.WrittenAt();
    }
    ran.told = ClearOutcomeText(ran.outcome, kDefectoscopeClearTexts);
    ran.erased = sim.WithModel([](devsim::Model& m) { return m.memory; }) != before;
    ran.armed = state([](devsim::TwoStepClear& c, devsim::Model&) { return c.clearArmed; });
    ran.sent = sim.Received();
    ran.applied = sim.AppliedLineFaults();
    ran.line = sim.LineFaultReport();
    return ran;
}

// The command protocol's line at the program's rate, for the virtual line.
inline std::string VirtualLineFormat() {
    char text[64];
    std::snprintf(text, sizeof text, kLineFormat8N1, PortBaud);
    return text;
}

// The same row on the virtual line, under the row's listening: the clear
// gets the line and its clock, the instrument and the line's faults run on
// that clock, and the row takes no real time. Once the clear has returned,
// the instrument is let finish what it still has (an erase under way, bytes
// it kept while busy) before it is looked at: what it does after the told
// outcome counts as well.
inline Ran RunVirtualRow(const Row& row) {
    Ran ran;
    Bytes before;
    std::unique_ptr<devsim::VirtualLine> line =
        devsim::OpenRow({.model = row.instrument.model,
                         .lineFormat = VirtualLineFormat(),
                         .listening = row.listening,
                         .start = row.start,
                         .faults = row.faults,
                         .prepare = [&](devsim::Model& m) {
                             auto& c = dynamic_cast<devsim::TwoStepClear&>(m);
                             c.clearMs = row.eraseMs;
                             c.clearResult = row.result;
                             before = m.memory;
                         }});
    if (!line) {
        ran.broken = "the row's line did not open";
        return ran;
    }
    ClearTiming timing = TableTiming(row.instrument);
    if (row.confirmed) timing.confirm = row.instrument.confirm;
    WrittenLine written(*line);
    ran.outcome = ClearMemoryExchange(written, row.instrument.command, timing);
    ran.written = written.Written();
    ran.writtenAt = written.WrittenAt();
    ran.told = ClearOutcomeText(ran.outcome, kDefectoscopeClearTexts);
    if (!line->Settle()) ran.broken = "the instrument never came to rest";
    ran.erased = line->WithModel([](devsim::Model& m) { return m.memory; }) != before;
    ran.armed = line->WithModel(
        [](devsim::Model& m) { return dynamic_cast<devsim::TwoStepClear&>(m).clearArmed; });
    ran.sent = line->Received();
    ran.applied = line->AppliedLineFaults();
    ran.line = line->LineFaultReport();
    return ran;
}

// The named class, as the README words it, one clause a function; each
// takes a row with the exchanges the clear wrote (byte k of ran.written
// began exchange k) and the faults the line made to them.
//
// Cleared with nothing erased, on an instrument with no confirming read:
// "a lone 0x00 standing as the answer to the clear's last command, its
// second or later, put there by the line or spoilt into 0x00 (from a
// failing erase's final byte or from the command's echo)".
enum class Named { None, LinePutsZero, SpoiltIntoZero, FailureForgedTwice };
inline const char* NamedClause(Named n) {
    switch (n) {
        case Named::None:
            break;
        case Named::LinePutsZero:
            return "a 0x00 the line put as the answer to the clear's last command";
        case Named::SpoiltIntoZero:
            return "the answer to the clear's last command spoilt into 0x00";
        case Named::FailureForgedTwice:
            return "a failing answer forged in each of the two clears a failure needs";
    }
    return "";
}

// The exchange of the last command the clear wrote (the closing 'V's and
// the confirming read aside), when it was its second command or later.
inline std::optional<uint64_t> LastCommandAfterAnother(const Ran& ran, uint8_t command) {
    std::optional<uint64_t> last;
    size_t commands = 0;
    for (size_t k = 0; k < ran.written.size(); ++k)
        if (ran.written[k] == command) {
            ++commands;
            last = k;
        }
    if (commands < 2) return std::nullopt;
    return last;
}

inline Named NamedRow(const Row& row, const Ran& ran) {
    const uint8_t command = row.instrument.command;
    const auto putsOne = [](const devsim::LineFault& f, uint8_t b) {
        return (f.kind == devsim::LineFaultKind::Stray ||
                f.kind == devsim::LineFaultKind::Placed) &&
               f.bytes == Bytes{b};
    };
    // The line's report of a spoilt byte reads "0x07 at 0 of 0x07 became 0x00".
    const auto hex = [](uint8_t b) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", b);
        return std::string(text);
    };
    const auto spoiltInto = [&](uint64_t exchange, uint8_t from, uint8_t to) {
        return std::any_of(ran.applied.begin(), ran.applied.end(), [&](const auto& a) {
            return a.exchange == exchange && a.kind == devsim::LineFaultKind::SpoilByte &&
                   a.what.starts_with(hex(from) + " at ") && a.what.ends_with("became " + hex(to));
        });
    };
    if (ran.outcome == ClearOutcome::Cleared && !ran.erased && !row.confirmed) {
        const std::optional<uint64_t> last = LastCommandAfterAnother(ran, command);
        if (!last) return Named::None;
        // A byte placed at a time stands where it comes: after the last
        // command went and before the next byte.
        const auto standsLast = [&](const devsim::LineFault& f) {
            if (f.moment != devsim::LineMoment::AtTime || f.exchange >= ran.writtenAt.size())
                return f.exchange == *last;
            const auto t = ran.writtenAt[f.exchange] + std::chrono::milliseconds(f.ms);
            return t >= ran.writtenAt[*last] &&
                   (*last + 1 >= ran.writtenAt.size() || t < ran.writtenAt[*last + 1]);
        };
        for (const devsim::LineFault& f : row.faults) {
            if (putsOne(f, 0x00) && standsLast(f)) return Named::LinePutsZero;
            if (f.kind != devsim::LineFaultKind::SpoilByte) continue;
            // A failing erase's final byte is a final answer wherever it
            // comes; the echo stands as one only behind the last command.
            if (row.result != 0 && spoiltInto(f.exchange, row.result, 0x00))
                return Named::SpoiltIntoZero;
            if (f.exchange == *last && spoiltInto(f.exchange, command, 0x00))
                return Named::SpoiltIntoZero;
        }
        return Named::None;
    }
    if (ran.outcome == ClearOutcome::Failed && ran.erased) {
        // Each of two answers to a command of the clear forged by a byte the
        // line put or spoilt: two faults at least, on two exchanges.
        std::vector<uint64_t> forged;
        for (const devsim::LineFault& f : row.faults) {
            const bool onCommand = f.exchange < ran.written.size() && ran.written[f.exchange] == command;
            const bool forges = f.kind == devsim::LineFaultKind::Stray ||
                                f.kind == devsim::LineFaultKind::Placed ||
                                f.kind == devsim::LineFaultKind::Burst ||
                                f.kind == devsim::LineFaultKind::SpoilByte;
            if (onCommand && forges &&
                std::find(forged.begin(), forged.end(), f.exchange) == forged.end())
                forged.push_back(f.exchange);
        }
        return forged.size() >= 2 ? Named::FailureForgedTwice : Named::None;
    }
    return Named::None;
}

// It forgives nothing else: never "left armed".
inline bool ForgesTheEnd(const Row& row, const Ran& ran) {
    return NamedRow(row, ran) != Named::None;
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
    std::string wrote;
    for (size_t k = 0; k < ran.written.size(); ++k) {
        char text[48];
        std::snprintf(text, sizeof text, " 0x%02X at %lld ms", ran.written[k],
                      (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                          ran.writtenAt[k] - ran.writtenAt[0])
                          .count());
        wrote += text;
    }
    return row.Describe() + "\n  told \"" + ran.told + "\", sent " +
           std::to_string(ran.sent.size()) + " bytes" + (ran.erased ? ", erased" : ", not erased") +
           (ran.armed ? ", left armed" : "") + "\n  wrote" + wrote + "\n  " + ran.line;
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

// Seeds of DrawnRow that showed faults of the exchange before the table was
// written: a late answer and a burst told failed though erased (17); a
// request spoilt into 0x00 and a burst behind the answer told failed with
// the instrument left armed (24).
// Then: a late lone byte taken for the final answer (996); the second half
// lost and a 0x00 of the line in its window (2962, 3140); and seeds the
// checker used to excuse as a forged end though they were not (1667, 2148,
// 2647, 3073, 3179, 3533, 3606, 3940).
inline const std::vector<uint64_t> kDrawnRowsOnceFailed = {
    17, 24, 996, 1667, 2148, 2647, 2962, 3073, 3140, 3179, 3533, 3606, 3940};

// A row of two or three faults drawn by seed: the instrument, its start
// state, its erase, and each fault one of the single faults of one of the
// clear's first four bytes. The same seed draws the same row on the
// pseudo-terminal and on the virtual line.
inline Row DrawnRow(uint64_t seed, const std::vector<ClearInstrument>& instruments) {
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL + 7);
    const auto below = [&](uint64_t n) { return size_t(rng() % n); };
    Row row;
    row.instrument = instruments[below(instruments.size())];
    row.start = devsim::kEveryClearStart[below(4)];
    row.eraseMs = below(2) ? kLongEraseMs : kShortEraseMs;
    row.result = below(3) == 0 ? uint8_t(7) : uint8_t(0);
    const size_t n = 2 + below(2);
    for (size_t k = 0; k < n; ++k) {
        const std::vector<devsim::LineFault> all =
            devsim::EverySingleFault(ClearShape(below(4), row.instrument.command));
        row.faults.push_back(all[below(all.size())]);
    }
    return row;
}

// The first instrument of each command byte among those given.
inline std::vector<ClearInstrument> OnePerCommandByte(const std::vector<ClearInstrument>& all) {
    std::vector<ClearInstrument> one;
    for (const ClearInstrument& i : all)
        if (std::none_of(one.begin(), one.end(),
                         [&](const ClearInstrument& o) { return o.command == i.command; }))
            one.push_back(i);
    return one;
}

// The instruments the drawn seeds run on (on the pseudo-terminal). Every
// instrument clears through the same two-step clear with its command byte:
// one for each byte (2, 'E') unless ORVIK_CLEAR_TABLE_ALL is set, which runs
// every one.
inline std::vector<ClearInstrument> TableInstruments() {
    std::vector<ClearInstrument> all = ClearInstruments();
    if (const char* every = std::getenv("ORVIK_CLEAR_TABLE_ALL"); every && *every) return all;
    return OnePerCommandByte(all);
}

// A row's ending as text lines: "V <row>: <what>" for each violation,
// "U <row>" when it ended undecided, "L <row>" when it is of the named limit.
inline std::vector<std::string> Verdicts(const Row& row, const Ran& ran) {
    std::vector<std::string> out;
    if (!ran.broken.empty()) out.push_back("V " + ran.broken + ": " + row.Describe());
    if (ran.Unknown()) out.push_back("U " + row.Describe());
    if (const Named n = NamedRow(row, ran); n != Named::None)
        out.push_back("L " + row.Describe() + " [" + NamedClause(n) + "]");
    for (const std::string& w : Violations(row, ran)) {
        std::string shown = w + ": " + Show(row, ran);
        std::replace(shown.begin(), shown.end(), '\n', '|');
        out.push_back("V " + shown);
    }
    return out;
}

// Runs rows in jobs child processes, each with its own pseudo-terminal and
// port (the program has one port per process), and returns per row its
// violations, whether it ended undecided and whether it is of the named
// limit, as text lines: "V <row>: <what>", "U <row>", "L <row>".
inline std::vector<std::string> RunRowsInChildren(const std::vector<Row>& rows, int jobs,
                                                  Ran (*run)(const Row&) = nullptr) {
    std::vector<std::pair<pid_t, int>> children;
    for (int k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string out;
            for (size_t i = size_t(k); i < rows.size(); i += size_t(jobs)) {
                for (const std::string& line :
                     Verdicts(rows[i], run ? run(rows[i]) : RunRow(rows[i])))
                    out += line + "\n";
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

// A file whose first line holds "// shards: N tables" runs as N test
// entries (tests/CMakeLists.txt), each told its share: every table (the rows
// of one RunVirtualRows or RunTerminalRows, with counts of their own) runs in
// one entry, the k-th table of the file's tests in entry k mod N, so that
// each entry keeps within its time and every table's counts stay whole. The
// tables run in the same order in every entry, so each is run exactly once.
struct TableShare {
    size_t seen = 0;  // tables met so far, in order
    size_t ran = 0;   // of them run in this entry
    int shards = 1;
    int shard = 0;
};
inline TableShare& ThisEntrysShare() {
    static TableShare share = [] {
        TableShare s;
        const char* shards = std::getenv("ORVIK_TABLE_SHARDS");
        const char* shard = std::getenv("ORVIK_TABLE_SHARD");
        if (shards && shard) {
            s.shards = std::atoi(shards);
            s.shard = std::atoi(shard);
        }
        return s;
    }();
    return share;
}
inline bool TableIsThisEntrys() {
    TableShare& share = ThisEntrysShare();
    const size_t table = share.seen++;
    const bool mine =
        share.shards <= 1 || table % size_t(share.shards) == size_t(share.shard);
    if (mine) ++share.ran;
    return mine;
}
// An entry told a share no table falls in, or that met tables and ran none
// of them, would leave tables unrun with every entry passing: it fails.
class TableShareCheck final : public ::testing::Environment {
  public:
    void TearDown() override {
        const TableShare& share = ThisEntrysShare();
        if (share.seen == 0) return;
        EXPECT_TRUE(share.shards >= 1 && share.shard >= 0 && share.shard < share.shards)
            << "table share " << share.shard << " of " << share.shards;
        EXPECT_GT(share.ran, 0u) << "this entry ran none of the " << share.seen << " tables";
    }
};
inline const bool kTableShareChecked =
    (::testing::AddGlobalTestEnvironment(new TableShareCheck), true);
// What RunVirtualRows and RunTerminalRows give for a table another entry
// runs: Tally makes it counts that nothing is checked against.
inline const std::string kTableElsewhere = "E another entry runs this table";

// Runs rows on the pseudo-terminal (as RunRowsInChildren). There the
// instrument's answers come from a thread of this machine, which its load
// can hold back past a wait: the clear then rightly hears a late answer and
// ends undecided, which on a sound line is a violation. A row that ended
// undecided is run again, up to kTerminalTries in all, and only its last
// run counts; a row told a definite outcome counts at once, so a wrong one
// fails on its first run.
inline constexpr int kTerminalTries = 3;
inline std::vector<std::string> RunTerminalRows(std::vector<Row> rows, int jobs) {
    if (!TableIsThisEntrys()) return {kTableElsewhere};
    std::vector<std::string> kept;
    for (int run = 1; !rows.empty(); ++run) {
        const std::vector<std::string> lines = RunRowsInChildren(rows, jobs);
        std::vector<bool> mine(lines.size(), false);
        std::vector<Row> again;
        for (const Row& row : rows) {
            const std::string undecided = "U " + row.Describe();
            const std::string shown = ": " + row.Describe() + "|";
            std::vector<size_t> of;
            for (size_t k = 0; k < lines.size(); ++k)
                if (lines[k] == undecided ||
                    (lines[k].starts_with("V ") && lines[k].find(shown) != std::string::npos) ||
                    lines[k].starts_with("L " + row.Describe() + " ["))
                    of.push_back(k);
            for (const size_t k : of) mine[k] = true;
            const bool ranUndecided =
                std::any_of(of.begin(), of.end(), [&](size_t k) { return lines[k] == undecided; });
            if (ranUndecided && run < kTerminalTries) {
                std::printf("  run again on the pseudo-terminal (%d of %d): %s\n", run + 1,
                            kTerminalTries, row.Describe().c_str());
                again.push_back(row);
                continue;
            }
            for (const size_t k : of) kept.push_back(lines[k]);
        }
        for (size_t k = 0; k < lines.size(); ++k)
            if (!mine[k]) kept.push_back(lines[k]);
        rows = std::move(again);
    }
    return kept;
}

// What a table's rows ended in: each row sound (told what happened),
// undecided, or of the named limit; every violation fails the test.
struct Counts {
    size_t rows = 0;
    size_t undecided = 0;
    std::vector<std::string> limit;
    // Another test entry runs the table (TableIsThisEntrys): nothing here.
    bool elsewhere = false;
    size_t Sound() const { return rows - undecided - limit.size(); }
};
inline Counts Tally(size_t rows, const std::vector<std::string>& lines) {
    Counts counts;
    if (lines == std::vector<std::string>{kTableElsewhere}) {
        counts.elsewhere = true;
        return counts;
    }
    counts.rows = rows;
    for (const std::string& line : lines) {
        if (line.starts_with("U ")) {
            ++counts.undecided;
            if (std::getenv("ORVIK_CLEAR_TABLE_UNDECIDED"))
                std::printf("  undecided: %s\n", line.c_str() + 2);
        }
        if (line.starts_with("L ")) counts.limit.push_back(line.substr(2));
        if (line.starts_with("V ")) ADD_FAILURE() << line.substr(2);
    }
    std::sort(counts.limit.begin(), counts.limit.end());
    return counts;
}
inline void Report(const std::string& title, const Counts& counts) {
    if (counts.elsewhere) return;
    std::printf("%s: %zu rows, %zu sound, %zu undecided, %zu of the named limit\n", title.c_str(),
                counts.rows, counts.Sound(), counts.undecided, counts.limit.size());
    for (const std::string& l : counts.limit) std::printf("  limit: %s\n", l.c_str());
}
// What a table ends in, asserted: a change that makes the clear give up
// more often, or name more rows, moves these and fails the table; one that
// moves them on purpose updates them and says why.
struct Expected {
    size_t rows = 0;
    size_t undecided = 0;
    size_t named = 0;
};
inline void Expect(const std::string& title, const Counts& counts, const Expected& expected) {
    if (counts.elsewhere) return;
    Report(title, counts);
    EXPECT_EQ(counts.rows, expected.rows) << title;
    EXPECT_EQ(counts.undecided, expected.undecided) << title << ": undecided";
    EXPECT_EQ(counts.limit.size(), expected.named) << title << ": of the named class";
}

// The children a table's rows run in (ORVIK_CLEAR_TABLE_JOBS, 8 unless set).
inline int TableJobs() {
    if (const char* j = std::getenv("ORVIK_CLEAR_TABLE_JOBS"); j && std::atoi(j) > 0)
        return std::atoi(j);
    return 8;
}

// Rows on the virtual line, shared among the children: each row a function
// of its inputs, wherever it runs.
inline Counts RunVirtualRows(const std::vector<Row>& rows) {
    if (!TableIsThisEntrys()) return Tally(rows.size(), {kTableElsewhere});
    return Tally(rows.size(), RunRowsInChildren(rows, TableJobs(), RunVirtualRow));
}

// Runs the whole single-fault table of one starting state on the virtual
// line (in ORVIK_CLEAR_TABLE_JOBS children, 8 unless set): every instrument
// with a clear, a short and a long erase, a sound and a failing one, every
// single fault, under each listening given; and the sound line's rows of one
// instrument of each command byte (a sound short erase, a failing long one)
// on the pseudo-terminal with the families' own waits, so that the real
// waits and the port stay tested where the machine's load cannot move the
// verdict. Fails for every violation; reports
// each table's counts (ORVIK_CLEAR_TABLE_UNDECIDED lists the undecided rows)
// and the rows of the named limit.
// confirmed: the instruments with a length read, the clear confirming its
// final 0 by it; or else those the table runs without (the pieces with no
// read first).
// expected: each listening's counts, in the order of listenings.
inline void RunSingleFaultTable(devsim::ClearStart start, bool confirmed,
                                const std::vector<devsim::Listening>& listenings,
                                const std::vector<Expected>& expected) {
    ASSERT_EQ(listenings.size(), expected.size());
    std::vector<ClearInstrument> instruments;
    for (const ClearInstrument& i : ClearInstruments())
        if (!confirmed || i.confirm) instruments.push_back(i);
    ASSERT_GE(OnePerCommandByte(instruments).size(), 2u);
    const std::string title =
        std::string(devsim::ClearStartName(start)) + (confirmed ? ", confirmed" : "");
    for (size_t l = 0; l < listenings.size(); ++l) {
        const devsim::Listening listening = listenings[l];
        std::vector<Row> rows;
        for (const ClearInstrument& instrument : instruments)
            for (const int eraseMs : {kShortEraseMs, kLongEraseMs})
                for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                    for (const auto& faults : SingleFaults(instrument.command))
                        rows.push_back(
                            {instrument, start, eraseMs, result, faults, confirmed, listening});
        Expect(title + ", " + devsim::ListeningName(listening) + " while busy, virtual line",
               RunVirtualRows(rows), expected[l]);
    }
    std::vector<Row> rows;
    for (const ClearInstrument& instrument : OnePerCommandByte(instruments))
        for (const auto& [eraseMs, result] :
             {std::pair{kShortEraseMs, uint8_t(0)}, std::pair{kLongEraseMs, uint8_t(7)}}) {
            Row row{instrument, start, eraseMs, result, {}, confirmed};
            row.ownWaits = true;
            rows.push_back(row);
        }
    // A sound line: every row told what happened.
    Expect(title + ", deaf while busy, pseudo-terminal, the families' own waits",
           Tally(rows.size(), RunTerminalRows(rows, int(rows.size()))), {rows.size(), 0, 0});
}
inline void RunSingleFaultTable(devsim::ClearStart start, bool confirmed,
                                const std::vector<Expected>& expected) {
    RunSingleFaultTable(start, confirmed,
                        {std::begin(devsim::kEveryListening), std::end(devsim::kEveryListening)},
                        expected);
}

}  // namespace cleartable
