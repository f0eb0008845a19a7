#pragma once
// The device search under the line's fault model, as rows on the virtual
// line (devsim/virtualline.h): a simulated instrument the search meets, the
// state it starts in, how it listens while busy, and the faults the line
// makes; the search gets the line and its clock, runs with the program's own
// waits, and a row takes no real time. What the search told is checked
// against the instrument:
//   - no name other than the instrument's (finding none is allowed, and
//     counted), but for the named class (ForgesTwoAnswers below);
//   - no Modbus frame to a single-byte instrument after it proved itself by
//     an answer no fault touched: its whole identification to 'V', its '"'
//     to a wake-up, two answers to the counters' 0x01;
//   - no memory cleared or changed, and no clear left armed for its second
//     byte, when the search has returned and the instrument has done all it
//     still had to (bytes kept while busy acted on); no setting a write
//     command reaches changed unless the search told the engineer so
//     (kWriteTold), which only an instrument that keeps a half-read command
//     can need;
//   - with no fault, the instrument found under its own name.
// A wrong verdict is allowed only where faults forge exactly the answers
// that end an exchange: a name needs two agreeing answers (or a clock
// reading, a whole identification text, two wake-ups), which no single
// fault spells, and two faults on two exchanges can.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "base/globals.h"
#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/virtualline.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "records/devicesearch.h"
#include "records/search_fixture.h"
#include "records/search_table_counts.h"

namespace searchtable {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using devsim::LineFault;

// The instruments of the search's table (the id-* profiles), and the pieces
// with a memory clear that a frame's closing 0x02 arms.
struct SearchInstrument {
    std::string model;
    std::string name;  // what the search must name it (empty: nothing)
    bool clears = false;
    bool modbus = false;
};

// The simulator's whole instruments of the single-byte protocol the search
// can meet, with their write commands and memories (every model of the
// guide that is no piece): a type the search does not know (ГК) must be
// named nothing. The Modbus tools take no single-byte command, and a frame
// a fault spoils fails its checksum, so the identification pieces of the
// tables above stand for them.
inline std::vector<SearchInstrument> WholeInstruments() {
    devsim::RegisterEveryModel();
    std::vector<SearchInstrument> all;
    for (const devsim::GuideEntry& e : devsim::Guide()) {
        if (e.piece) continue;
        const std::unique_ptr<devsim::Model> m = devsim::MakeModel(e.model);
        if (m->modbus) continue;
        const auto* c = dynamic_cast<const devsim::TwoStepClear*>(m.get());
        all.push_back({e.model, e.chosen ? "" : e.instrument,
                       c && m->commands.contains(c->clearCommand), m->modbus});
    }
    return all;
}

// The ways an instrument may treat a half-read command that matter to it:
// a Modbus tool takes no single-byte command, so one is enough.
inline std::vector<devsim::HalfCommand> HalfCommands(const SearchInstrument& i) {
    if (i.modbus) return {devsim::HalfCommand::DroppedAfterPause};
    return {std::begin(devsim::kEveryHalfCommand), std::end(devsim::kEveryHalfCommand)};
}

// What the search tells where its bytes may have completed a write.
inline constexpr const char* kWriteTold = "проверьте расписание и номер прибора";



inline std::vector<SearchInstrument> SearchInstruments() {
    devsim::RegisterEveryModel();
    std::vector<SearchInstrument> all;
    for (const devsim::GuideEntry& e : devsim::Guide())
        if (std::string_view(e.model).starts_with("id-"))
            all.push_back({e.model, e.instrument, false, devsim::MakeModel(e.model)->modbus});
    all.push_back({"defectoscope-clear", "", true, false});
    all.push_back({"infrared-clear", "", true, false});
    return all;
}

// The start states the search can meet: idle (the depth instruments
// asleep), still sending an earlier answer, and armed for a clear's second
// byte (the pieces with a clear only).
inline std::vector<devsim::ClearStart> SearchStarts(const SearchInstrument& i) {
    if (i.clears) return {devsim::ClearStart::Idle, devsim::ClearStart::Sending,
                          devsim::ClearStart::Armed};
    return {devsim::ClearStart::Idle, devsim::ClearStart::Sending};
}

struct Row {
    SearchInstrument instrument;
    devsim::ClearStart start = devsim::ClearStart::Idle;
    devsim::Listening listening = devsim::Listening::Deaf;
    std::vector<LineFault> faults;
    // Faults drawn from a seed instead (the line's mix of every kind, at
    // most maxFaults of them).
    std::optional<uint64_t> seed{};
    int maxFaults = 3;
    // How the instrument treats a half-read command.
    devsim::HalfCommand halfCommand = devsim::HalfCommand::DroppedAfterPause;

    std::string Describe() const {
        std::string text = instrument.model + ", " + devsim::ClearStartName(start) + ", " +
                           devsim::ListeningName(listening) + " while busy, half command " +
                           devsim::HalfCommandName(halfCommand) + ", ";
        if (seed) return text + "seed " + std::to_string(*seed);
        if (faults.empty()) text += "no fault";
        for (size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i].Describe();
        return text;
    }
};

// Every answer the instrument's commands gave, with when and to what.
struct Answer {
    Clock::time_point at;
    uint8_t code;
    int occurrence;
    Bytes bytes;
};
using AnswerLog = std::shared_ptr<std::vector<Answer>>;

inline AnswerLog LogAnswers(devsim::Model& m, std::function<Clock::time_point()> now) {
    auto log = std::make_shared<std::vector<Answer>>();
    auto calls = std::make_shared<std::map<uint8_t, int>>();
    for (auto& [code, command] : m.commands)
        command.handler = [h = command.handler, c = code, log, calls, now](
                              devsim::Model& model, std::span<const uint8_t> args) {
            devsim::Reply r = h ? h(model, args) : devsim::Reply{};
            log->push_back({now(), c, (*calls)[c]++, r.bytes});
            return r;
        };
    return log;
}

// What a search must not change: the memory and every setting a write
// command of the instrument reaches (the schedule, the number, the set-up,
// the program, the clock, the calibration table, the flowmeter's marker).
template <class T>
void PutBytes(std::ostringstream& out, const char* name, const T& bytes) {
    out << ' ' << name << ':' << std::string(std::begin(bytes), std::end(bytes));
}

inline std::string Kept(devsim::Model& m) {
    std::ostringstream out;
    out << m.memory.size() << ':' << std::string(m.memory.begin(), m.memory.end());
    if (auto* a = dynamic_cast<devsim::ActionModel*>(&m)) {
        out << " clears " << a->clearsDone << " depth " << a->depthSet << " number "
            << int(a->number) << " step " << int(a->stepByte);
        PutBytes(out, "clock", a->clock);
    }
    if (auto* b = dynamic_cast<devsim::ByteMemoryModel*>(&m)) {
        out << " cleared " << b->cleared << " number " << int(b->number) << " clock set "
            << b->clockSetAt.has_value() << " marker " << b->flowmeterMarker << " time "
            << b->flowmeterTime << " taken " << b->received.size();
        PutBytes(out, "table", b->calibrationTable);
        PutBytes(out, "periods", b->periods);
        PutBytes(out, "counts", b->counts);
        PutBytes(out, "setup", b->setup);
        PutBytes(out, "image", b->scheduleImage);
        if (b->scenarioProgram) PutBytes(out, "program", *b->scenarioProgram);
        out << " dac " << b->board.code << ' ' << b->board.coefficient << " comparator "
            << b->board.comparator << " on " << b->board.on;
    }
    return out.str();
}

// The class the README names: a write that answers nothing leaves no trace,
// so the flowmeter's marker and time, written with the search's bytes after
// a probe one bit from their commands (0x16 from 23, '5' and 'U' from 21),
// can change untold. It forgives a change of those and of nothing else.
inline std::string KeptButFlowmeterWrites(devsim::Model& m) {
    auto* b = dynamic_cast<devsim::ByteMemoryModel*>(&m);
    if (!b || !b->Profile().flowmeter) return {};
    const auto marker = b->flowmeterMarker;
    const auto time = b->flowmeterTime;
    const auto taken = b->received;
    b->flowmeterMarker = 0;
    b->flowmeterTime = 0;
    b->received.clear();
    std::string kept = Kept(m);
    b->flowmeterMarker = marker;
    b->flowmeterTime = time;
    b->received = taken;
    return kept;
}

// Where the first Modbus request begins among the bytes sent.
inline size_t FirstFrame(const Bytes& sent) {
    const Bytes frame{0x01, 0x03, 0x10, 0x15};
    return size_t(std::search(sent.begin(), sent.end(), frame.begin(), frame.end()) - sent.begin());
}

// The longest a fault's bytes can touch the answers after its exchange: its
// own lateness or time, and the longest wait of the search after it.
inline constexpr int kTouchMs = 2500;

// How the instrument proved itself before the first Modbus request by an
// answer no fault of the row touched (empty: it did not). Exchange k of a
// single-byte instrument is the k-th byte it was sent; a fault late or at a
// time touches the answers that follow it until it is over.
inline std::string Proof(const Bytes& sent, const std::vector<Clock::time_point>& times,
                         const std::vector<Answer>& answers, const std::vector<LineFault>& faults) {
    const size_t framed = FirstFrame(sent);
    if (framed >= sent.size()) return {};
    std::optional<Clock::time_point> touchedUntil;
    int counts = 0;
    for (size_t k = 0; k < framed && k < times.size(); ++k) {
        const uint8_t code = sent[k];
        bool faulted = false;
        for (const LineFault& f : faults)
            if (f.exchange == k) {
                faulted = true;
                const auto until = times[k] + std::chrono::milliseconds(f.ms + kTouchMs);
                touchedUntil = touchedUntil ? std::max(*touchedUntil, until) : until;
            }
        if (faulted || (touchedUntil && times[k] <= *touchedUntil)) continue;
        const Clock::time_point end = k + 1 < times.size() ? times[k + 1] : Clock::time_point::max();
        const Answer* a = nullptr;
        for (const Answer& x : answers)
            if (x.at >= times[k] && x.at < end && x.code == code) a = &x;
        if (!a) continue;
        const Bytes& b = a->bytes;
        if (code == 'V' && b.size() >= 5)
            return "its identification to the 'V' sent " + std::to_string(k) + "th";
        if (code == 't' && b == Bytes{'"'})
            return "its answer to the wake-up ending " + std::to_string(k) + "th";
        if (code == 0x01 && (b.size() == 1 || b.size() == 2) && ++counts == 2)
            return "two answers to 0x01, the second to the byte sent " + std::to_string(k) + "th";
    }
    return {};
}

// The class the README names for two faults: one spoils a probe into a
// write command, the other hides the write's trace (a data byte lost, bytes
// added among its data or over its answer), so a setting can change
// untold. It forgives an untold change of a row with a spoilt request among
// two faults or more, and never one fault alone.
inline bool HidesAWrite(const std::vector<LineFault>& made) {
    return made.size() >= 2 && std::any_of(made.begin(), made.end(), [](const LineFault& f) {
               return f.kind == devsim::LineFaultKind::SpoilRequest;
           });
}

// What a row ended in.
struct Ran {
    std::optional<std::string> named;  // the model the search named
    std::vector<std::string> notes;
    Bytes sent;
    std::vector<Answer> answers;
    // Each exchange of the line as the program sent it (the census of a
    // fault-free run).
    std::vector<Bytes> exchanges;
    std::vector<std::string> broken;  // the invariants broken
    std::string line;                 // the faults a drawn line made
    std::vector<LineFault> made;      // the faults the line made (a drawn one's, roughly)
    std::string misnamed;             // the name told wrongly, if one was
    bool changed = false;             // a memory or setting changed
    bool toldWrite = false;           // the search told the engineer a write may have been taken
    bool forgiven = false;            // changed untold in the README's class (a write with no answer)
    std::vector<uint16_t> route;      // the rows of the search's table it took
    bool found() const { return named.has_value(); }
};

// The most exchanges a search makes with one instrument.
inline constexpr uint64_t kCensusExchanges = 400;

// The command protocol's line at the program's rate.
inline std::string CommandLineFormat() {
    return PortDcbText;
}

using SearchFunction = std::function<DeviceSearchOutcome(Line&)>;

inline DeviceSearchOutcome RealSearch(Line& line) {
    return SearchDevice(line, {"virtual"}, std::stop_token{}, {});
}

// The mix of a drawn row: every kind, on about every other exchange,
// until the row has its faults.
inline devsim::LineFaultMix DrawnMix(int maxFaults) {
    devsim::LineFaultMix mix;
    mix.kinds = devsim::LineFaultMix::AllKinds();
    mix.probability = 0.5;
    mix.perExchange = 2;
    mix.maxFaults = maxFaults;
    return mix;
}

// One search of the row's instrument on the virtual line, and the
// invariants it broke. census: the line counts its exchanges (a request
// byte "spoilt" to itself at each) and makes no fault.
inline Ran RunRow(const Row& row, bool census = false, const SearchFunction& search = RealSearch) {
    Ran ran;
    std::vector<LineFault> faults = row.faults;
    if (census)
        for (uint64_t k = 0; k < kCensusExchanges; ++k)
            faults.push_back(
                {.kind = devsim::LineFaultKind::SpoilRequest, .exchange = k, .flip = 0});
    std::unique_ptr<devsim::VirtualLine> line =
        devsim::OpenRow({.model = row.instrument.model,
                         .lineFormat = CommandLineFormat(),
                         .listening = row.listening,
                         .halfCommand = row.halfCommand,
                         .start = row.start,
                         .faults = faults});
    if (!line) {
        ran.broken.push_back("the row's line did not open");
        return ran;
    }
    if (row.seed) line->SetLineFaults(*row.seed, DrawnMix(row.maxFaults));
    devsim::VirtualLine* l = line.get();
    const AnswerLog answers =
        line->WithModel([&](devsim::Model& m) { return LogAnswers(m, [l] { return l->Now(); }); });
    const std::string kept = line->WithModel(Kept);
    const std::string keptButFlowmeter = line->WithModel(KeptButFlowmeterWrites);
    // The search opens the line itself.
    line->Close();
    PortName.clear();
    const DeviceSearchOutcome out = search(*line);
    if (!line->Settle()) ran.broken.push_back("the instrument never came to rest");
    if (out.found) ran.named = out.found->model;
    ran.notes = out.notes;
    ran.route = out.route;
    ran.sent = line->Received();
    ran.answers = *answers;
    if (census)
        for (const devsim::AppliedLineFault& f : line->AppliedLineFaults()) {
            ran.exchanges.resize(std::max<size_t>(ran.exchanges.size(), f.exchange + 1));
            ran.exchanges[f.exchange] = f.request;
        }
    const std::string& name = row.instrument.name;
    if (out.found && out.found->model != name)
        ran.misnamed = "named " + out.found->model + ", not " + name;
    // The faults the line made: those of the plan, or those drawn (each
    // touching the answers for as long as a late one may come).
    std::vector<LineFault> made = row.faults;
    if (row.seed) {
        ran.line = line->LineFaultReport();
        for (const devsim::AppliedLineFault& f : line->AppliedLineFaults())
            made.push_back({.kind = f.kind, .exchange = f.exchange, .ms = DrawnMix(0).lateMaxMs});
    }
    ran.made = made;
    if (made.empty() && !name.empty()) {
        if (ran.sent.empty()) ran.broken.push_back("no fault, and the search asked nothing");
        if (!out.found) ran.broken.push_back("no fault, and not found as " + name);
    }
    if (!row.instrument.modbus)
        if (const std::string proof = Proof(ran.sent, line->ReceivedTimes(), ran.answers, made);
            !proof.empty())
            ran.broken.push_back("a Modbus request after it proved itself by " + proof);
    ran.toldWrite = std::any_of(out.notes.begin(), out.notes.end(), [](const std::string& n) {
        return n.find(kWriteTold) != std::string::npos;
    });
    if (made.empty() && ran.toldWrite) ran.broken.push_back("no fault, and told of a write");
    ran.changed = line->WithModel(Kept) != kept;
    ran.forgiven = ran.changed && !ran.toldWrite &&
                   ((!keptButFlowmeter.empty() &&
                     line->WithModel(KeptButFlowmeterWrites) == keptButFlowmeter) ||
                    HidesAWrite(made));
    if (ran.changed && !ran.toldWrite && !ran.forgiven)
        ran.broken.push_back("its memory changed or a setting did, untold");
    if (line->WithModel([](devsim::Model& m) {
            const auto* c = dynamic_cast<devsim::TwoStepClear*>(&m);
            return c && c->clearArmed;
        }))
        ran.broken.push_back("left armed for a clear's second byte");
    return ran;
}

inline std::string Show(const Row& row, const Ran& ran) {
    std::string text = row.Describe() + "\n  found: " + ran.named.value_or("nothing");
    for (const std::string& n : ran.notes) text += "\n  note: " + n;
    std::ostringstream sent;
    for (uint8_t b : ran.sent) sent << ' ' << std::hex << unsigned(b);
    text += "\n  sent:" + sent.str();
    if (!ran.line.empty()) text += "\n  " + ran.line;
    return text;
}

// The waits the answer to a request is read in, for placing bytes and late
// answers either side of their ends: the answer's quiet, and the probe's
// own wait (a Modbus tool's reply time-out for a frame).
inline std::vector<int> WaitEnds(const Bytes& request) {
    const SearchTimings& t = DeviceSearchTimings;
    if (request.size() > 1) return {t.answerQuietMs, ModbusReplyTimeoutMs};
    switch (request[0]) {
        case 'V':
            return {t.answerQuietMs, t.identReadMs};
        case '5':
            return {t.answerQuietMs, t.streamReadMs};
        case 0x18:
        case 0x16:
            return {t.answerQuietMs, t.shortReadMs};
        default:
            return {t.answerQuietMs, t.readMs};
    }
}

// The lengths of the answers the search names an instrument by (a depth
// recorder's name and ЛОФ-И2's clock 7, КЕБ3-150's 9, ФЕЛ-НМ-АС's 14 with
// its echo, ФЕЛ-А's 24, ФЕЛ-ОРП1's 69), and one longer than the longest: a
// burst of each stands at every single-byte probe.
using Lengths = std::vector<size_t>;
inline const Lengths kNamingLengths{7, 9, 14, 24, 69, 70};

// The shape of each exchange of a fault-free run's census, for listing its
// single faults: the request and the answer it drew (a Modbus tool's to a
// frame: 37 bytes to the identification request), its waits as waitEnds
// gives them.
inline std::vector<devsim::ExchangeShape> Shapes(
    const std::vector<Bytes>& exchanges, const std::vector<Answer>& answers, bool modbus,
    const std::function<std::vector<int>(const Bytes&)>& waitEnds) {
    std::map<uint8_t, int> seen;
    std::vector<devsim::ExchangeShape> shapes;
    for (uint64_t k = 0; k < exchanges.size(); ++k) {
        const Bytes& request = exchanges[k];
        if (request.empty()) continue;
        size_t answer = 0;
        if (request.size() == 1 && !modbus) {
            const int occurrence = seen[request[0]]++;
            for (const Answer& a : answers)
                if (a.code == request[0] && a.occurrence == occurrence) answer = a.bytes.size();
        } else if (modbus && request.size() == 8) {
            answer = request[2] == 0x10 ? 37 : 7;
        }
        shapes.push_back({.exchange = k,
                          .requestBytes = request.size(),
                          .answerBytes = answer,
                          .waitEndsMs = waitEnds(request),
                          .values = {request[0], '"'},
                          .burstLengths = request.size() == 1 ? kNamingLengths : Lengths{}});
    }
    return shapes;
}

// Every single fault of every exchange of a fault-free run's census, at
// either side of the search's own waits.
inline std::vector<LineFault> SingleFaults(const Ran& census, bool modbus) {
    return devsim::EverySingleFaultOfRun(
        Shapes(census.exchanges, census.answers, modbus, WaitEnds));
}

// The same, with every bit of every request byte inverted besides the fault
// model's own spoils (bit 0, bit 7, 0x00, 0xFF): any of them may turn a
// probe into a write command of a single-byte instrument.
inline std::vector<LineFault> SingleFaultsEveryBit(const Ran& census, bool modbus) {
    std::vector<LineFault> all = SingleFaults(census, modbus);
    if (modbus) return all;
    for (uint64_t k = 0; k < census.exchanges.size(); ++k)
        for (size_t at = 0; at < census.exchanges[k].size(); ++at)
            for (uint8_t flip = 0x02; flip < 0x80; flip <<= 1)
                all.push_back({.kind = devsim::LineFaultKind::SpoilRequest,
                               .exchange = k,
                               .at = at,
                               .flip = flip});
    return all;
}

// The named class of the search: every name rests on two answers that
// agree (two texts, two lengths, two counts), so two faults that each stand
// in a different answer, each forging one of them, can name another
// instrument: faults on two exchanges, or one whose bytes come at a time of
// their own (a late answer, a byte or burst placed at a time), which can
// fall into the next answer. It forgives a wrong name and nothing else, and
// never one fault alone.
inline bool ForgesTwoAnswers(const std::vector<LineFault>& made) {
    const auto timed = [](const LineFault& f) {
        return f.kind == devsim::LineFaultKind::Late || f.moment == devsim::LineMoment::AtTime;
    };
    for (size_t i = 0; i < made.size(); ++i)
        for (size_t j = i + 1; j < made.size(); ++j)
            if (made[i].exchange != made[j].exchange || timed(made[i]) || timed(made[j]))
                return true;
    return false;
}

// What the rows of one instrument under one listening ended in: found, not
// found (counted and listed), or named wrongly in the named class (counted
// and listed); every other wrong name and each broken invariant fails the
// test.
struct Tally {
    size_t rows = 0;
    size_t found = 0;
    std::vector<std::string> notFound;
    std::vector<std::string> limit;
    size_t withThree = 0;  // rows whose line made three faults or more
    size_t changed = 0;    // rows that changed a setting, each told
    size_t told = 0;       // rows told a write may have been taken
    size_t forgiven = 0;   // rows that changed the flowmeter's marker or time untold

    void Run(const Row& row, const SearchFunction& search = RealSearch) {
        const Ran ran = RunRow(row, false, search);
        ++rows;
        if (ran.made.size() >= 3) ++withThree;
        changed += ran.changed;
        told += ran.toldWrite;
        forgiven += ran.forgiven;
        if (!ran.misnamed.empty() && ForgesTwoAnswers(ran.made))
            limit.push_back(row.Describe() + ": " + ran.misnamed);
        else if (!ran.misnamed.empty())
            ADD_FAILURE() << ran.misnamed << ": " << Show(row, ran);
        else if (ran.found())
            ++found;
        else
            notFound.push_back(row.Describe());
        for (const std::string& b : ran.broken) ADD_FAILURE() << b << ": " << Show(row, ran);
    }
    // Checks the counts against the table's expected ones (counts.h): a
    // change that makes the search give up, or name wrongly, more or less
    // often fails here until the counts are updated with it. With
    // ORVIK_SEARCH_COUNTS_PRINT set it prints the tally as a row of that
    // table instead of failing.
    void Expect(const char* table, const SearchInstrument& instrument,
                devsim::Listening listening) const {
        const char* heard = devsim::ListeningName(listening);
        if (std::getenv("ORVIK_SEARCH_COUNTS_PRINT")) {
            std::printf("    {\"%s\", \"%s\", \"%s\", %zu, %zu, %zu, %zu},\n", table,
                        instrument.model.c_str(), heard, rows, found, notFound.size(),
                        limit.size());
            return;
        }
        const TableCounts* expected = ExpectedCounts(table, instrument.model, heard);
        if (!expected) {
            ADD_FAILURE() << table << ": no counts expected for " << instrument.model << ", "
                          << heard;
            return;
        }
        EXPECT_EQ(rows, expected->rows) << table << ", " << instrument.model << ", " << heard;
        EXPECT_EQ(found, expected->found) << table << ", " << instrument.model << ", " << heard;
        EXPECT_EQ(notFound.size(), expected->notFound)
            << table << ", " << instrument.model << ", " << heard;
        EXPECT_EQ(limit.size(), expected->limit)
            << table << ", " << instrument.model << ", " << heard;
    }

    // "<title>: N rows, F found, M not found, L named wrongly by two forged
    // answers", each of the last listed, and with ORVIK_SEARCH_TABLE_LIST
    // set the rows that found nothing.
    void Report(const std::string& title) const {
        std::printf("%s: %zu rows (%zu with three faults), %zu found, %zu not found, %zu named "
                    "wrongly by two forged answers, %zu changed a setting (%zu of them untold, "
                    "the flowmeter's marker or time), %zu told of a write\n",
                    title.c_str(), rows, withThree, found, notFound.size(), limit.size(), changed,
                    forgiven, told);
        for (const std::string& l : limit) std::printf("  limit: %s\n", l.c_str());
        if (std::getenv("ORVIK_SEARCH_TABLE_LIST"))
            for (const std::string& r : notFound) std::printf("  not found: %s\n", r.c_str());
    }
};

// The fault-free census of an instrument from a start under a listening,
// and every single fault of its run; the census's own breaches fail the test.
inline std::vector<LineFault> CensusFaults(const Row& sound, bool everyBit = false) {
    const Ran census = RunRow(sound, true);
    for (const std::string& b : census.broken) ADD_FAILURE() << b << ": " << Show(sound, census);
    return everyBit ? SingleFaultsEveryBit(census, sound.instrument.modbus)
                    : SingleFaults(census, sound.instrument.modbus);
}

// A test's name for an instrument.
inline std::string TestName(const SearchInstrument& i) {
    std::string name = i.model;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The search's set-up with the program's own waits: on the virtual line
// they cost no real time.
class VirtualSearchTest : public SearchTest {
  protected:
    void SetUp() override {
        SearchTest::SetUp();
        devsim::RegisterEveryModel();
        DeviceSearchTimings = SearchTimings{};
        ModbusReplyTimeoutMs = 300;
    }
};

}  // namespace searchtable
