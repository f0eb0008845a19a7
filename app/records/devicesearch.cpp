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

namespace {

// Replies to 'V' and the Modbus identification (16 registers at 0x1015
// compared by their first bytes, at the rate of the model, in the order of
// the table's probe column) name a model by the instrument table's search
// columns.
constexpr uint16_t kIdentRegister = 0x1015;
constexpr uint16_t kIdentRegisters = 16;
constexpr uint16_t kNumberRegister = 0x0001;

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

// The decision table of one port. Prober::Run below follows it row by row;
// each row's verdict rests on the evidence in its "came" column and on
// nothing else. A name by a reply's length alone is never taken from one
// answer: the same probe answers alike twice, or the answer's content proves
// it, and the probes that tell apart the instruments giving that length are
// asked (CONFIRM).
//
// clang-format off
// state       sent                    came                                  proves                       next / told
// ----------  ----------------------  ------------------------------------  ---------------------------  ------------------------------
// NAME        'V'                     a table text at its length            a candidate                  ROUND
//                                     a table text at another length        a single-byte instrument     STREAM, no frames later
//                                     anything else                         nothing                      STREAM
// ROUND       'V', at most twice more two answers to 'V' name one model     that model                   FOUND
//                                     no two agree                          a single-byte instrument     STREAM, no frames later
// STREAM      '5', '5' again          24 bytes to two of them                ФЕЛ-А                        FOUND
//                                     69 bytes to two of them                ФЕЛ-ОРП1                     FOUND
//                                     one answer of 24 or 69 bytes, or      nothing yet                  '5' once more, four in all
//                                       other bytes to the second
// TABLE       0x18                    2 bytes, then 9 bytes to 0x16, twice  КЕБ3-150                     FOUND
//                                     once, or other bytes to either        nothing yet                  0x18 (0x16) again, three rounds
//                                     2 bytes, then silence                 nothing                      CLOCK
//                                     anything else                         nothing                      reopen, CLOCK
// CLOCK       't'                     7 bytes that are a valid time         ЛОФ-И2 or ТЕВО-42            CONFIRM ЛОФ-И2
//                                     7 other bytes, and 7 to 't' again     the same                     CONFIRM ЛОФ-И2
//                                       (asked up to three times while the answers differ)
//                                     anything else                         nothing                      reopen, COUNT
// COUNT       0x01 twice (thrice)     two answers of one count c (1 or 2)   a counter                    0x07
//                                     three different counts                a single-byte instrument     reopen, WAKE, no frames later
//                                     no count twice                        nothing                      reopen, WAKE
//             0x07                    2 bytes                                                            0x06; otherwise reopen, FRAMES
//             0x06                    2 bytes                               КЕБ3 (c = 2), ЛОФ-И (c = 1)  CONFIRM; otherwise FRAMES
//             (0x07, 0x06 are asked once more where bytes other than two came)
// WAKE        d e p t                 '"', then "DEPTH2…" to 'V'            БИХ                          FOUND
//                                     '"', then another answer to 'V'       a depth instrument           told unnamed, no frames
//                                     '"' and silence, or no '"'            nothing (a stray '"', a      reopen, WAKE AGAIN
//                                                                           name or an answer lost)
// WAKE AGAIN  d e p t                 no '"'                                see the rows of no '"' below
//                                     '"', then "DEPTH2…" to 'V'            БИХ                          FOUND
//                                     '"', then something like a name       a depth instrument           told unnamed, no frames
//                                     '"', then silence to 'V', after       an instrument that wakes     told unnamed, no frames
//                                     a '"' to WAKE too                     and tells no name
//                                     '"', then silence to 'V'              the linker, a stray '"', or  LINKER
//                                                                           a recorder's name lost
//                                     no '"' (nor to LINKER), then          БИХ (woken before)           FOUND
//                                       "DEPTH2…" to 'V'
//                                     no '"', then a table text to 'V'      a candidate                  ROUND
//                                     no '"', then something like a name    a single-byte instrument     told unnamed, FRAMES (none)
//                                     no '"', nothing else                  nothing                      reopen, READER
// LINKER      d e p t (up to three    '"', then "DEPTH2…" to 'V'            БИХ                          FOUND
//             times, until '"'), 'V'
//                                     '"', then something like a name       a depth instrument           told unnamed, no frames
//                                     '"', then no name                     ПРИВЯЗЧИК                    0x01, FOUND
//                                     no '"'                                nothing                      WAKE AGAIN's "no '"'" rows
// READER      'U'                     7 bytes, and 7 again to 'U' again     the infrared reader          FOUND
//                                       (asked up to three times while the answers differ)
//                                     anything else                         nothing                      FRAMES
// FRAMES      none, where a single-byte instrument proved itself above       -                            ROUND when 'V' names; told unnamed
//             each Modbus row, 3 tries its identification text              that tool                    its number, FOUND
//             (a rate asked before:   (the answer it drew read against
//             not again)              the row's text)
//                                     one byte to a frame                   nothing (a stray, or a       'V' (ROUND when it names),
//                                                                           clear's first half armed)    the same frame once more
//                                     one byte to a frame, the second time  no Modbus tool               no more frames, LAST V
//                                     bytes that are no answer, and no      a tool the line spoils, or   told of
//                                     tool named                            another rate
// LAST V      'V' (again where the    two answers to 'V' name one model     that model                   FOUND
//             first names nothing)
// END         -                       every probe drew bytes, none named    a line at another rate       told the rates to set,
//                                                                                                        before anything else
//
// CONFIRM m   'V' until three of its    a table text (then ROUND agrees)      that model                   FOUND
//             answers (NAME's too)    bytes naming none, to two of them     another instrument           told unnamed
//             were silent             three silent (a stray byte at most)   no instrument telling a name m's ladder below
//             (counters) 0x18         2 bytes, then 9 bytes to 0x16, twice  КЕБ3-150                     FOUND
//                                       with TABLE's
//                                     bytes naming none, twice as above     another instrument           told unnamed
//             (counters) 't'          7 bytes, a time or twice, m ЛОФ-И     ЛОФ-И2                       FOUND
//                                     bytes naming none, twice as above     another instrument           told unnamed
//             -                       nothing above                         m                            FOUND
// clang-format on
//
// Every byte and frame goes only once the line has fallen silent (Quiet):
// the rest of an earlier answer, a late one or a stray is read and dropped
// first, so that it is not taken for the next answer. A port where a single-
// byte instrument proved itself gets no Modbus frame, since it would take
// the frame's bytes for commands (0x10 a table write, 0x02 a memory clear,
// 'Q' a depth setting); nor does a port after it answered a frame with a
// single byte, which no Modbus tool does.
class Prober {
  public:
    Prober(Line& line, std::stop_token stop, std::vector<std::string>* problems)
        : line_(line), stop_(std::move(stop)), problems_(problems) {}

    std::optional<DeviceIdentity> Run() {
        const SearchTimings& t = DeviceSearchTimings;
        if (SerialPort()) device_ = PortDeviceMark::OfOpenPort();
        line_.Setup(PortDcbText, 1);

        // NAME, ROUND
        firstV_ = AskV();
        if (NamedBy(firstV_)) {
            if (const Instrument* model = NameRound()) return Identity(*model);
            proved_ = true;
            Unnamed("его ответы на «V» называли разные приборы");
        } else if (Passes(firstV_, CarriesIdentification)) {
            proved_ = true;
        }
        if (Stopped()) return std::nullopt;

        // STREAM. '5' is asked twice; a stream's length names its instrument
        // when two answers have it (a burst of the line has any length once).
        // While one answer of a stream's length stands alone, or the second
        // answer is neither silence nor a stream (a byte lost, a burst with
        // it), '5' is asked again, four times at most.
        {
            int streams24 = 0, streams69 = 0;
            for (int ask = 1; ask <= 4 && !Stopped(); ++ask) {
                const Heard stream = Ask('5', t.writeMs, 100, t.streamReadMs);
                if (Passes(stream, Length(69)))
                    ++streams69;
                else if (Passes(stream, Length(24)))
                    ++streams24;
                if (streams24 == 2) return Identity(SearchStep::Stream24);
                if (streams69 == 2) return Identity(SearchStep::Stream69);
                if (ask >= 2 && streams24 + streams69 == 0 && (ask > 2 || !Odd(stream))) break;
            }
        }
        if (Stopped()) return std::nullopt;

        // TABLE. Two bytes to 0x18 and nine to 0x16 name КЕБ3-150 when the
        // pair has answered so twice; an odd answer (neither silence nor the
        // awaited length) is asked again, three rounds at most.
        for (int ask = 0; ask < 3 && !Stopped(); ++ask) {
            const Heard r18 = Ask(0x18, t.writeMs, 7, t.shortReadMs);
            if (ask == 0) first18_ = r18;
            if (Passes(r18, Length(2))) {
                if (Stopped()) return std::nullopt;
                const Heard r16 = Ask(0x16, t.writeMs, 17, t.shortReadMs);
                if (Passes(r16, Length(9))) {
                    if (++tables_ == 2) return Identity(SearchStep::Reply16);
                } else if (!Odd(r16)) {
                    break;
                }
            } else if (!Odd(r18)) {
                break;
            }
        }
        if (!Passes(first18_, Length(2)) && !Reopen()) return std::nullopt;
        if (Stopped()) return std::nullopt;

        // CLOCK. ТЕВО-42 answers 't' with its clock's seven bytes too. Seven
        // bytes name by their length when 't' draws seven twice (asked up to
        // three times while the answers differ), or by their content at once.
        firstT_ = Ask('t', t.writeMs, 10, t.readMs);
        {
            Heard clock = firstT_;
            int sevens = 0, others = 0;
            for (int ask = 1;; ++ask) {
                if (const auto reading = Taken(clock, Length(7))) {
                    if (IsClockReading(*reading) || ++sevens == 2)
                        return Confirm(SearchStep::ClockT);
                } else if (clock.WithoutEcho().empty() && ask == 1) {
                    break;  // silence: no clock
                } else {
                    ++others;
                }
                if (others == 2 || ask == 3 || Stopped()) break;
                clock = Ask('t', t.writeMs, 10, t.readMs);
            }
        }
        if (!Reopen() || Stopped()) return std::nullopt;

        // COUNT
        const size_t c = CounterAnswer();
        if (Stopped()) return std::nullopt;
        if (c) {
            // The counters' ladder answered: so does a gamma tool, with its
            // voltage to 0x01 and nothing to 0x07, and the Modbus frames'
            // 0x10 would start a table write in it.
            proved_ = true;
            if (!Passes(AskAgainIfOdd(0x07, 4, Length(2)), Length(2))) {
                if (!Reopen()) return std::nullopt;
                return Frames();
            }
            if (Stopped()) return std::nullopt;
            if (!Passes(AskAgainIfOdd(0x06, 4, Length(2)), Length(2))) return Frames();
            return Confirm(c == 2 ? SearchStep::Counter2 : SearchStep::Counter1);
        }

        // WAKE
        if (!Reopen()) return std::nullopt;
        if (WakeUp()) {
            const Heard name = AskName();
            if (Passes(name, NamesDepthRecorder)) return Identity(SearchStep::Depth2);
            // A name spoilt proves a depth instrument; silence proves nothing
            // (a stray '"', or the recorder's name lost). Either is woken again.
            if (Passes(name, LikeAName)) proved_ = true;
            wokeFirst_ = true;
        }

        // WAKE AGAIN (the depth linker, which sleeps through the first
        // wake-up, wakes on this one). A third wake-up where this one drew
        // no '"' would find a linker one of whose wake-ups the line spoilt,
        // at half a second of every search that gets here: the linker is
        // left unfound then, as on any fault that keeps an instrument from
        // answering.
        if (!Reopen()) return std::nullopt;
        if (WakeUp()) {
            // A depth recorder tells its name; the depth linker tells none,
            // and what it or the line returns to the 'V' (its echo, a stray
            // byte) names nobody. A recorder whose name request the line
            // lost is asked again in LINKER, after it has been woken again.
            {
                const Heard name = AskName();
                if (Passes(name, NamesDepthRecorder)) return Identity(SearchStep::Depth2);
                if (const auto said = Taken(name, LikeAName)) {
                    proved_ = true;
                    Unnamed("после пробуждения он назвал себя «" + Shown(*said) +
                            "», а так не называет себя ни один прибор");
                    return Frames();
                }
                if (Stopped()) return std::nullopt;
            }
            // An instrument that answered the first wake-up too is no linker,
            // which sleeps through it: one that wakes and tells no name.
            if (wokeFirst_) {
                proved_ = true;
                Unnamed("он отвечает на пробуждение, но не называет себя");
                return Frames();
            }
            // LINKER: silent after its wake-up, as after a stray '"', or a
            // recorder whose name the line lost after it heard the request
            // (it sleeps again). The linker answers every wake-up from its
            // second: it is woken once more, asked its name once more, and
            // then takes the 0x01.
            if (!Reopen()) return std::nullopt;
            bool linked = WakeUp();
            for (int again = 0; again < 2 && !linked && Reopen(); ++again) linked = WakeUp();
            if (linked) {
                proved_ = true;
                const Heard name = AskName();
                if (Passes(name, NamesDepthRecorder)) return Identity(SearchStep::Depth2);
                if (const auto said = Taken(name, LikeAName)) {
                    Unnamed("после пробуждения он назвал себя «" + Shown(*said) +
                            "», а так не называет себя ни один прибор");
                    return Frames();
                }
                const uint8_t one = 0x01;
                Quiet();
                Send(one, t.writeMs);
                return Identity(SearchStep::WakeUp);
            }
        }
        // A depth recorder that heard a wake-up whose answer was lost is
        // awake, and would take 'U' for its memory clear and a Modbus frame's
        // 'Q' for a depth setting: asked its name, it tells it and sleeps.
        const Heard name = AskName();
        if (Passes(name, NamesDepthRecorder)) return Identity(SearchStep::Depth2);
        if (NamedBy(name)) {
            if (const Instrument* model = NameRound()) return Identity(*model);
        }
        if (const auto said = Taken(name, LikeAName)) {
            proved_ = true;
            Unnamed("на запрос имени он ответил «" + Shown(*said) +
                    "», а так не называет себя ни один прибор");
            return Frames();
        }

        // READER
        if (!Reopen()) return std::nullopt;
        {
            // Seven bytes twice, asked up to three times while the answers
            // differ; silence to the first ends it.
            int sevens = 0, others = 0;
            for (int ask = 1; ask <= 3 && !Stopped(); ++ask) {
                const Heard reader = Ask('U', t.writeMs, 8, t.readMs);
                if (Passes(reader, Length(7))) {
                    if (++sevens == 2) return Identity(SearchStep::ReaderU);
                } else if (reader.WithoutEcho().empty() && ask == 1) {
                    break;
                } else if (++others == 2) {
                    break;
                }
            }
        }
        return Frames();
    }

    // Every command the port was sent came back ahead of its answer, over
    // more than one probe: an adapter that echoes.
    bool LineEchoes() const { return !echoBroken_ && echoed_ >= 2; }

    // Why the port was left with an instrument on it that was not named
    // (empty: nothing answered that proved one).
    const std::string& UnnamedWhy() const { return unnamedWhy_; }

    // END: every probe drew bytes and none of them named an instrument, as
    // on a line whose rate is not the instrument's.
    bool Garbled() const { return asked_ >= kGarbledProbes && answered_ == asked_; }

    // A frame was answered by a single byte, and no frame followed.
    bool RefusedFrames() const { return refusedFrames_; }

    // A frame drew bytes that were no whole answer (a wrong length or
    // checksum), and no tool was named: a Modbus tool whose every answer
    // the line spoilt, or a line at another rate.
    bool DamagedFrames() const { return damagedFrames_; }

  private:
    // The probes a port must have answered, every one, to be told garbled.
    static constexpr int kGarbledProbes = 8;

    bool Stopped() const { return lost_ || stop_.stop_requested(); }

    // The program's serial port, whose device can be checked at each
    // opening (unplugged, or its path given to another device meanwhile).
    bool SerialPort() const { return &line_ == &SerialLine(); }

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
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - line_.Now())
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
        if (!heard.WithoutEcho().empty()) ++answered_;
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

    // An answer that is neither silence nor one a probe waits for: the line
    // may have spoilt it, and asking once more decides.
    static bool Odd(const Heard& heard) { return !heard.WithoutEcho().empty(); }

    // A command whose answer fails test but is no silence is asked once
    // more; the last answer.
    template <class Test>
    Heard AskAgainIfOdd(uint8_t command, size_t want, Test test) {
        const SearchTimings& t = DeviceSearchTimings;
        Heard heard = Ask(command, t.writeMs, want, t.readMs);
        if (!Passes(heard, test) && Odd(heard) && !Stopped())
            heard = Ask(command, t.writeMs, want, t.readMs);
        return heard;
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
        if (const Instrument* model = NamedBy(heard)) ++named_[model];
        return heard;
    }

    // The model two answers to 'V' named, if any.
    const Instrument* Agreed() const {
        for (const auto& [model, count] : named_)
            if (count >= 2) return model;
        return nullptr;
    }

    // ROUND: after an answer to 'V' that named a model, 'V' is asked until
    // two answers agree, at most twice more: one spoilt or lost answer
    // cannot name an instrument, nor keep it unnamed.
    const Instrument* NameRound() {
        for (int ask = 0; ask < 2 && !Agreed() && !Stopped(); ++ask) AskV();
        return Agreed();
    }

    bool Echoing() const { return !echoBroken_ && echoed_ >= 1; }

    // The counters' answer to 0x01 as its count of bytes (1 or 2; 0: none).
    // One answer proves nothing: a stray byte, two bytes of junk or a count
    // the line sends twice look like a count, and a lost answer like none.
    // 0x01 is asked again, and a third time when the two answers differ; the
    // count two answers agree on is taken. Three different counts hold two
    // of a counter's length, more than one stray gives: an instrument that
    // answers single bytes is there, though its count is unknown.
    size_t CounterAnswer() {
        const SearchTimings& t = DeviceSearchTimings;
        auto count = [&] {
            const auto answer = Taken(Ask(0x01, t.writeMs, 4, t.readMs), AnswersCounter);
            return answer ? answer->size() : 0;
        };
        const size_t first = count();
        if (Stopped()) return 0;
        const size_t second = count();
        if (second == first || Stopped()) return second;
        const size_t third = count();
        if (third == first || third == second) return third;
        proved_ = true;
        return 0;
    }

    // CONFIRM: a reply's length names the model of step only where no
    // instrument that answers another probe gives it too: ТЕВО-42 answers
    // the clock's 't' as ЛОФ-И2 does; the ДОНК gauges and ТЕВО-42 answer the
    // counters' ladder as ЛОФ-И does, and so does ЛОФ-И2, and КЕБ3-150 as
    // КЕБ3 does. The probes that tell them apart are asked once more, so that
    // one lost or spoilt answer cannot decide: 'V' (two answers naming one
    // model name it), and for the ladder 0x18 with 0x16 (КЕБ3-150) and 't'
    // (ЛОФ-И2). An instrument that has answered one of them with more than a
    // stray byte, to either asking, and named nothing by it, is named by
    // nobody.
    std::optional<DeviceIdentity> Confirm(SearchStep step) {
        const SearchTimings& t = DeviceSearchTimings;
        proved_ = true;
        const bool ladder = step == SearchStep::Counter1 || step == SearchStep::Counter2;
        const Heard v = AskV();
        if (NamedBy(v)) {
            if (const Instrument* model = NameRound()) return Identity(*model);
        }
        if (Stopped()) return std::nullopt;
        const char* what = ladder ? "ответы на 0x01, 0x07 и 0x06" : "семь байт на «t»";
        auto unnamed = [&](const char* probe, const Heard& spoke) {
            Unnamed(std::string(what) + " дают разные приборы, а на " + probe + " он ответил «" +
                    Shown(spoke.WithoutEcho()) + "», что не называет ни одного");
            return std::nullopt;
        };
        // An instrument named by what it does not answer: 'V' is asked until
        // three answers to it were silent (or no more than a stray byte), so
        // that two lost answers of an instrument that tells its name leave
        // it unnamed rather than named as one that tells none. Two answers
        // that spoke and named nothing leave it unnamed.
        std::vector<Heard> answersV{firstV_, v};
        for (;;) {
            const auto spoke = std::ranges::count_if(answersV, Speaks);
            if (spoke >= 2) return unnamed("«V»", *std::ranges::find_if(answersV, Speaks));
            if (std::ssize(answersV) - spoke >= 3) break;
            if (Stopped()) return std::nullopt;
            answersV.push_back(AskV());
            if (NamedBy(answersV.back()))
                if (const Instrument* model = NameRound()) return Identity(*model);
            if (const Instrument* model = Agreed()) return Identity(*model);
        }
        if (Stopped()) return std::nullopt;
        if (!ladder) return Identity(step);

        const auto again18 = [&] { return Ask(0x18, t.writeMs, 7, t.shortReadMs); };
        const Heard r18 = again18();
        if (Stopped()) return std::nullopt;
        // КЕБ3-150 by its table's lengths given twice, here or before.
        for (int round = 0; round < 2 && Passes(r18, Length(2)); ++round) {
            const Heard r16 = Ask(0x16, t.writeMs, 17, t.shortReadMs);
            if (Stopped()) return std::nullopt;
            if (!Passes(r16, Length(9))) break;
            if (++tables_ == 2) return Identity(SearchStep::Reply16);
            if (round == 0 && !Passes(again18(), Length(2))) break;
        }
        const Heard r18b = Ask1(r18, first18_, again18);
        if (const auto spoke = SpokenTo(r18, first18_, r18b)) return unnamed("0x18", *spoke);

        const auto againT = [&] { return Ask('t', t.writeMs, 10, t.readMs); };
        const Heard clock = againT();
        if (Stopped()) return std::nullopt;
        if (step == SearchStep::Counter1) {
            if (const auto reading = Taken(clock, Length(7)))
                if (IsClockReading(*reading) || Passes(againT(), Length(7)))
                    return Identity(SearchStep::ClockT);
        }
        const Heard clockB = Ask1(clock, firstT_, againT);
        if (const auto spoke = SpokenTo(clock, firstT_, clockB)) return unnamed("«t»", *spoke);
        return Identity(step);
    }

    // Whether an instrument answers a probe with more than a stray byte, by
    // two answers that agree on it: the two at hand, or, where they differ
    // (one lost, or one a burst of the line), the third asked by Ask1. The
    // answer that spoke, if it does.
    static std::optional<Heard> SpokenTo(const Heard& a, const Heard& b, const Heard& third) {
        const int speaking = int(Speaks(a)) + int(Speaks(b)) + int(Speaks(third));
        if (speaking < 2) return std::nullopt;
        return Speaks(a) ? a : Speaks(b) ? b : third;
    }
    // The probe asked a third time where the two answers at hand differ in
    // whether the instrument spoke; an empty answer otherwise.
    template <class Again>
    Heard Ask1(const Heard& a, const Heard& b, Again again) {
        if (Speaks(a) == Speaks(b) || Stopped()) return Heard{};
        return again();
    }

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
        // The letters draw no answer to be read: the line is let fall
        // silent before the first, and before the 't' whose answer is read.
        Quiet();
        for (uint8_t letter : {'d', 'e', 'p'}) {
            if (Stopped()) return false;
            Send(letter, t.writeMs);
            line_.Sleep(t.wakeGapMs);
            line_.Close();
            if (!OpenAgain()) return false;
            line_.Setup(PortDcbText, 1);
        }
        lastWake_ = AskPatiently('t', t.writeMs, 2, t.wakeAnswerMs, t.shortReadMs);
        return Passes(lastWake_, AnswersWakeUp);
    }

    // FRAMES
    std::optional<DeviceIdentity> Frames() {
        if (Stopped()) return std::nullopt;
        if (proved_) {
            // Its name may have been the answer the line lost: asked once more.
            if (NamedBy(AskV()))
                if (const Instrument* model = NameRound()) return Identity(*model);
            if (const Instrument* model = Agreed()) return Identity(*model);
            Unnamed("он отвечает на однобайтовые команды, но ни один ответ не назвал его тип");
            return std::nullopt;
        }
        line_.Close();
        if (!OpenAgain()) return std::nullopt;
        std::vector<uint8_t> data;
        int singleBytes = 0;
        // The identification request is the same for every model: what it
        // drew at a line format (a whole answer, or none in its tries) is
        // read against each later model at that format, which is not asked
        // again.
        std::map<std::string, std::optional<std::vector<uint8_t>>> answered;
        for (const Instrument* row : ModbusProbeOrder()) {
            const Instrument& model = *row;
            const std::string format = LineFormatText(LineFormatOf(model.link), model.baud);
            // A rate this port cannot take cannot be the instrument's.
            if (line_.Setup(format, 0) != 0) continue;
            if (const auto it = answered.find(format); it != answered.end()) {
                if (!it->second || !StartsWith(*it->second, model.modbusIdent.text)) continue;
                return Numbered(model);
            }
            bool identified = false;
            for (int attempt = 0; attempt < ModbusTriesFew && !identified; ++attempt) {
                if (Stopped()) return std::nullopt;
                Quiet();
                silentSince_.reset();
                const int rc =
                    ModbusReadRegisters(line_, 1, kIdentRegister, kIdentRegisters, data, 1);
                // Nothing came within the reply's wait: the line was silent
                // for all of it.
                if (rc != 0 && data.empty())
                    silentSince_ = line_.Now() - std::chrono::milliseconds(ModbusReplyTimeoutMs);
                if (rc == 0) {
                    identified = true;
                } else if (data.size() == 1) {
                    // No Modbus tool answers a frame with one byte; a
                    // single-byte instrument echoing the frame's closing 0x02
                    // (the first half of its memory clear) does, and so does
                    // the line with one stray or echoed byte. 'V' drops a
                    // clear's first half (and names the instrument that
                    // answers it), then the same frame goes once more; only a
                    // second single byte ends the frames.
                    if (++singleBytes == 2) {
                        refusedFrames_ = true;
                        return LastV();
                    }
                    if (!Reopen()) return std::nullopt;
                    if (NamedBy(AskV()))
                        if (const Instrument* named = NameRound()) return Identity(*named);
                    if (Stopped() || line_.Setup(format, 0) != 0) return std::nullopt;
                    --attempt;
                } else if (data.size() >= 2) {
                    damagedFrames_ = true;
                }
            }
            answered[format] = identified ? std::optional(data) : std::nullopt;
            if (!identified || !StartsWith(data, model.modbusIdent.text)) continue;
            return Numbered(model);
        }
        return LastV();
    }

    // A Modbus tool identified, with its number read.
    DeviceIdentity Numbered(const Instrument& model) {
        DeviceIdentity id = Identity(model);
        std::vector<uint8_t> data;
        silentSince_.reset();
        if (ModbusReadRegisters(line_, 1, kNumberRegister, 1, data, ModbusTriesFew) == 0 &&
            data.size() == 2)
            id.deviceNumber = std::to_string(unsigned(data[0] << 8 | data[1]));
        return id;
    }

    // LAST V. A single-byte instrument that proved nothing above may still
    // be on the port and have heard the Modbus frames as commands: the last
    // frame's closing 0x02 (its CRC) leaves a two-step memory clear waiting
    // for its second byte, which the next clear or probe of the port would
    // complete. 'V', which every instrument here has been asked first, is
    // sent in that place. That it ends the clear is an assumption about the
    // instruments' firmware that nothing written about them gives: that a
    // clear waiting for its second byte is dropped by any other byte (the
    // simulator's instruments are built so). An instrument that answers the
    // 'V' this time with its name (and again) is taken as found. A 'V' the
    // line loses drops nothing, and silence does not tell that it was lost:
    // a 'V' that named nothing is sent once more.
    std::optional<DeviceIdentity> LastV() {
        if (!Reopen()) return std::nullopt;
        if (NamedBy(AskV()) || (!Stopped() && NamedBy(AskV())))
            if (const Instrument* model = NameRound()) return Identity(*model);
        return std::nullopt;
    }

    Line& line_;
    std::stop_token stop_;
    std::vector<std::string>* problems_;
    // The first replies to 'V', 0x18 and 't'.
    Heard firstV_;
    Heard first18_;
    Heard firstT_;
    int tables_ = 0;  // rounds of 0x18 and 0x16 answered with two and nine bytes
    // How many answers to 'V' named each model.
    std::map<const Instrument*, int> named_;
    std::string unnamedWhy_;  // see Unnamed
    PortDeviceMark device_;   // what the port led to when the probes began
    bool lost_ = false;
    // A single-byte instrument proved itself by an answer no stray byte
    // gives: the depth instruments' wake-up answered with a name or twice,
    // two answers to 0x01 of a counter's length (the same count, or three
    // different ones), a reply of a length the table names a model by, or
    // 'V' drew a whole identification text.
    bool proved_ = false;
    bool refusedFrames_ = false;
    bool damagedFrames_ = false;  // a frame drew an answer that was not one
    bool wokeFirst_ = false;  // the first wake-up drew its '"'
    Heard lastWake_;          // the answer to the last wake-up's 't'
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
           "однобайтовыми командами работают на 460800 бод (запросы шли с «" +
           PortDcbText + "»), приборы Modbus на " + rates + " бод";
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

}  // namespace

std::optional<DeviceIdentity> ProbeOpenPort(std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes) {
    return ProbeOpenPort(SerialLine(), std::move(stop), problems, notes);
}

std::optional<DeviceIdentity> ProbeOpenPort(Line& line, std::stop_token stop,
                                            std::vector<std::string>* problems,
                                            std::vector<std::string>* notes) {
    auto lock = LockPort();
    Prober prober(line, stop, problems);
    std::optional<DeviceIdentity> found = prober.Run();
    if (notes && prober.LineEchoes())
        notes->push_back("Порт " + PortName + " возвращает всё, что ему послано (эхо линии)");
    if (!notes || found || stop.stop_requested()) return found;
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
    return found;
}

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
        outcome.found = ProbeOpenPort(line, stop, &outcome.problems, &outcome.notes);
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
