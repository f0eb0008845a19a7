#pragma once
// A line that spoils what passes over it by chance, drawn from a seed: per
// exchange (a byte the instrument takes, or a Modbus frame) it may lose the
// request or a byte of the answer, add a stray byte, spoil a byte, return the
// request as an echo, deliver the answer late, or deliver it twice. What it
// does to exchange k depends only on the seed and k, so that a run of the
// same conversation under the same seed meets the same faults, and a failure
// replays from its seed.

#include <cstdint>
#include <random>
#include <string>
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
};
const char* LineFaultName(LineFaultKind kind);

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
    uint64_t Seed() const { return seed_; }
    const LineFaultMix& Mix() const { return mix_; }

    // Starts the next exchange with the request as the program sent it, and
    // returns it as the instrument hears it (empty: not heard).
    std::vector<uint8_t> Begin(std::vector<uint8_t> request);
    // What the line makes of the answer to the current exchange (empty bytes:
    // the instrument said nothing). ahead: bytes the line sends at once,
    // before the answer. Once per exchange; an exchange that ends without
    // an answer ends through Answer on an empty reply.
    struct Delivery {
        std::vector<uint8_t> ahead;
        Reply reply;
    };
    Delivery Answer(Reply reply);
    // Whether the current exchange has had its answer.
    bool Answered() const { return answered_; }

    const std::vector<AppliedLineFault>& Applied() const { return applied_; }
    // The seed and every fault made, one a line.
    std::string Report() const;

  private:
    void Log(LineFaultKind kind, std::string what);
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
    std::vector<AppliedLineFault> applied_;
};

}  // namespace devsim
