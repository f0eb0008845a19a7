#include "records/devicesearch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>

#include "base/globals.h"
#include "base/instruments.h"
#include "link/comport.h"
#include "link/line.h"
#include "link/modbus.h"
#include "link/systemerrors.h"
#include "records/devicesearchtable.h"
#include "records/searchwrites.h"

namespace {

// Replies to 'V' and the Modbus identification (16 registers at 0x1015
// compared by their first bytes, at the rate of the model, in the order of
// the table's probe column) name a model by the instrument table's search
// columns.
constexpr uint16_t kIdentRegister = 0x1015;
constexpr uint16_t kIdentRegisters = 16;
constexpr uint16_t kNumberRegister = 0x0001;
// The rate of the single-byte instruments, which a hit of theirs sets.
constexpr int kCommandBaud = 460800;

// The Modbus models in the order they are probed.
std::vector<const Instrument*> ModbusProbeOrder() {
    std::vector<const Instrument*> order;
    for (const Instrument& i : Instruments())
        if (i.modbusIdent.order) order.push_back(&i);
    std::ranges::sort(order, {}, [](const Instrument* i) { return i->modbusIdent.order; });
    return order;
}

// A found model with the sizes the instrument table gives it (none where it
// gives none, so the current sizes stay).
DeviceIdentity Identity(const Instrument& i) {
    DeviceIdentity id;
    id.model = std::string(i.name);
    id.recordSize = i.recordSize;
    id.memorySize = i.memorySize;
    if (i.link == InstrumentLink::Modbus) {
        id.modbus = true;
        id.baud = i.baud;
    }
    return id;
}

// The model a later probe of the search recognises.
DeviceIdentity Identity(SearchStep step) {
    return Identity(*FindBySearchStep(step));
}

using Bytes = std::span<const uint8_t>;

bool StartsWith(Bytes reply, std::string_view prefix) {
    return reply.size() >= prefix.size() &&
           std::memcmp(reply.data(), prefix.data(), prefix.size()) == 0;
}

// The model a reply to 'V' names: its text at its exact length.
const Instrument* NamedBy(Bytes reply) {
    for (const Instrument& model : Instruments())
        for (const IdentReply& ident : model.ident)
            if (ident.length && reply.size() == ident.length && StartsWith(reply, ident.prefix))
                return &model;
    return nullptr;
}

// A reply to 'V' that begins with a whole identification text, at whatever
// length: no stray byte, but a single-byte instrument telling its name.
bool CarriesIdentification(Bytes reply) {
    for (const Instrument& model : Instruments())
        for (const IdentReply& ident : model.ident)
            if (ident.length && StartsWith(reply, ident.prefix)) return true;
    return false;
}

// Seven bytes that read as the older gauges' clock: packed BCD digits,
// seconds and minutes below 60, the hour below 24 (its tens in bits 4 and
// 5; the clock chip keeps flags above), a day of 1..31 and a month of 1..12
// (its tens in bit 4) and a year. The fourth byte is not looked at. No
// burst of one byte value, and hardly any junk, is such a time.
bool IsClockReading(Bytes reply) {
    if (reply.size() != 7) return false;
    auto bcd = [](uint8_t b) {
        return (b >> 4) <= 9 && (b & 0x0F) <= 9 ? (b >> 4) * 10 + (b & 0x0F) : -1;
    };
    const int second = bcd(reply[0]), minute = bcd(reply[1]), hour = bcd(reply[2] & 0x3F);
    const int day = bcd(reply[4]), month = bcd(reply[5] & 0x1F), year = bcd(reply[6]);
    return second >= 0 && second < 60 && minute >= 0 && minute < 60 && hour >= 0 && hour < 24 &&
           day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 0;
}

// The depth recorder's name after its wake-up.
bool NamesDepthRecorder(Bytes reply) {
    return reply.size() == 7 && StartsWith(reply, "DEPTH2");
}

// The depth instruments' answer to the 't' of their wake-up.
bool AnswersWakeUp(Bytes reply) {
    return reply.size() == 1 && reply[0] == '"';
}

// The counters' answer to 0x01.
bool AnswersCounter(Bytes reply) {
    return reply.size() == 1 || reply.size() == 2;
}

auto Length(size_t n) {
    return [n](Bytes reply) { return reply.size() == n; };
}

// What came back to one command byte. An adapter that echoes returns the
// command ahead of the answer.
struct Heard {
    uint8_t command = 0;
    std::vector<uint8_t> bytes;
    // Every reply before this one on the port began with its command.
    bool lineEchoes = false;

    bool Echoed() const { return !bytes.empty() && bytes[0] == command; }
    Bytes AsRead() const { return bytes; }
    Bytes WithoutEcho() const { return Bytes(bytes).subspan(Echoed() ? 1 : 0); }
};

// The part of a reply that passes test, if any: on a line that has echoed
// every command so far, the bytes after the echo; elsewhere the bytes as
// read, and when they do not pass, the bytes after a leading copy of the
// command (an answer that names an instrument by itself, as "VYRV1" to 'V'
// does, is never taken for an echo).
template <class Test>
std::optional<Bytes> Taken(const Heard& heard, Test test) {
    if (heard.lineEchoes && heard.Echoed()) {
        const Bytes answer = heard.WithoutEcho();
        return test(answer) ? std::optional(answer) : std::nullopt;
    }
    if (test(heard.AsRead())) return heard.AsRead();
    if (heard.Echoed() && test(heard.WithoutEcho())) return heard.WithoutEcho();
    return std::nullopt;
}

template <class Test>
bool Passes(const Heard& heard, Test test) {
    return Taken(heard, test).has_value();
}

const Instrument* NamedBy(const Heard& heard) {
    const Instrument* named = nullptr;
    Taken(heard, [&](Bytes reply) { return (named = NamedBy(reply)) != nullptr; });
    return named;
}

// An answer of two bytes or more besides a leading echo: more than one
// stray byte on the line gives, so the instrument answers the command.
bool Speaks(const Heard& heard) {
    return heard.WithoutEcho().size() >= 2;
}

// What the depth linker cannot have said to the 'V' after its wake-up: a
// name, whole or spoilt. A whole identification text at any length, or four
// of the six letters of the depth recorder's "DEPTH2" in their order (its
// name with a byte or two lost, spoilt or added by the line).
bool LikeAName(Bytes reply) {
    if (CarriesIdentification(reply)) return true;
    constexpr std::string_view kName = "DEPTH2";
    // How many of the name's letters the reply holds in their order.
    std::vector<size_t> row(kName.size() + 1, 0);
    for (uint8_t byte : reply) {
        size_t diagonal = 0;
        for (size_t j = 1; j <= kName.size(); ++j) {
            const size_t above = row[j];
            row[j] = byte == uint8_t(kName[j - 1]) ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row.back() >= 4;
}

// A reply as the user is shown it: its printable characters, and the other
// bytes in hexadecimal.
std::string Shown(Bytes reply) {
    std::string text;
    char hex[8];
    for (uint8_t byte : reply) {
        if (byte >= 0x20 && byte < 0x7F) {
            text += char(byte);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(byte));
            text += hex;
        }
    }
    return text;
}

// The rate of a line format ("baud=1500000 parity=E data=8 stop=1"); 0
// when it names none.
int BaudOf(const std::string& format) {
    int baud = 0;
    return std::sscanf(format.c_str(), "baud=%d", &baud) == 1 ? baud : 0;
}

// A Modbus identification as the user is shown it: its registers' bytes
// without the zeros that pad them.
std::string ToolText(Bytes data) {
    while (!data.empty() && data.back() == 0) data = data.first(data.size() - 1);
    return Shown(data);
}

// A command byte as the user is shown it: a letter in quotes, another byte
// in hexadecimal.
std::string ShownCommand(uint8_t command) {
    if (command > 0x20 && command < 0x7F) return std::string("«") + char(command) + "»";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", unsigned(command));
    return hex;
}

// The probes of one port run the search's table (records/devicesearchtable.h):
// the Prober sends each state's probe, classifies what came, looks the row
// up and does what it says. Every byte and frame goes only once the line has
// fallen silent (Quiet): the rest of an earlier answer, a late one or a
// stray is read and dropped first, so that it is not taken for the next
// answer.
using search_table::Decide;

// How a state asks: the command byte and the answer it reads.
enum class Asking : uint8_t {
    Nothing,  // a look back at answers heard before
    Byte,     // one command byte, the answer read until the line is quiet
    V,        // 'V', its answer counted towards the model it names
    Name,     // 'V' after a wake-up, its answer waited for patiently
    WakeUp,   // the depth instruments' wake-up
    Unread,   // one command byte, nothing read
    Frame,    // the Modbus identification of the row
};

struct ProbeOf {
    SearchState state;
    Asking asking;
    uint8_t command = 0;
    size_t want = 0;                     // bytes read at most
    int SearchTimings::*wait = nullptr;  // the answer's wait
};

using S = SearchState;
// clang-format off
constexpr ProbeOf kProbes[] = {
    {S::Name, Asking::V},                 {S::Round, Asking::V},
    {S::Stream, Asking::Byte, '5', 100, &SearchTimings::streamReadMs},
    {S::StreamMore, Asking::Byte, '5', 100, &SearchTimings::streamReadMs},
    {S::Table18, Asking::Byte, 0x18, 7, &SearchTimings::shortReadMs},
    {S::Table16, Asking::Byte, 0x16, 17, &SearchTimings::shortReadMs},
    {S::TableEnd, Asking::Nothing},
    {S::Clock, Asking::Byte, 't', 10, &SearchTimings::readMs},
    {S::Count, Asking::Byte, 0x01, 4, &SearchTimings::readMs},
    {S::Count07, Asking::Byte, 0x07, 4, &SearchTimings::readMs},
    {S::Count06, Asking::Byte, 0x06, 4, &SearchTimings::readMs},
    {S::Wake, Asking::WakeUp},            {S::WakeName, Asking::Name},
    {S::WakeAgain, Asking::WakeUp},       {S::WakeAgainName, Asking::Name},
    {S::WakeBothName, Asking::Name},      {S::Linker, Asking::WakeUp},
    {S::LinkerName, Asking::Name},        {S::LinkerGo, Asking::Unread, 0x01},
    {S::AwakeName, Asking::Name},
    {S::Reader, Asking::Byte, 'U', 8, &SearchTimings::readMs},
    {S::ConfirmClockV, Asking::V},        {S::ConfirmCountV, Asking::V},
    {S::Confirm18, Asking::Byte, 0x18, 7, &SearchTimings::shortReadMs},
    {S::Confirm16, Asking::Byte, 0x16, 17, &SearchTimings::shortReadMs},
    {S::Confirm18Again, Asking::Byte, 0x18, 7, &SearchTimings::shortReadMs},
    {S::Confirm18Tally, Asking::Nothing},
    {S::Confirm18Third, Asking::Byte, 0x18, 7, &SearchTimings::shortReadMs},
    {S::ConfirmT, Asking::Byte, 't', 10, &SearchTimings::readMs},
    {S::ConfirmT7, Asking::Byte, 't', 10, &SearchTimings::readMs},
    {S::ConfirmTTally, Asking::Nothing},
    {S::ConfirmTThird, Asking::Byte, 't', 10, &SearchTimings::readMs},
    {S::FramesGate, Asking::Nothing},     {S::ProvedV, Asking::V},
    {S::FrameRow, Asking::Nothing},       {S::Frame, Asking::Frame},
    {S::FrameV, Asking::V},               {S::LastV, Asking::V},
};
// clang-format on
static_assert(std::size(kProbes) == kSearchStates);
constexpr const ProbeOf& ProbeFor(SearchState s) {
    for (const ProbeOf& p : kProbes)
        if (p.state == s) return p;
    return kProbes[0];
}
static_assert([] {
    for (int s = 0; s < kSearchStates; ++s)
        if (ProbeFor(SearchState(s)).state != SearchState(s)) return false;
    return true;
}());

class Prober {
  public:
    Prober(Line& line, std::stop_token stop, std::vector<std::string>* problems,
           std::vector<uint16_t>* route)
        : line_(line), stop_(std::move(stop)), problems_(problems), route_(route) {}

    std::optional<DeviceIdentity> Run() {
        if (SerialPort()) device_ = PortDeviceMark::OfOpenPort();
        line_.Setup(PortDcbText, 1);
        SearchState state = S::Name;
        for (;;) {
            if (Stopped()) return std::nullopt;
            Heard answer = Ask(state);
            if (Stopped()) return std::nullopt;
            SearchState at = state;
            const SearchRow* row =
                &Decide(at, Classify(at, answer, false), AskedNow(at), candidate_);
            Took(*row);
            // A round asked by a state comes back to it, its answer's round over.
            while (row->next == S::Return) {
                at = caller_;
                answer = callerHeard_;
                row = &Decide(at, Classify(at, answer, true), AskedNow(at), candidate_);
                Took(*row);
            }
            if (row->instrument) proved_ = true;
            if (row->step != SearchStep::None && row->next != S::Found) candidate_ = row->step;
            if (row->note) Unnamed(Told(row->note));
            if (row->next == S::Found) return Take(*row);
            if (row->next == S::End) return std::nullopt;
            if (row->next == S::Round && at != S::Round) {
                caller_ = at;
                callerHeard_ = answer;
            }
            if (!Reopened(row->reopen)) return std::nullopt;
            Enter(at, row->next);
            state = row->next;
        }
    }

    // Every command the port was sent came back ahead of its answer, over
    // more than one probe: an adapter that echoes.
    bool LineEchoes() const { return !echoBroken_ && echoed_ >= 2; }

    // Why the port was left with an instrument on it that was not named
    // (empty: nothing answered that proved one).
    const std::string& UnnamedWhy() const { return unnamedWhy_; }

    // Every probe drew bytes and none of them named an instrument, as
    // on a line whose rate is not the instrument's.
    bool Garbled() const { return asked_ >= kGarbledProbes && answered_ == asked_; }

    // A frame was answered by a single byte, and no frame followed.
    bool RefusedFrames() const { return refusedFrames_; }

    // A frame drew bytes that were no whole answer (a wrong length or
    // checksum), and no tool was named: a Modbus tool whose every answer
    // the line spoilt, or a line at another rate.
    bool DamagedFrames() const { return damagedFrames_; }

    // The first command byte that drew an answer besides its echo, and the
    // answer.
    const std::optional<Heard>& FirstAnswer() const { return firstAnswer_; }

    // What the user is told of each whole Modbus identification that named
    // no row's tool: the text no instrument has, or the text of a tool that
    // answers at another rate than the one it came at.
    std::vector<std::string> UnknownTools() const {
        std::vector<std::string> told;
        for (const auto& [format, data] : frameAnswers_) {
            if (!data) continue;
            const int baud = BaudOf(format);
            std::string text = "Порт " + PortName + ": прибор Modbus на " + std::to_string(baud) +
                               " бод назвал себя «" + ToolText(*data) + "»";
            const Instrument* named = nullptr;
            for (const Instrument* row : modbusOrder_)
                if (!named && StartsWith(*data, row->modbusIdent.text)) named = row;
            if (named && named->baud != baud)
                text += ", как называет себя " + std::string(named->name) + ", но " +
                        std::string(named->name) + " работает на " + std::to_string(named->baud) +
                        " бод: проверьте скорость прибора";
            else
                text += ", а так не называет себя ни один прибор, которого ищет поиск";
            told.push_back(std::move(text));
        }
        return told;
    }

  private:
    // The state's probe, sent once the line is quiet; what came.
    Heard Ask(SearchState state) {
        const SearchTimings& t = DeviceSearchTimings;
        const ProbeOf& probe = ProbeFor(state);
        if (probe.asking != Asking::Nothing) ++count_[int(state)];
        switch (probe.asking) {
            case Asking::Nothing:
                return {};
            case Asking::Byte:
                return Ask(probe.command, t.writeMs, probe.want, t.*probe.wait);
            case Asking::V: {
                Heard heard = AskV();
                if (state == S::Name) firstV_ = heard;
                return heard;
            }
            case Asking::Name:
                return AskName();
            case Asking::WakeUp:
                WakeUp();
                return lastWake_;
            case Asking::Unread: {
                Quiet();
                Send(probe.command, t.writeMs);
                return {};
            }
            case Asking::Frame:
                AskFrame();
                return {};
        }
        return {};
    }

    // The ask within the state's bound.
    Asked AskedNow(SearchState state) const {
        const int bound = search_table::Bound(state);
        const int n = count_[int(search_table::CountOf(state))];
        if (bound > 0 && n >= bound) return Asked::Last;
        return n <= 1 ? Asked::First : Asked::Again;
    }

    // Entering a state from another starts its asks afresh, unless both
    // count their asks together.
    void Enter(SearchState from, SearchState to) {
        using search_table::LoopOf;
        if (to == from || (LoopOf(to) != 0 && LoopOf(to) == LoopOf(from))) return;
        count_[int(to)] = 0;
        if (to == S::ConfirmClockV || to == S::ConfirmCountV) {
            // The first 'V' is one of the answers weighed.
            spokeV_ = Speaks(firstV_) ? 1 : 0;
            silentV_ = Speaks(firstV_) ? 0 : 1;
            spokenV_ = firstV_;
        }
    }

    bool Reopened(Reopen reopen) {
        switch (reopen) {
            case Reopen::No:
                return true;
            case Reopen::Command:
                return Reopen();
            case Reopen::Plain:
                line_.Close();
                frameFormat_ = false;
                return OpenAgain();
        }
        return true;
    }

    // What came to the state's probe, as the table's evidence. roundOver:
    // the answer named a model and the round asked after it brought no two
    // alike. Keeps the tallies that "twice" and "thrice" count, and the
    // answer a note shows (said_).
    Came Classify(SearchState state, const Heard& heard, bool roundOver) {
        const bool silent = heard.WithoutEcho().empty();
        switch (ProbeFor(state).asking) {
            case Asking::V:
            case Asking::Name:
                if (state == S::ConfirmClockV || state == S::ConfirmCountV)
                    return ToConfirmV(heard, roundOver);
                return ToV(state, heard, roundOver);
            case Asking::WakeUp:
                if (Passes(heard, AnswersWakeUp))
                    return ++quotes_ >= 2 ? Came::AwaitedTwice : Came::Awaited;
                return silent ? Came::Silence : Came::Other;
            case Asking::Unread:
                return Came::Sent;
            case Asking::Frame:
                return ToFrame();
            case Asking::Nothing:
                return LookBack(state);
            case Asking::Byte:
                break;
        }
        switch (state) {
            case S::Stream:
            case S::StreamMore:
                if (Passes(heard, Length(69)))
                    ++streams69_;
                else if (Passes(heard, Length(24)))
                    ++streams24_;
                if (streams24_ == 2) return Came::Stream24Twice;
                if (streams69_ == 2) return Came::Stream69Twice;
                if (streams24_ + streams69_ > 0) return Came::StreamSeen;
                return silent ? Came::Silence : Came::Other;
            case S::Table18:
                if (!first18Heard_) {
                    first18_ = heard;
                    first18Heard_ = true;
                }
                [[fallthrough]];
            case S::Count07:
            case S::Count06:
            case S::Confirm18Again:
                if (Passes(heard, Length(2))) return Came::Awaited;
                return silent ? Came::Silence : Came::Other;
            case S::Confirm18:
                confirm18_ = heard;
                if (Passes(heard, Length(2))) return Came::Awaited;
                return silent ? Came::Silence : Came::Other;
            case S::Table16:
            case S::Confirm16:
                if (Passes(heard, Length(9)))
                    return ++tables_ >= 2 ? Came::AwaitedTwice : Came::Awaited;
                return silent ? Came::Silence : Came::Other;
            case S::Clock:
            case S::Reader: {
                const bool clock = state == S::Clock;
                if (clock && count_[int(S::Clock)] == 1) firstT_ = heard;
                const int ask = count_[int(state)];
                if (Speaks(heard)) ++spoke_[clock];
                Came came;
                if (const auto seven = Taken(heard, Length(7))) {
                    if (clock && IsClockReading(*seven)) return Came::ClockReading;
                    came = ++sevens_[clock] >= 2 ? Came::AwaitedTwice : Came::Awaited;
                } else if (silent && ask == 1) {
                    return Came::Silence;
                } else {
                    came = ++others_[clock] >= 2 ? Came::OtherTwice : Came::Other;
                }
                // Where the probe ends with no answer it awaits, two that
                // spoke prove an instrument all the same.
                const bool ends = came == Came::OtherTwice || AskedNow(state) == Asked::Last;
                return ends && came != Came::AwaitedTwice && spoke_[clock] >= 2 ? Came::SpokeTwice
                                                                                : came;
            }
            case S::ConfirmT:
            case S::ConfirmT7:
                if (state == S::ConfirmT) confirmT_ = heard;
                if (const auto seven = Taken(heard, Length(7))) {
                    if (IsClockReading(*seven)) return Came::ClockReading;
                    return state == S::ConfirmT7 ? Came::AwaitedTwice : Came::Awaited;
                }
                return silent ? Came::Silence : Came::Other;
            case S::Confirm18Third:
            case S::ConfirmTThird:
                // One of the two answers before spoke: a third that speaks
                // makes two.
                return Speaks(heard) ? Came::Spoke : Came::Silent;
            case S::Count: {
                const auto answer = Taken(heard, AnswersCounter);
                const size_t c = answer ? answer->size() : 0;
                counts_.push_back(c);
                if (!answer && Speaks(heard)) ++spokeNoCount_;
                if (counts_.size() == 1) return Came::CountOnce;
                if (std::ranges::count(counts_, c) < 2)
                    return counts_.size() == 2 ? Came::CountsDiffer : Came::ThreeCounts;
                if (c == 0 && spokeNoCount_ >= 2) return Came::SpokeTwice;
                return c == 1 ? Came::Count1Twice : c == 2 ? Came::Count2Twice : Came::NoCountTwice;
            }
            default:
                return silent ? Came::Silence : Came::Other;
        }
    }

    // An answer to 'V' (or to the name request after a wake-up).
    Came ToV(SearchState state, const Heard& heard, bool roundOver) {
        if (const auto said = Taken(heard, LikeAName)) said_.assign(said->begin(), said->end());
        if (Passes(heard, NamesDepthRecorder)) return Came::DepthName;
        const Instrument* model = NamedBy(heard);
        // Two answers naming one model name it: this answer and one before
        // (or, at the proved instrument's last 'V' where this one names
        // nobody, the first model answers after a wake-up agreed on).
        if (model && named_[model] >= 2) return AgreedOn(model);
        if (!model && state == S::ProvedV && !agreedOrder_.empty())
            return AgreedOn(agreedOrder_.front());
        if (model) return roundOver ? Came::NamesDisagree : Came::Named;
        if (Passes(heard, CarriesIdentification)) return Came::TextElsewhere;
        if (Passes(heard, LikeAName)) return Came::LikeAName;
        return heard.WithoutEcho().empty() ? Came::Silence : Came::Other;
    }

    // The candidate's 'V': its answers (the first 'V' too) weighed until two
    // spoke or three were silent (a stray byte at most).
    Came ToConfirmV(const Heard& heard, bool roundOver) {
        const Instrument* model = NamedBy(heard);
        if (model && named_[model] >= 2) return AgreedOn(model);
        if (model && !roundOver) return Came::Named;
        if (Speaks(heard)) {
            if (spokeV_ == 0) spokenV_ = heard;
            const Bytes spoken = spokenV_.WithoutEcho();
            said_.assign(spoken.begin(), spoken.end());
            return ++spokeV_ >= 2 ? Came::SpokeTwice : Came::Spoke;
        }
        return ++silentV_ >= 3 ? Came::SilentThrice : Came::Silent;
    }

    // The states that send nothing look at what was heard before.
    Came LookBack(SearchState state) {
        switch (state) {
            case S::TableEnd:
                return Passes(first18_, Length(2)) ? Came::FirstTwo : Came::FirstNotTwo;
            case S::Confirm18Tally:
            case S::ConfirmTTally: {
                const Heard& a = state == S::Confirm18Tally ? confirm18_ : confirmT_;
                const Heard& b = state == S::Confirm18Tally ? first18_ : firstT_;
                const int speaking = int(Speaks(a)) + int(Speaks(b));
                const Bytes spoken = (Speaks(a) ? a : b).WithoutEcho();
                said_.assign(spoken.begin(), spoken.end());
                return speaking == 2   ? Came::BothSpoke
                       : speaking == 1 ? Came::OneSpoke
                                       : Came::NoneSpoke;
            }
            case S::FramesGate:
                return proved_ ? Came::Proved : Came::NotProved;
            case S::FrameRow: {
                if (++frameRow_ >= int(modbusOrder_.size())) return Came::NoRowLeft;
                frameFormat_ = line_.Setup(FrameFormat(), 0) == 0;
                // A rate this port cannot take cannot be the instrument's.
                if (!frameFormat_) return Came::RateRefused;
                const auto asked = frameAnswers_.find(FrameFormat());
                if (asked == frameAnswers_.end()) return Came::RowLeft;
                return asked->second && StartsWith(*asked->second, FrameModel().modbusIdent.text)
                           ? Came::ToolAnsweredBefore
                           : Came::RateAnsweredBefore;
            }
            default:
                return Came::Silence;
        }
    }

    const Instrument& FrameModel() const { return *modbusOrder_[size_t(frameRow_)]; }
    std::string FrameFormat() const {
        const Instrument& model = FrameModel();
        return LineFormatText(LineFormatOf(model.link), model.baud);
    }

    // The row's identification frame, at the row's rate (set again after
    // a 'V' went at the command format).
    void AskFrame() {
        frameData_.clear();
        frameOk_ = false;
        if (!frameFormat_) {
            if (line_.Setup(FrameFormat(), 0) != 0) {
                ended_ = true;
                return;
            }
            frameFormat_ = true;
        }
        Quiet();
        silentSince_.reset();
        const int rc =
            ModbusReadRegisters(line_, 1, kIdentRegister, kIdentRegisters, frameData_, 1);
        frameOk_ = rc == 0;
        // Nothing came within the reply's wait: the line was silent for all
        // of it.
        if (!frameOk_ && frameData_.empty())
            silentSince_ = line_.Now() - std::chrono::milliseconds(ModbusReplyTimeoutMs);
        // The request is the same for every model: what it drew at this
        // line format (a whole answer, or none in the row's tries) is read
        // against each later row at the format, which is not asked again.
        frameAnswers_[FrameFormat()] = frameOk_ ? std::optional(frameData_) : std::nullopt;
    }

    Came ToFrame() {
        if (frameOk_)
            return StartsWith(frameData_, FrameModel().modbusIdent.text) ? Came::ToolNamed
                                                                         : Came::OtherTool;
        if (frameData_.size() == 1) {
            // Not a try of the row: the same frame goes once more.
            --count_[int(S::Frame)];
            if (++singleBytes_ < 2) return Came::OneByte;
            refusedFrames_ = true;
            return Came::OneByteAgain;
        }
        if (frameData_.size() >= 2) {
            damagedFrames_ = true;
            return Came::Damaged;
        }
        return Came::Silence;
    }

    // The model a row that ends Found names.
    std::optional<DeviceIdentity> Take(const SearchRow& row) {
        switch (row.names) {
            case Names::Step:
                return Identity(row.step);
            case Names::Agreed:
                return Identity(*agreed_);
            case Names::Candidate:
                return Identity(candidate_);
            case Names::Tool: {
                DeviceIdentity id = Identity(FrameModel());
                std::vector<uint8_t> data;
                silentSince_.reset();
                if (ModbusReadRegisters(line_, 1, kNumberRegister, 1, data, ModbusTriesFew) == 0 &&
                    data.size() == 2)
                    id.deviceNumber = std::to_string(unsigned(data[0] << 8 | data[1]));
                return id;
            }
            case Names::Nobody:
                break;
        }
        return std::nullopt;
    }

    // A row's note with the answer it shows in place of %s.
    std::string Told(std::string_view note) const {
        std::string text(note);
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, Shown(said_));
        return text;
    }

    // The probes a port must have answered, every one, to be told garbled.
    static constexpr int kGarbledProbes = 8;

    bool Stopped() const { return lost_ || ended_ || stop_.stop_requested(); }

    // The program's serial port, whose device can be checked at each
    // opening (unplugged, or its path given to another device meanwhile).
    bool SerialPort() const {
        const auto* watched = dynamic_cast<const WatchedLine*>(&line_);
        return &(watched ? watched->Watched() : line_) == &SerialLine();
    }

    // An answer: its first byte waited for up to waitMs, then read until the
    // line has been quiet for answerQuietMs (or count bytes came), never
    // past waitMs. An instrument's answer comes in one piece; waiting out
    // the rest of waitMs after it would only slow every probe that is
    // answered. The rest is read a byte at a time, since a read of more
    // bytes than come waits its whole time-out even when they came at once.
    int ReadAnswer(uint8_t* p, size_t count, int waitMs) {
        const SearchTimings& t = DeviceSearchTimings;
        const auto deadline = line_.Now() + std::chrono::milliseconds(waitMs);
        auto left = [&] {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - line_.Now())
                    .count();
            return int(std::max<int64_t>(ms, 0));
        };
        if (count == 0 || Read(p, 1, waitMs) != 1) return 0;
        size_t got = 1;
        while (got < count) {
            const int n = Read(p + got, 1, std::min(left(), t.answerQuietMs));
            if (n <= 0) break;
            got += size_t(n);
        }
        return int(got);
    }

    // A read that records the line's silence: one that ended with nothing
    // come heard the line silent from its start on.
    int Read(uint8_t* p, size_t count, int timeoutMs) {
        const auto start = line_.Now();
        const int got = line_.Read(p, count, timeoutMs);
        silentSince_ = got <= 0 ? std::optional(start) : std::nullopt;
        return got;
    }
    // A command byte written; what it draws is not known yet.
    void Send(uint8_t command, int writeMs) {
        silentSince_.reset();
        line_.Write(&command, 1, writeMs);
    }

    // Lets the line fall silent: what still arrives (the rest of an earlier
    // answer, a late one, a stray byte) is read and dropped until nothing has
    // come for quietMs, for at most quietMaxMs, and the port is purged. A
    // line the last read heard silent for quietMs already, with nothing
    // written since, is silent: it is only purged.
    void Quiet() {
        const SearchTimings& t = DeviceSearchTimings;
        const bool silent =
            silentSince_ && line_.Now() - *silentSince_ >= std::chrono::milliseconds(t.quietMs);
        const auto until = line_.Now() + std::chrono::milliseconds(t.quietMaxMs);
        uint8_t dropped[64];
        while (!silent && line_.Now() < until &&
               line_.Read(dropped, sizeof dropped, t.quietMs) > 0) {
        }
        line_.Purge();
    }

    // Sends one command byte once the line is quiet and reads up to want
    // bytes with read, one more on a line that echoes.
    template <class Read>
    Heard Exchange(uint8_t command, int writeMs, size_t want, Read read) {
        Heard heard{command, {}, Echoing()};
        if (Stopped()) return heard;
        Quiet();
        Send(command, writeMs);
        heard.bytes.assign(want + (heard.lineEchoes ? 1 : 0), 0);
        heard.bytes.resize(size_t(std::max(read(heard.bytes.data(), heard.bytes.size()), 0)));
        // A whole identification read as it came ("VYRV1…" to 'V') is an
        // answer, not an echo.
        if (heard.Echoed() && !echoBroken_ && !NamedBy(heard.AsRead()))
            ++echoed_;
        else
            echoBroken_ = true;
        ++asked_;
        if (!heard.WithoutEcho().empty()) {
            ++answered_;
            if (!firstAnswer_) firstAnswer_ = heard;
        }
        return heard;
    }

    Heard Ask(uint8_t command, int writeMs, size_t want, int readMs) {
        return Exchange(command, writeMs, want,
                        [this, readMs](uint8_t* p, size_t n) { return ReadAnswer(p, n, readMs); });
    }

    // The same, for the short answers of the depth instruments, which a
    // slow line or a busy machine may bring late: the first byte of the
    // answer (after the echo) is waited for firstMs, each further one gapMs.
    Heard AskPatiently(uint8_t command, int writeMs, size_t want, int firstMs, int gapMs) {
        const size_t echo = Echoing() ? 1 : 0;
        return Exchange(command, writeMs, want, [=, this](uint8_t* p, size_t n) {
            size_t got = 0;
            while (got < n && Read(p + got, 1, got <= echo ? firstMs : gapMs) == 1) ++got;
            return int(got);
        });
    }

    // 'V', its answer counted towards the model it names.
    Heard AskV() {
        const SearchTimings& t = DeviceSearchTimings;
        return Counted(Ask('V', t.identWriteMs, 30, t.identReadMs));
    }

    // The depth recorder's name, asked after its wake-up; as many bytes as
    // to the first 'V', since another instrument may tell its own name.
    Heard AskName() {
        const SearchTimings& t = DeviceSearchTimings;
        return Counted(AskPatiently('V', t.writeMs, 30, t.wakeAnswerMs, t.wakeAnswerMs));
    }

    Heard Counted(Heard heard) {
        if (const Instrument* model = NamedBy(heard))
            if (++named_[model] == 2) agreedOrder_.push_back(model);
        return heard;
    }

    // The evidence that two answers named the model, which a row naming
    // the agreed model takes.
    Came AgreedOn(const Instrument* model) {
        agreed_ = model;
        return Came::NamedAgain;
    }

    bool Echoing() const { return !echoBroken_ && echoed_ >= 1; }

    // Why the port is left with an instrument that answered but was not
    // named; the first reason found is the one told.
    void Unnamed(std::string why) {
        if (unnamedWhy_.empty()) unnamedWhy_ = std::move(why);
    }

    // Opens the port again. A port that cannot be (unplugged in the middle
    // of its probes) ends the sequence and is reported, instead of running
    // the remaining probes into time-outs; so does a path that now leads to
    // another device (the number of an unplugged terminal given to a new
    // one), which is never written to.
    bool OpenAgain() {
        if (!SerialPort()) {
            if (line_.Open()) return true;
            return Lost(PortOpenErrorText(PortName, ENODEV));
        }
        if (device_.Gone()) return Lost(PortOpenErrorText(PortName, ENODEV));
        if (!PortOpen()) return Lost(PortHandle.LastError());
        if (device_.IsOpenPort()) return true;
        PortClose();
        return Lost(PortOpenErrorText(PortName, ENODEV));
    }

    bool Lost(const std::string& problem) {
        if (!lost_ && problems_) problems_->push_back(problem);
        lost_ = true;
        return false;
    }

    // Drops RTS, closes and opens the port again in the command format:
    // instruments that hang in a half-read command start afresh.
    bool Reopen() {
        if (stop_.stop_requested()) return false;
        if (line_.IsOpen()) {
            line_.Setup(PortDcbText, 0);
            line_.Close();
        }
        frameFormat_ = false;
        if (!OpenAgain()) return false;
        line_.Setup(PortDcbText, 1);
        return true;
    }

    // The depth instruments' wake-up: 'd', 'e', 'p' each on a freshly opened
    // port, then 't'; answered by exactly one '"'. The answer may come late
    // (a slow line, a busy machine): it is waited for as long as a name is,
    // since a recorder whose answer was missed is awake all the same and
    // would take the next probe for a command.
    bool WakeUp() {
        const SearchTimings& t = DeviceSearchTimings;
        lastWake_ = {};
        // The letters draw no answer to be read: the line is let fall
        // silent before the first, and before the 't' whose answer is read.
        Quiet();
        for (uint8_t letter : {'d', 'e', 'p'}) {
            if (Stopped()) return false;
            Send(letter, t.writeMs);
            // The gap is spent listening, not asleep: a letter may complete
            // a write a spoilt probe left half-read, and the write's answer,
            // which comes in the gap, is what tells the search so
            // (searchwrites.h).
            uint8_t heard[64];
            line_.Read(heard, sizeof heard, t.wakeGapMs);
            line_.Close();
            if (!OpenAgain()) return false;
            line_.Setup(PortDcbText, 1);
        }
        lastWake_ = AskPatiently('t', t.writeMs, 2, t.wakeAnswerMs, t.shortReadMs);
        return Passes(lastWake_, AnswersWakeUp);
    }

    void Took(const SearchRow& row) {
        if (route_) route_->push_back(uint16_t(&row - search_table::kSearchTable));
    }

    Line& line_;
    std::stop_token stop_;
    std::vector<std::string>* problems_;
    std::vector<uint16_t>* route_;  // the rows taken, when asked for
    // How often each state has asked since it was entered (see Enter).
    int count_[kSearchStates] = {};
    // The model a row left standing, until the probes that tell it from
    // the others have been asked.
    SearchStep candidate_ = SearchStep::None;
    // The state that asked a round, and its answer.
    SearchState caller_ = S::Name;
    Heard callerHeard_;
    // The answer a note shows.
    std::vector<uint8_t> said_;
    // The first replies to 'V', 0x18 and 't', and the candidate's own to
    // 0x18 and 't'.
    Heard firstV_;
    Heard first18_;
    bool first18Heard_ = false;
    Heard firstT_;
    Heard confirm18_;
    Heard confirmT_;
    int tables_ = 0;                     // rounds of 0x18 and 0x16 answered with two and nine bytes
    int streams24_ = 0, streams69_ = 0;  // answers of a stream's length to '5'
    int sevens_[2] = {}, others_[2] = {};  // seven bytes, and other answers, to 'U' and 't'
    int spoke_[2] = {};                    // answers of two bytes or more to 'U' and 't'
    std::vector<size_t> counts_;           // the counts 0x01 drew
    int spokeNoCount_ = 0;                 // answers to 0x01 of more bytes than a count
    int quotes_ = 0;                       // wake-ups answered with '"'
    // The candidate's answers to 'V' that spoke or were silent, and the
    // first that spoke.
    int spokeV_ = 0, silentV_ = 0;
    Heard spokenV_;
    // How many answers to 'V' named each model, the models two answers
    // named in the order they came to it, and the one the last agreement
    // was on.
    std::map<const Instrument*, int> named_;
    std::vector<const Instrument*> agreedOrder_;
    const Instrument* agreed_ = nullptr;
    std::string unnamedWhy_;  // see Unnamed
    PortDeviceMark device_;   // what the port led to when the probes began
    bool lost_ = false;
    bool ended_ = false;  // a frame's rate, taken before, refused now
    // A single-byte instrument proved itself by an answer no stray byte
    // gives (the rows that say so): no Modbus frame goes to the port.
    bool proved_ = false;
    // The Modbus rows: the one asked, whether the port is at its rate, and
    // what its frame drew.
    const std::vector<const Instrument*> modbusOrder_ = ModbusProbeOrder();
    int frameRow_ = -1;
    bool frameFormat_ = false;
    bool frameOk_ = false;
    std::vector<uint8_t> frameData_;
    // What the identification drew at each line format asked (none: no
    // whole answer in its row's tries).
    std::map<std::string, std::optional<std::vector<uint8_t>>> frameAnswers_;
    int singleBytes_ = 0;  // frames answered with a single byte
    bool refusedFrames_ = false;
    bool damagedFrames_ = false;        // a frame drew an answer that was not one
    Heard lastWake_;                    // the answer to the last wake-up's 't'
    std::optional<Heard> firstAnswer_;  // see FirstAnswer
    // Since when the line has been heard silent, with nothing written since
    // (none: not known to be).
    std::optional<Line::Clock::time_point> silentSince_;

    // How many replies in a row, from the first, began with their command,
    // and whether one did not.
    int echoed_ = 0;
    bool echoBroken_ = false;
    // Command bytes sent, and how many of them drew bytes besides an echo.
    int asked_ = 0;
    int answered_ = 0;
};

// What the user is told of a port that answered every probe with bytes no
// instrument sends: the rates the instruments use, and the one the probes
// of the single-byte instruments went at.
std::string GarbledLineNote(const std::string& port) {
    std::vector<int> modbusRates;
    for (const Instrument* row : ModbusProbeOrder())
        if (std::ranges::find(modbusRates, row->baud) == modbusRates.end())
            modbusRates.push_back(row->baud);
    std::string rates;
    for (int baud : modbusRates) rates += (rates.empty() ? "" : " или ") + std::to_string(baud);
    return "Порт " + port +
           " отвечает на каждый запрос, но так не отвечает ни один прибор: похоже, прибор "
           "или адаптер работает на другой скорости. Проверьте скорость: приборы с "
           "однобайтовыми командами работают на " +
           std::to_string(kCommandBaud) + " бод (запросы шли с «" + PortDcbText +
           "»), приборы Modbus на " + rates + " бод";
}

// Present: an opening that is closed again at once, then a second one that
// succeeds (and stays open for the probes) on the same device.
bool OpenIfPresent(Line& line, const std::string& port) {
    PortName = port;
    if (&line != &SerialLine()) return line.Open();
    if (!PortOpen()) return false;
    const PortDeviceMark first = PortDeviceMark::OfOpenPort();
    PortClose();
    if (first.Gone() || !PortOpen()) return false;
    if (first.IsOpenPort()) return true;
    PortClose();
    return false;
}

// The probes of the open port, as ProbeOpenPort, adding the rows of the
// search's table they took to route.
std::optional<DeviceIdentity> ProbePort(Line& line, std::stop_token stop,
                                        std::vector<std::string>* problems,
                                        std::vector<std::string>* notes,
                                        std::vector<uint16_t>* route);

}  // namespace

std::optional<DeviceIdentity> ProbeOpenPort(std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes) {
    return ProbeOpenPort(SerialLine(), std::move(stop), problems, notes);
}

std::optional<DeviceIdentity> ProbeOpenPort(Line& line, std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes) {
    return ProbePort(line, std::move(stop), problems, notes, nullptr);
}

namespace {

std::optional<DeviceIdentity> ProbePort(Line& line, std::stop_token stop,
                                        std::vector<std::string>* problems,
                                        std::vector<std::string>* notes,
                                        std::vector<uint16_t>* route) {
    auto lock = LockPort();
    WatchedLine watched(line);
    Prober prober(watched, stop, problems, route);
    std::optional<DeviceIdentity> found = prober.Run();
    if (notes && prober.LineEchoes())
        notes->push_back("Порт " + PortName + " возвращает всё, что ему послано (эхо линии)");
    // Told whatever the search found (the instrument it named may be the
    // one whose settings a spoilt probe rewrote), but a Modbus tool: its
    // whole answer, checksum and all, proves a port no single-byte write
    // reaches.
    if (const std::vector<std::string> written =
            WritesTheSearchMayHaveCompleted(watched.Exchanges(), prober.LineEchoes());
        notes && !written.empty() && !(found && found->modbus))
        notes->push_back(SearchWriteNote(PortName, written));
    if (!notes || found || stop.stop_requested()) return found;
    const size_t echoNote = notes->size();
    // A line whose every probe drew bytes naming nothing is most likely at
    // another rate: that, and the rates to set, comes first, whatever else
    // is told of the port.
    if (prober.Garbled()) notes->push_back(GarbledLineNote(PortName));
    if (!prober.UnnamedWhy().empty())
        notes->push_back("На порте " + PortName +
                         " отвечает прибор, но поиск не опознал его: " + prober.UnnamedWhy());
    // On a line that returns every byte the request's copy spoils each
    // answer: the echo's note says why.
    if (prober.DamagedFrames() && !prober.RefusedFrames() && !prober.LineEchoes())
        notes->push_back("Порт " + PortName +
                         " отвечает на запросы Modbus, но ни один ответ не пришёл целым "
                         "(не та длина или контрольная сумма): прибор Modbus на нём не опознан");
    if (prober.RefusedFrames())
        notes->push_back("Порт " + PortName +
                         " ответил на запрос Modbus одним байтом, как не отвечает ни один "
                         "прибор Modbus: других запросов Modbus на него не посылалось");
    for (std::string& told : prober.UnknownTools()) notes->push_back(std::move(told));
    // The single-byte instruments answer only at their own rate.
    if (const int baud = BaudOf(PortDcbText); baud != kCommandBaud)
        notes->push_back("Однобайтовые запросы шли на порт " + PortName + " на " +
                         std::to_string(baud) + " бод («" + PortDcbText +
                         "»), а приборы с однобайтовыми командами работают на " +
                         std::to_string(kCommandBaud) + " бод");
    // Whatever else: a port that answered is never left with no word.
    if (notes->size() == echoNote && prober.FirstAnswer())
        notes->push_back("На порте " + PortName +
                         " приходят ответы, но ни один не назвал прибор: на " +
                         ShownCommand(prober.FirstAnswer()->command) + " пришло «" +
                         Shown(prober.FirstAnswer()->WithoutEcho()) + "»");
    return found;
}

}  // namespace

DeviceSearchOutcome SearchDevice(const std::vector<std::string>& ports, std::stop_token stop,
                                 const std::function<void(const std::string&, int)>& status) {
    return SearchDevice(SerialLine(), ports, std::move(stop), status);
}

DeviceSearchOutcome SearchDevice(Line& line, const std::vector<std::string>& ports,
                                 std::stop_token stop,
                                 const std::function<void(const std::string&, int)>& status) {
    auto lock = LockPort();
    DeviceSearchOutcome outcome;
    const std::string remembered = PortName;
    line.Close();
    const size_t total = ports.size() + 1;
    size_t tried = 0;
    auto probe = [&](const std::string& port) {
        const int percent = int(100 * tried++ / total);
        if (!OpenIfPresent(line, port)) return false;  // absent or busy: skipped
        if (status) status("Поиск прибора на порте " + port, percent);
        outcome.found = ProbePort(line, stop, &outcome.problems, &outcome.notes, &outcome.route);
        if (outcome.found) {
            outcome.port = port;
            line.Close();
            return true;
        }
        if (line.IsOpen()) line.Setup(PortDcbText, 0);
        line.Close();
        return false;
    };
    bool found = !remembered.empty() && probe(remembered);
    for (const std::string& port : ports) {
        if (found || stop.stop_requested()) break;
        // The remembered port has had its turn already.
        if (port == remembered) continue;
        found = probe(port);
    }
    outcome.interrupted = !found && stop.stop_requested();
    // Nothing found: the remembered port stays the one to offer, not the
    // last one tried.
    PortName = found ? outcome.port : remembered;
    line.Close();
    return outcome;
}

std::string TakeOverIdentity(const DeviceIdentity& identity, const std::string& port) {
    DeviceModelName = identity.model;
    if (identity.recordSize) DeviceRecordSize = *identity.recordSize;
    if (identity.memorySize) DeviceMemorySize = *identity.memorySize;
    PortClose();
    PortName = port;
    PortUsbAdapter = identity.modbus ? 0 : 1;
    PortBaud = identity.baud;
    if (identity.modbus) return identity.model + " №" + identity.deviceNumber + " найден";
    return identity.model + " найден";
}

std::vector<std::string> OpenablePorts(const std::vector<std::string>& ports) {
    auto lock = LockPort();
    const std::string keep = PortName;
    std::vector<std::string> openable;
    for (const std::string& port : ports) {
        PortName = port;
        if (PortOpen()) openable.push_back(port);
        PortClose();
    }
    PortName = keep;
    return openable;
}
