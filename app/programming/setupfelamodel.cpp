#include "programming/setupfelamodel.h"

namespace {

void PutLittle24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

uint32_t Little24(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

}  // namespace

int32_t FelaBytesPerSecond(bool tp, bool k1, bool k2) {
    return 1 + (tp ? 7 : 0) + (k1 ? 64 : 0) + (k2 ? 32 : 0);
}

int64_t FelaFreeBytes(uint32_t memorySize, const FelaIntervals& intervals) {
    int64_t free = memorySize;
    for (const FelaInterval& i : intervals)
        free -= int64_t(i.workSeconds) * FelaBytesPerSecond(i.tp, i.k1, i.k2);
    return free;
}

FelaMemoryTexts FelaMemoryTextsOf(uint32_t memorySize, const FelaIntervals& intervals) {
    FelaMemoryTexts t;
    for (size_t k = 0; k < 2; ++k) t.vectors[k] = std::to_string(intervals[k].workSeconds);
    const int64_t free = FelaFreeBytes(memorySize, intervals);
    // The working times are still shown when they do not fit: the user sees
    // what the instrument holds and how far it is over.
    t.free = free >= 0 ? "Свободно " + std::to_string(free) + " байт"
                       : "Не хватает " + std::to_string(-free) + " байт";
    return t;
}

std::string FelaOverflowQuestion(int64_t missing) {
    return "Установка не помещается в память прибора: не хватает " + std::to_string(missing) +
           " байт, и прибор перестанет записывать, когда память заполнится. Записать установку "
           "в прибор ?";
}

FelaSetupBlock FelaSetupBlockOf(const FelaIntervals& intervals) {
    FelaSetupBlock b{};
    for (size_t k = 0; k < 2; ++k) {
        uint8_t* p = b.data() + 7 * k;
        const FelaInterval& i = intervals[k];
        PutLittle24(p, i.delaySeconds);
        PutLittle24(p + 3, i.workSeconds);
        p[6] = uint8_t((i.tp ? kFelaTP : 0) | (i.k1 ? kFelaK1 : 0) | (i.k2 ? kFelaK2 : 0));
    }
    return b;
}

FelaIntervals FelaIntervalsOf(const FelaSetupBlock& b) {
    FelaIntervals intervals;
    for (size_t k = 0; k < 2; ++k) {
        const uint8_t* p = b.data() + 7 * k;
        FelaInterval& i = intervals[k];
        i.delaySeconds = Little24(p);
        i.workSeconds = Little24(p + 3);
        i.tp = p[6] & kFelaTP;
        i.k1 = p[6] & kFelaK1;
        i.k2 = p[6] & kFelaK2;
    }
    return intervals;
}
