#pragma once
// The seeds an invariant test runs its conversations under: the seeds that
// once showed a fault, then count more from first on. ORVIK_FAULT_SEEDS=N
// runs N instead of count (a longer hunt than the suite's), and
// ORVIK_FAULT_SEED=S runs S alone (to replay a failure).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<uint64_t> FaultSeeds(std::vector<uint64_t> fixed, uint64_t first,
                                        uint64_t count) {
    if (const char* one = std::getenv("ORVIK_FAULT_SEED"); one && *one) return {std::stoull(one)};
    if (const char* n = std::getenv("ORVIK_FAULT_SEEDS"); n && *n) count = std::stoull(n);
    for (uint64_t s = first; s < first + count; ++s) fixed.push_back(s);
    return fixed;
}

}  // namespace testsupport
