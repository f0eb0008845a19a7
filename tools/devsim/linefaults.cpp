#include "devsim/linefaults.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

namespace {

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

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += (text.empty() ? "" : " ") + Hex(b);
    return text.empty() ? "nothing" : text;
}

}  // namespace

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
    }
    return "?";
}

std::string AppliedLineFault::Describe() const {
    return "exchange " + std::to_string(exchange) + " (" + Hex(request) +
           "): " + LineFaultName(kind) + ", " + what;
}

LineFaults::LineFaults(uint64_t seed, LineFaultMix mix) : seed_(seed), mix_(std::move(mix)) {
    mix_.lateMinMs = std::max(mix_.lateMinMs, 0);
    mix_.lateMaxMs = std::max(mix_.lateMaxMs, mix_.lateMinMs);
}

uint64_t LineFaults::Next() {
    return rng_();
}

size_t LineFaults::Below(size_t bound) {
    return bound == 0 ? 0 : size_t(Next() % bound);
}

void LineFaults::Log(LineFaultKind kind, std::string what) {
    applied_.push_back({exchange_, kind, request_, std::move(what)});
}

std::vector<uint8_t> LineFaults::Begin(std::vector<uint8_t> request) {
    if (started_) ++exchange_;
    started_ = true;
    answered_ = false;
    // Each exchange draws from its own generator, so what happens to one
    // does not depend on how many draws the ones before it took.
    rng_.seed(SplitMix(seed_ ^ SplitMix(exchange_)));
    request_ = request;
    planned_.clear();
    const auto chance = [&] { return double(Next() >> 11) * 0x1.0p-53; };
    std::vector<LineFaultKind> left = mix_.kinds;
    const size_t budget = mix_.maxFaults < 0 ? SIZE_MAX
                          : size_t(mix_.maxFaults) > applied_.size()
                              ? size_t(mix_.maxFaults) - applied_.size()
                              : 0;
    while (!left.empty() && planned_.size() < size_t(std::max(mix_.perExchange, 0)) &&
           planned_.size() < budget && chance() < mix_.probability) {
        const size_t at = Below(left.size());
        planned_.push_back(left[at]);
        left.erase(left.begin() + ptrdiff_t(at));
    }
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
        request[at] ^= uint8_t(1u << Below(8));
        Log(kind, "the instrument heard " + Hex(request[at]) + " for " + Hex(was));
    }
    return request;
}

LineFaults::Delivery LineFaults::Answer(Reply reply) {
    Delivery d;
    if (answered_) {
        d.reply = std::move(reply);
        return d;
    }
    answered_ = true;
    if (reply.outcome && mix_.spareOutcomes) {
        d.reply = std::move(reply);
        return d;
    }
    std::vector<uint8_t>& b = reply.bytes;
    const std::vector<uint8_t> was = b;
    for (LineFaultKind kind : planned_) {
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
        }
    }
    d.reply = std::move(reply);
    return d;
}

std::string LineFaults::Report() const {
    std::string text = "line faults of seed " + std::to_string(seed_) + ":";
    if (applied_.empty()) text += " none";
    for (const AppliedLineFault& f : applied_) text += "\n  " + f.Describe();
    return text;
}

}  // namespace devsim
