#pragma once
// The fault model of the simulated line: what a line can do to one exchange
// (a byte the instrument takes, or a Modbus frame, and the answer to it).
//
// Kinds (LineFaultKind): the request lost or spoilt; a byte of the answer
// lost or spoilt; a stray byte ahead of the answer or behind it; the request
// returned as an echo; the answer late or twice; a burst of 2-8 bytes (0x00,
// 0xFF, random, or 0x00 and then random); a byte placed at a chosen moment.
// Moments (LineMoment) where added bytes stand: at once as the request
// arrives, right ahead of the answer, inside it, right behind it, or at a
// time after the request (near the end of one of the program's waits).
//
// Two ways to use it:
// - drawn: LineFaults(seed, mix) spoils exchanges by chance; what it does to
//   exchange k depends only on the seed and k, so a failure replays from its
//   seed. The default mix draws the kinds the line always had; AllKinds()
//   adds bursts and placed bytes.
// - chosen: LineFaults(plan) makes exactly the faults listed, each at the
//   exchange it names (counted from 0 since the faults were set), with every
//   detail given: which byte, which value, which moment, how late.
//   EverySingleFault(shape) lists every single fault an exchange of that
//   shape can meet, one LineFault each, so a test can enumerate them as a
//   table rather than draw them; EveryFaultPair every two of them.
// Simulator::SetLineFaults takes either. The states an instrument can start
// an exchange in are set up elsewhere: the clear's in memoryclear.h
// (StartClearIn), an earlier answer still on its way by
// Simulator::SendUnasked.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "devsim/model.h"

namespace devsim {

enum class LineFaultKind {
    LoseRequest,   // the instrument never hears the byte (or the frame)
    SpoilRequest,  // one bit of the request inverted on its way
    LoseByte,      // one byte of the answer lost
    Stray,         // a byte (0x00, 0xFF or any) added ahead of the answer or behind it
    SpoilByte,     // one byte of the answer with a bit inverted, or made 0x00
    Echo,          // the request comes back ahead of the answer
    Late,          // the answer delivered late
    Twice,         // the answer delivered twice
    Burst,         // 2-8 bytes added at a moment
    Placed,        // one byte added at a moment
};
const char* LineFaultName(LineFaultKind kind);

// Where bytes the line adds stand.
enum class LineMoment {
    AtRequest,     // at once, as the request arrives (ahead of any answer)
    BeforeAnswer,  // right ahead of the answer's first byte, when it goes out
    InsideAnswer,  // ahead of the answer's byte `at` (1 .. its length - 1)
    AfterAnswer,   // right behind the answer's last byte
    AtTime,        // `ms` after the request arrived, whatever the answer does
};
const char* LineMomentName(LineMoment moment);

// One fault, chosen: its kind, the exchange it meets and every detail. An
// answer that has no byte `at` is left as it is; bytes added to an exchange
// that draws no answer go out at the request (or at their time).
struct LineFault {
    LineFaultKind kind{};
    uint64_t exchange = 0;
    // LoseByte, SpoilByte, SpoilRequest: the byte; InsideAnswer: the byte
    // the added ones go ahead of.
    size_t at = 0;
    // SpoilRequest, SpoilByte: the byte becomes `becomes` when set, or else
    // has the bits of `flip` inverted.
    std::optional<uint8_t> becomes{};
    uint8_t flip = 0x01;
    // Stray, Placed, Burst: the bytes added (one for Stray and Placed), and where.
    std::vector<uint8_t> bytes{};
    LineMoment moment = LineMoment::AtRequest;
    // Late: how late; AtTime: when, after the request.
    int ms = 0;
    std::string Describe() const;
};

// The shape of one exchange, for listing every single fault it can meet.
struct ExchangeShape {
    uint64_t exchange = 0;
    size_t requestBytes = 1;
    size_t answerBytes = 1;  // the longest answer the request draws
    // When the program's waits end, in ms after the request: added bytes
    // and late answers are placed marginMs either side of each.
    std::vector<int> waitEndsMs{};
    int marginMs = 20;
    // Bytes worth adding besides 0x00, 0xFF and 0x5A (the command byte of a
    // two-step exchange, say).
    std::vector<uint8_t> values{};
    // Bursts of these lengths besides (bytes of no pattern), at each moment
    // the others stand: an exchange that names its partner by an answer's
    // length meets a burst of that length, and one longer than any.
    std::vector<size_t> burstLengths{};
};
// Every single fault an exchange of that shape can meet: the request lost,
// each request byte spoilt (to 0x00, to 0xFF, bit 0 or bit 7 inverted), each
// answer byte lost or spoilt likewise, the echo, the answer twice, late a
// little and late past each wait's end, a stray byte (each value) at the
// request and behind the answer, a placed byte (each value) ahead of the
// answer, inside it at each byte and either side of each wait's end, and
// bursts (0x00 x2, 0xFF x8, random x5, 0x00 then random x8, and random ones
// of the shape's burstLengths) at the request, ahead of the answer, behind it
// and either side of each wait's end.
std::vector<LineFault> EverySingleFault(const ExchangeShape& shape);
// Every single fault of each shape in turn: those of a run of exchanges.
std::vector<LineFault> EverySingleFaultOfRun(const std::vector<ExchangeShape>& shapes);
// Every pair of two of the faults listed (each pair once, in the order
// listed), for a table of two faults: with the singles of a run's
// exchanges, every two faults that can meet one run.
std::vector<std::vector<LineFault>> EveryFaultPair(const std::vector<LineFault>& singles);

// What the line may do, and how often.
struct LineFaultMix {
    // The chance that an exchange meets a fault, and then the chance of each
    // further one on the same exchange, up to perExchange.
    double probability = 0.2;
    int perExchange = 2;
    // Faults in all (-1: no bound).
    int maxFaults = -1;
    std::vector<LineFaultKind> kinds{LineFaultKind::LoseRequest, LineFaultKind::SpoilRequest,
                                     LineFaultKind::LoseByte,    LineFaultKind::Stray,
                                     LineFaultKind::SpoilByte,   LineFaultKind::Echo,
                                     LineFaultKind::Late,        LineFaultKind::Twice};
    // How late a late answer comes: between lateMinMs and lateMaxMs.
    int lateMinMs = 50;
    int lateMaxMs = 1500;
    // Answers marked as the outcome of a long action (Reply::outcome) cross
    // the line whole, with nothing added.
    bool spareOutcomes = false;
    // Where placed bytes and bursts may go in time: up to this long after
    // the request.
    int placedMaxMs = 1500;

    // Every kind, bursts and placed bytes too.
    static std::vector<LineFaultKind> AllKinds();
};

// A fault the line made, for the message of a test that fails.
struct AppliedLineFault {
    uint64_t exchange = 0;  // from 0, counted since the faults were set
    LineFaultKind kind{};
    std::vector<uint8_t> request;  // as the program sent it
    std::string what;              // what happened, in words
    std::string Describe() const;
};

class LineFaults {
  public:
    LineFaults(uint64_t seed, LineFaultMix mix);
    // Exactly the faults of plan, none drawn.
    explicit LineFaults(std::vector<LineFault> plan);
    // The seed of a drawn line (0 for a planned one).
    uint64_t Seed() const { return seed_; }
    bool Planned() const { return planned_mode_; }
    const LineFaultMix& Mix() const { return mix_; }

    // Starts the next exchange with the request as the program sent it, and
    // returns it as the instrument hears it (empty: not heard).
    std::vector<uint8_t> Begin(std::vector<uint8_t> request);
    // What the line makes of the answer to the current exchange (empty bytes:
    // the instrument said nothing). ahead: bytes the line sends at once,
    // before the answer. Once per exchange; an exchange that ends without
    // an answer ends through Answer on an empty reply.
    // timed: bytes the line sends at a time, ms after the request.
    struct Delivery {
        std::vector<uint8_t> ahead;
        Reply reply;
        std::vector<std::pair<int, std::vector<uint8_t>>> timed;
    };
    Delivery Answer(Reply reply);
    // Whether the current exchange has had its answer.
    bool Answered() const { return answered_; }

    // An exchange whose request the instrument keeps, to answer it later
    // (it was busy as the request arrived): what the line does at once (the
    // echo, bytes added at the request or at a time) is done by Keep, which
    // ends the current exchange; what it does to the answer waits for
    // AnswerKept, given the answer once the instrument makes it (empty
    // bytes: none).
    struct Kept {
        uint64_t exchange = 0;
        std::vector<uint8_t> request;
        std::vector<LineFaultKind> planned;
        std::vector<LineFault> current;
        std::mt19937_64 rng;
    };
    Delivery Keep(Kept& kept);
    Delivery AnswerKept(Kept kept, Reply reply);

    const std::vector<AppliedLineFault>& Applied() const { return applied_; }
    // The seed and every fault made, one a line.
    std::string Report() const;

  private:
    // The faults of the current exchange on its answer: those the line
    // makes by itself at the request (lineOwn), those on the answer (answerOwn).
    Delivery Deliver(Reply reply, bool lineOwn, bool answerOwn);
    void Log(LineFaultKind kind, std::string what);
    // Applies one fault with every detail given to the answer.
    void ApplyToAnswer(const LineFault& f, Delivery& d, const std::vector<uint8_t>& was);
    // Draws the details of a placed byte or a burst.
    LineFault DrawAdded(LineFaultKind kind);
    uint64_t Next();             // the current exchange's own generator
    size_t Below(size_t bound);  // 0..bound-1

    uint64_t seed_;
    LineFaultMix mix_;
    uint64_t exchange_ = 0;
    bool started_ = false;
    bool answered_ = true;
    std::mt19937_64 rng_;
    std::vector<uint8_t> request_;
    std::vector<LineFaultKind> planned_;
    bool planned_mode_ = false;
    std::vector<LineFault> plan_;     // a planned line's faults
    std::vector<LineFault> current_;  // those of the current exchange, details given
    std::vector<AppliedLineFault> applied_;
};

}  // namespace devsim
