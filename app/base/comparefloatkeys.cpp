#include "base/comparefloatkeys.h"

#include <cmath>
#include <cstring>

int CompareFloatKeys(const void* a, const void* b) {
    float ka;
    float kb;
    // The entries need not be aligned for a float.
    std::memcpy(&ka, a, sizeof ka);
    std::memcpy(&kb, b, sizeof kb);
    const bool naA = std::isnan(ka);
    const bool naB = std::isnan(kb);
    if (naA || naB) return naA == naB ? 0 : (naA ? 1 : -1);
    if (ka < kb) return -1;
    if (ka > kb) return 1;
    return 0;
}
