/*
 * Plays faults on a simulated serial line, either drawn by chance from a seed or taken from a
 * given plan, and keeps a record of the ones that took effect. Begin opens an exchange, settles
 * which faults it meets and returns the request as the instrument hears it; then Answer, or Keep
 * followed later by AnswerKept, passes the reply through Deliver, which edits its bytes and
 * collects bytes sent ahead or at a time. The state of the current exchange (number, request,
 * chosen faults, generator) is shared by these calls, so Begin must come first. Log feeds both the
 * report and the count held against the mix's maxFaults. The free functions at the top list faults
 * as tables that can be given back as plans.
 */
#include "devsim/linefaults.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

namespace {

// Scrambles a 64-bit number so that neighbouring inputs give unrelated outputs; the unsigned
// arithmetic wraps by design. Begin uses it twice to turn a seed and an exchange number into a
// generator seed, so any change here changes what every recorded seed replays.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::string Hex(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Bytes are parted by single spaces, as in "0x00 0xFF". An empty list reads "nothing", so a
// message about an exchange without an answer still makes a sentence.
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += (text.empty() ? "" : " ") + Hex(b);
    return text.empty() ? "nothing" : text;
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new kind is left out; "?" is
// reached only by a value outside the enumerators.
const char* LineFaultName(LineFaultKind kind) {
    switch (kind) {
        case LineFaultKind::LoseRequest:
            return "request lost";
        case LineFaultKind::SpoilRequest:
            return "request spoilt";
        case LineFaultKind::LoseByte:
            return "answer byte lost";
        case LineFaultKind::Stray:
            return "stray byte";
        case LineFaultKind::SpoilByte:
            return "answer byte spoilt";
        case LineFaultKind::Echo:
            return "echo";
        case LineFaultKind::Late:
            return "late answer";
        case LineFaultKind::Twice:
            return "answer twice";
        case LineFaultKind::Burst:
            return "burst";
        case LineFaultKind::Placed:
            return "placed byte";
    }
    return "?";
}

const char* LineMomentName(LineMoment moment) {
    switch (moment) {
        case LineMoment::AtRequest:
            return "at the request";
        case LineMoment::BeforeAnswer:
            return "ahead of the answer";
        case LineMoment::InsideAnswer:
            return "inside the answer";
        case LineMoment::AfterAnswer:
            return "behind the answer";
        case LineMoment::AtTime:
            return "at a time";
    }
    return "?";
}

// Gives just the details that count for the kind, for example "exchange 3: answer byte spoilt at 1
// to 0xFF". For a spoilt byte `becomes` wins over `flip`, the same choice Begin and ApplyToAnswer
// make.
std::string LineFault::Describe() const {
    std::string text = "exchange " + std::to_string(exchange) + ": " + LineFaultName(kind);
    switch (kind) {
        case LineFaultKind::LoseRequest:
        case LineFaultKind::Echo:
        case LineFaultKind::Twice:
            break;
        case LineFaultKind::SpoilRequest:
        case LineFaultKind::SpoilByte:
            text += " at " + std::to_string(at) +
                    (becomes ? " to " + Hex(*becomes) : " with " + Hex(flip) + " inverted");
            break;
        case LineFaultKind::LoseByte:
            text += " at " + std::to_string(at);
            break;
        case LineFaultKind::Late:
            text += " by " + std::to_string(ms) + " ms";
            break;
        case LineFaultKind::Stray:
        case LineFaultKind::Placed:
        case LineFaultKind::Burst:
            text += " " + Hex(bytes) + " " + LineMomentName(moment);
            if (moment == LineMoment::InsideAnswer) text += " at " + std::to_string(at);
            if (moment == LineMoment::AtTime) text += " " + std::to_string(ms) + " ms";
            break;
    }
    return text;
}

// The order matters to a drawn line: Begin picks kinds by their index in the mix's list, so
// reordering it makes the same seed draw other faults.
std::vector<LineFaultKind> LineFaultMix::AllKinds() {
    return {LineFaultKind::LoseRequest, LineFaultKind::SpoilRequest, LineFaultKind::LoseByte,
            LineFaultKind::Stray,       LineFaultKind::SpoilByte,    LineFaultKind::Echo,
            LineFaultKind::Late,        LineFaultKind::Twice,        LineFaultKind::Burst,
            LineFaultKind::Placed};
}

// The length of the table grows with the shape. The default shape (one request byte, one answer
// byte, no waits) gives 34 faults: 13 losses, spoils, echo, twice and late, 9 single added bytes
// (3 values at 3 moments) and 12 bursts (4 at 3 moments). One wait end adds 15 more.
std::vector<LineFault> EverySingleFault(const ExchangeShape& shape) {
    using K = LineFaultKind;
    using M = LineMoment;
    std::vector<LineFault> all;
    const uint64_t x = shape.exchange;
    // Four faults for each of the n bytes. The first two set `becomes`, the last two leave it
    // unset so that `flip` applies.
    const auto spoils = [&](K kind, size_t n) {
        for (size_t at = 0; at < n; ++at) {
            all.push_back({.kind = kind, .exchange = x, .at = at, .becomes = 0x00});
            all.push_back({.kind = kind, .exchange = x, .at = at, .becomes = 0xFF});
            all.push_back({.kind = kind, .exchange = x, .at = at, .flip = 0x01});
            all.push_back({.kind = kind, .exchange = x, .at = at, .flip = 0x80});
        }
    };
    all.push_back({.kind = K::LoseRequest, .exchange = x});
    spoils(K::SpoilRequest, shape.requestBytes);
    for (size_t at = 0; at < shape.answerBytes; ++at)
        all.push_back({.kind = K::LoseByte, .exchange = x, .at = at});
    spoils(K::SpoilByte, shape.answerBytes);
    all.push_back({.kind = K::Echo, .exchange = x});
    all.push_back({.kind = K::Twice, .exchange = x});
    // The first late answer is late by the margin alone, the others by a wait's end plus the
    // margin: with a wait ending at 100 ms and a margin of 20, late by 20 and by 120 ms.
    all.push_back({.kind = K::Late, .exchange = x, .ms = shape.marginMs});
    for (int end : shape.waitEndsMs)
        all.push_back({.kind = K::Late, .exchange = x, .ms = end + shape.marginMs});
    // Times either side of each wait's end.
    std::vector<int> times;
    // A wait ending at 100 ms with a margin of 20 gives 80 and 120. One ending at 10 ms would give
    // -10, which is raised to 0, since nothing can be sent before the request.
    for (int end : shape.waitEndsMs)
        for (int t : {end - shape.marginMs, end + shape.marginMs}) times.push_back(std::max(t, 0));
    std::vector<uint8_t> values{0x00, 0xFF, 0x5A};
    // Values already listed are skipped, so a shape that names 0x5A again, or one value twice,
    // does not repeat rows.
    for (uint8_t v : shape.values)
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    for (uint8_t v : values) {
        for (M m : {M::AtRequest, M::AfterAnswer})
            all.push_back({.kind = K::Stray, .exchange = x, .bytes = {v}, .moment = m});
        all.push_back({.kind = K::Placed, .exchange = x, .bytes = {v}, .moment = M::BeforeAnswer});
        // Starts at 1 because a byte ahead of answer byte 0 is the BeforeAnswer row above. An
        // answer of one byte or none therefore has no inside rows.
        for (size_t at = 1; at < shape.answerBytes; ++at)
            all.push_back({.kind = K::Placed,
                           .exchange = x,
                           .at = at,
                           .bytes = {v},
                           .moment = M::InsideAnswer});
        for (int t : times)
            all.push_back(
                {.kind = K::Placed, .exchange = x, .bytes = {v}, .moment = M::AtTime, .ms = t});
    }
    std::vector<std::vector<uint8_t>> bursts{
        {0x00, 0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x93, 0x2C, 0xE7, 0x41, 0xB8},
        {0x00, 0x6D, 0xF2, 0x17, 0xA9, 0x3E, 0xC4, 0x58},
    };
    for (size_t n : shape.burstLengths) {
        // Bytes of no pattern, the same for a length wherever it stands, so
        // that a row replays.
        std::vector<uint8_t> b(n);
        uint32_t v = 0x9E3779B9u ^ uint32_t(n);
        for (uint8_t& byte : b) {
            // The arithmetic wraps at 32 bits. The top byte is taken because the low bits of such
            // a generator repeat after a few steps; the lowest one merely alternates.
            v = v * 1664525u + 1013904223u;
            byte = uint8_t(v >> 24);
        }
        bursts.push_back(std::move(b));
    }
    for (const std::vector<uint8_t>& b : bursts) {
        for (M m : {M::AtRequest, M::BeforeAnswer, M::AfterAnswer})
            all.push_back({.kind = K::Burst, .exchange = x, .bytes = b, .moment = m});
        for (int t : times)
            all.push_back(
                {.kind = K::Burst, .exchange = x, .bytes = b, .moment = M::AtTime, .ms = t});
    }
    return all;
}

// Keeps the order of the shapes. Each shape must carry its own exchange number, since that number
// alone ties its faults to an exchange of the run.
std::vector<LineFault> EverySingleFaultOfRun(const std::vector<ExchangeShape>& shapes) {
    std::vector<LineFault> all;
    for (const ExchangeShape& shape : shapes) {
        std::vector<LineFault> one = EverySingleFault(shape);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// The list grows with the square of its input: 34 singles make 34 * 33 / 2 = 561 pairs. Each pair
// can serve as a plan of its own.
std::vector<std::vector<LineFault>> EveryFaultPair(const std::vector<LineFault>& singles) {
    std::vector<std::vector<LineFault>> pairs;
    // The min keeps the count less one from wrapping round when the list is empty.
    pairs.reserve(singles.size() * (singles.size() - std::min<size_t>(singles.size(), 1)) / 2);
    for (size_t i = 0; i < singles.size(); ++i)
        for (size_t j = i + 1; j < singles.size(); ++j) pairs.push_back({singles[i], singles[j]});
    return pairs;
}

// Reads, for example, "exchange 2 (0x5A): late answer, 0x06 300 ms late", with the request as the
// program sent it even when the line spoilt it.
std::string AppliedLineFault::Describe() const {
    return "exchange " + std::to_string(exchange) + " (" + Hex(request) +
           "): " + LineFaultName(kind) + ", " + what;
}

// Puts the time bounds in order before anything is drawn. The lower late bound is settled first
// and the upper one raised to it, so that the differences later cast to size_t cannot be negative:
// 50 and 30 become 50 and 50.
LineFaults::LineFaults(uint64_t seed, LineFaultMix mix) : seed_(seed), mix_(std::move(mix)) {
    mix_.lateMinMs = std::max(mix_.lateMinMs, 0);
    mix_.lateMaxMs = std::max(mix_.lateMaxMs, mix_.lateMinMs);
    mix_.placedMaxMs = std::max(mix_.placedMaxMs, 0);
}

// The mix keeps its defaults here, so spareOutcomes stays false and a planned line applies its
// faults to outcome replies too.
LineFaults::LineFaults(std::vector<LineFault> plan)
    : seed_(0), planned_mode_(true), plan_(std::move(plan)) {}

// The order and number of draws are part of what a seed means. A burst has 2 + (0..6) bytes and
// one of four fills; a placed byte has one byte and one of the first three fills: 0x00, 0xFF or
// random. The fourth, for bursts alone, is 0x00 followed by random bytes.
LineFault LineFaults::DrawAdded(LineFaultKind kind) {
    LineFault f{.kind = kind, .exchange = exchange_};
    const size_t n = kind == LineFaultKind::Burst ? 2 + Below(7) : 1;
    const size_t fill = Below(kind == LineFaultKind::Burst ? 4 : 3);
    for (size_t i = 0; i < n; ++i) {
        if (fill == 0 || (fill == 3 && i == 0))
            f.bytes.push_back(0x00);
        else if (fill == 1)
            f.bytes.push_back(0xFF);
        else
            f.bytes.push_back(uint8_t(Next()));
    }
    // The cast relies on LineMoment having five enumerators numbered from 0. The place and time
    // below are drawn whatever the moment is; the place is fitted to the real answer length in
    // ApplyToAnswer, as that length is not known yet.
    f.moment = LineMoment(Below(5));
    f.at = 1 + Below(8);
    f.ms = int(Below(size_t(mix_.placedMaxMs) + 1));
    return f;
}

// Edits d.reply in place, so a fault meets the answer as the faults before it left it. `was` is
// the answer before any fault, for the messages. A fault that finds nothing to act on returns
// without logging and so does not count as made.
void LineFaults::ApplyToAnswer(const LineFault& f, Delivery& d, const std::vector<uint8_t>& was) {
    Reply& r = d.reply;
    std::vector<uint8_t>& b = r.bytes;
    // Keeps pauseAfter behind the same original bytes: with pauseAfter 2, two bytes put in at 0
    // make it 4, while bytes put in at 2 or later leave it alone.
    const auto insert = [&](size_t at) {
        b.insert(b.begin() + ptrdiff_t(at), f.bytes.begin(), f.bytes.end());
        if (at < r.pauseAfter) r.pauseAfter += f.bytes.size();
    };
    switch (f.kind) {
        // Begin has already carried out and logged these two.
        case LineFaultKind::LoseRequest:
        case LineFaultKind::SpoilRequest:
            return;
        case LineFaultKind::LoseByte:
            if (f.at >= b.size()) return;
            b.erase(b.begin() + ptrdiff_t(f.at));
            if (f.at < r.pauseAfter) --r.pauseAfter;
            Log(f.kind,
                Hex(was[f.at]) + " at " + std::to_string(f.at) + " of " + Hex(was) + " lost");
            return;
        case LineFaultKind::SpoilByte: {
            if (f.at >= b.size()) return;
            const uint8_t old = b[f.at];
            b[f.at] = f.becomes ? *f.becomes : uint8_t(old ^ f.flip);
            Log(f.kind, Hex(old) + " at " + std::to_string(f.at) + " of " + Hex(was) + " became " +
                            Hex(b[f.at]));
            return;
        }
        // Sends request_, the request as the program sent it, not as the instrument heard it. No
        // answer is needed, so a lost request can still echo.
        case LineFaultKind::Echo:
            d.ahead.insert(d.ahead.end(), request_.begin(), request_.end());
            Log(f.kind, "the request came back ahead of " + Hex(was));
            return;
        case LineFaultKind::Late:
            if (b.empty()) return;
            r.delayMs += f.ms;
            Log(f.kind, Hex(was) + " " + std::to_string(f.ms) + " ms late");
            return;
        case LineFaultKind::Twice: {
            if (b.empty()) return;
            // The copy is needed because a vector may not insert a range of its own elements into
            // itself.
            const std::vector<uint8_t> once = b;
            b.insert(b.end(), once.begin(), once.end());
            Log(f.kind, Hex(once) + " twice");
            return;
        }
        case LineFaultKind::Stray:
        case LineFaultKind::Placed:
        case LineFaultKind::Burst:
            break;
    }
    LineMoment moment = f.moment;
    // An answer too short for the byte named has them ahead of its last
    // byte; no answer at all, at the request.
    if (b.empty() && moment != LineMoment::AtTime) moment = LineMoment::AtRequest;
    if (moment == LineMoment::InsideAnswer && b.size() < 2) moment = LineMoment::BeforeAnswer;
    std::string where = LineMomentName(moment);
    switch (moment) {
        case LineMoment::AtRequest:
            d.ahead.insert(d.ahead.end(), f.bytes.begin(), f.bytes.end());
            break;
        case LineMoment::BeforeAnswer:
            insert(0);
            break;
        case LineMoment::InsideAnswer: {
            // The two fallbacks above leave at least two bytes here, so the upper bound is never
            // below 1. A drawn place of 8 in a three-byte answer becomes 2, and the message names
            // the place used.
            const size_t at = std::clamp<size_t>(f.at, 1, b.size() - 1);
            insert(at);
            where += " at " + std::to_string(at);
            break;
        }
        case LineMoment::AfterAnswer:
            insert(b.size());
            break;
        // Kept apart from the reply, because the time counts from the request and does not move
        // with the answer's delay.
        case LineMoment::AtTime:
            d.timed.emplace_back(f.ms, f.bytes);
            where += " " + std::to_string(f.ms) + " ms after the request";
            break;
    }
    Log(f.kind, Hex(f.bytes) + " " + where + " of " + Hex(was));
}

// All draws pass through here. The output of std::mt19937_64 is fixed by the C++ standard, so a
// seed replays the same on any platform.
uint64_t LineFaults::Next() {
    return rng_();
}

// A plain remainder is used rather than a standard distribution, whose results differ between
// library implementations. A bound of 0 gives 0 and takes no draw.
size_t LineFaults::Below(size_t bound) {
    return bound == 0 ? 0 : size_t(Next() % bound);
}

// Files the fault under the exchange and request now in place, which is why AnswerKept swaps those
// in first. The length of applied_ is also what Begin counts against maxFaults.
void LineFaults::Log(LineFaultKind kind, std::string what) {
    applied_.push_back({exchange_, kind, request_, std::move(what)});
}

// Settles the faults of the exchange and applies those on the request; the rest wait in planned_
// and current_ for the answer. An empty request still takes an exchange number and can still meet
// faults on its answer.
std::vector<uint8_t> LineFaults::Begin(std::vector<uint8_t> request) {
    // started_ keeps the first exchange at number 0, the number plans count from.
    if (started_) ++exchange_;
    started_ = true;
    answered_ = false;
    // Each exchange draws from its own generator, so what happens to one
    // does not depend on how many draws the ones before it took.
    rng_.seed(SplitMix(seed_ ^ SplitMix(exchange_)));
    // Saved before any spoiling, since the echo and the messages need the request as it was sent.
    request_ = request;
    planned_.clear();
    current_.clear();
    if (planned_mode_) {
        for (const LineFault& f : plan_)
            if (f.exchange == exchange_) current_.push_back(f);
        if (request.empty()) return request;
        // Looked for before any spoiling, so a lost request wins over a spoilt one wherever the
        // two stand in the plan. The faults on the answer stay in current_.
        for (const LineFault& f : current_)
            if (f.kind == LineFaultKind::LoseRequest) {
                Log(f.kind, "the instrument heard nothing");
                return {};
            }
        for (const LineFault& f : current_) {
            if (f.kind != LineFaultKind::SpoilRequest || f.at >= request.size()) continue;
            const uint8_t was = request[f.at];
            request[f.at] = f.becomes ? *f.becomes : uint8_t(was ^ f.flip);
            Log(f.kind, "the instrument heard " + Hex(request[f.at]) + " for " + Hex(was));
        }
        return request;
    }
    // The top 53 bits of a draw scaled to at least 0 and below 1, so with the strict comparison
    // below a probability of 0 never hits and one of 1 always does.
    const auto chance = [&] { return double(Next() >> 11) * 0x1.0p-53; };
    std::vector<LineFaultKind> left = mix_.kinds;
    // What is left of maxFaults: with 3 allowed and 2 logged, this exchange may plan one more. A
    // negative bound means no limit.
    const size_t budget = mix_.maxFaults < 0 ? SIZE_MAX
                          : size_t(mix_.maxFaults) > applied_.size()
                              ? size_t(mix_.maxFaults) - applied_.size()
                              : 0;
    // The chance stands last so that no draw is spent once a limit is reached. With a probability
    // of 0.2 and two faults allowed, an exchange meets at least one in 20% of cases and a second
    // in 4%.
    while (!left.empty() && planned_.size() < size_t(std::max(mix_.perExchange, 0)) &&
           planned_.size() < budget && chance() < mix_.probability) {
        const size_t at = Below(left.size());
        planned_.push_back(left[at]);
        // A kind picked is taken out, so an exchange meets it once unless the mix lists it more
        // than once.
        left.erase(left.begin() + ptrdiff_t(at));
    }
    // Their moments must be known before the answer comes: LineOwn reads them to decide whether
    // Keep or AnswerKept carries out the fault, and both must see the same details.
    for (LineFaultKind kind : planned_)
        if (kind == LineFaultKind::Burst || kind == LineFaultKind::Placed)
            current_.push_back(DrawAdded(kind));
    if (request.empty()) return request;
    for (LineFaultKind kind : planned_) {
        if (kind == LineFaultKind::LoseRequest) {
            Log(kind, "the instrument heard nothing");
            return {};
        }
    }
    for (LineFaultKind kind : planned_) {
        if (kind != LineFaultKind::SpoilRequest) continue;
        const size_t at = Below(request.size());
        const uint8_t was = request[at];
        // Inverting exactly one bit means the byte always changes.
        request[at] ^= uint8_t(1u << Below(8));
        Log(kind, "the instrument heard " + Hex(request[at]) + " for " + Hex(was));
    }
    return request;
}

namespace {

// A fault the line makes by itself as the request arrives, whatever the
// instrument does with it.
bool LineOwn(const LineFault& f) {
    switch (f.kind) {
        case LineFaultKind::Echo:
            return true;
        case LineFaultKind::Stray:
        case LineFaultKind::Placed:
        case LineFaultKind::Burst:
            return f.moment == LineMoment::AtRequest || f.moment == LineMoment::AtTime;
        default:
            return false;
    }
}

}  // namespace

// Only the first reply of an exchange meets its faults; a further one passes through unchanged.
// The same holds for a reply before the first Begin, because answered_ starts out true.
LineFaults::Delivery LineFaults::Answer(Reply reply) {
    if (answered_) {
        Delivery d;
        d.reply = std::move(reply);
        return d;
    }
    answered_ = true;
    return Deliver(std::move(reply), true, true);
}

// Carries out the line's own faults on an empty reply and leaves those on the answer for later. If
// the exchange has already had its answer, `kept` is not written and the delivery is empty.
LineFaults::Delivery LineFaults::Keep(Kept& kept) {
    Delivery d;
    if (answered_) return d;
    answered_ = true;
    // The generator is saved too, because the next Begin reseeds rng_. The faults of the later
    // answer then draw the same numbers however many exchanges come between.
    kept = Kept{exchange_, request_, planned_, current_, rng_};
    return Deliver(Reply{}, true, false);
}

// Runs the answer half of Deliver under the old exchange's number, request and generator.
// answered_ is left alone, so the exchange now open can still have its own answer. The faults are
// logged now and can follow those of later exchanges in the report.
LineFaults::Delivery LineFaults::AnswerKept(Kept kept, Reply reply) {
    // The kept exchange's state stands in for the current one's meanwhile.
    std::swap(exchange_, kept.exchange);
    std::swap(request_, kept.request);
    std::swap(planned_, kept.planned);
    std::swap(current_, kept.current);
    std::swap(rng_, kept.rng);
    Delivery d = Deliver(std::move(reply), false, true);
    // Puts the current exchange back; otherwise the next Begin would count on from the kept number
    // and the open exchange would draw from the wrong generator.
    std::swap(exchange_, kept.exchange);
    std::swap(request_, kept.request);
    std::swap(planned_, kept.planned);
    std::swap(current_, kept.current);
    std::swap(rng_, kept.rng);
    return d;
}

// Answer asks for both halves at once, Keep for the line's own and AnswerKept for the answer's, so
// each fault is carried out once whichever way the exchange goes.
LineFaults::Delivery LineFaults::Deliver(Reply reply, bool lineOwn, bool answerOwn) {
    Delivery d;
    // Returns before the line's own faults as well, so a spared outcome given to Answer has no
    // echo or added bytes.
    if (answerOwn && reply.outcome && mix_.spareOutcomes) {
        d.reply = std::move(reply);
        return d;
    }
    if (planned_mode_) {
        // Copied before the reply is moved away, as the messages need the answer before its
        // faults.
        const std::vector<uint8_t> was = reply.bytes;
        d.reply = std::move(reply);
        for (const LineFault& f : current_)
            if (LineOwn(f) ? lineOwn : answerOwn) ApplyToAnswer(f, d, was);
        return d;
    }
    std::vector<uint8_t>& b = reply.bytes;
    const std::vector<uint8_t> was = b;
    // The order drawn matters, as each fault works on the result of the last: a three-byte answer
    // doubled and then losing a byte has 5 bytes, one losing a byte and then doubled has 4.
    for (LineFaultKind kind : planned_) {
        // Of the kinds handled in this loop the echo alone belongs to the line itself; bursts and
        // placed bytes are sorted by LineOwn further down.
        if ((kind == LineFaultKind::Echo) ? !lineOwn : !answerOwn) continue;
        switch (kind) {
            case LineFaultKind::LoseRequest:
            case LineFaultKind::SpoilRequest:
                break;
            case LineFaultKind::LoseByte: {
                if (b.empty()) break;
                const size_t at = Below(b.size());
                Log(kind, Hex(b[at]) + " at " + std::to_string(at) + " of " + Hex(was) + " lost");
                b.erase(b.begin() + ptrdiff_t(at));
                if (at < reply.pauseAfter) --reply.pauseAfter;
                break;
            }
            case LineFaultKind::Stray: {
                // 0x00, 0xFF and a random byte are equally likely. With an answer present the byte
                // goes behind it half the time; without one it goes ahead, and the draw for the
                // side is not taken.
                const size_t pick = Below(3);
                const uint8_t stray = pick == 0 ? 0x00 : pick == 1 ? 0xFF : uint8_t(Next());
                if (!b.empty() && Below(2) == 1) {
                    b.push_back(stray);
                    Log(kind, Hex(stray) + " behind " + Hex(was));
                } else {
                    d.ahead.push_back(stray);
                    Log(kind, Hex(stray) + " ahead of " + Hex(was));
                }
                break;
            }
            case LineFaultKind::SpoilByte: {
                if (b.empty()) break;
                const size_t at = Below(b.size());
                const uint8_t old = b[at];
                // Half the time the byte becomes 0x00. A byte that is 0x00 already has a bit
                // inverted instead, so the fault always changes something.
                if (Below(2) == 0 && old != 0)
                    b[at] = 0;
                else
                    b[at] ^= uint8_t(1u << Below(8));
                Log(kind, Hex(old) + " at " + std::to_string(at) + " of " + Hex(was) + " became " +
                              Hex(b[at]));
                break;
            }
            case LineFaultKind::Echo:
                d.ahead.insert(d.ahead.end(), request_.begin(), request_.end());
                Log(kind, "the request came back ahead of " + Hex(was));
                break;
            case LineFaultKind::Late: {
                if (b.empty()) break;
                // Both ends are included: with the defaults 50 + (0..1450) gives 50 to 1500 ms.
                const int late =
                    mix_.lateMinMs + int(Below(size_t(mix_.lateMaxMs - mix_.lateMinMs) + 1));
                reply.delayMs += late;
                Log(kind, Hex(was) + " " + std::to_string(late) + " ms late");
                break;
            }
            case LineFaultKind::Twice: {
                if (b.empty()) break;
                const std::vector<uint8_t> once = b;
                b.insert(b.end(), once.begin(), once.end());
                Log(kind, Hex(once) + " twice");
                break;
            }
            case LineFaultKind::Burst:
            case LineFaultKind::Placed:
                break;
        }
    }
    // Moved only now, because the loop above edits `reply` while ApplyToAnswer edits d.reply. `b`
    // must not be used after this line. Added bytes thus go into the answer after the other faults
    // have changed it.
    d.reply = std::move(reply);
    // Bursts and placed bytes, their details drawn as the exchange began.
    for (const LineFault& f : current_)
        if (LineOwn(f) ? lineOwn : answerOwn) ApplyToAnswer(f, d, was);
    return d;
}

// For a drawn line the heading carries the seed needed to replay the run. The list holds faults
// that took effect, so one planned for an answer that never came does not show.
std::string LineFaults::Report() const {
    std::string text = planned_mode_ ? std::string("planned line faults:")
                                     : "line faults of seed " + std::to_string(seed_) + ":";
    if (applied_.empty()) text += " none";
    for (const AppliedLineFault& f : applied_) text += "\n  " + f.Describe();
    return text;
}

}  // namespace devsim
