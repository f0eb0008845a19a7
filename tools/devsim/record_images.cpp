#include "devsim/record_images.h"

#include <algorithm>

namespace devsim {

namespace {

void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

size_t GaugeRecordBytes(GaugeLayout layout) {
    switch (layout) {
        case GaugeLayout::Keb:
            return 8;
        case GaugeLayout::Donk:
            return 10;
        case GaugeLayout::Goz:
            return 3;
    }
    return 0;
}

std::vector<uint8_t> GaugeRecord(GaugeLayout layout, const GaugeSample& s) {
    std::vector<uint8_t> r;
    if (layout == GaugeLayout::Goz) {
        r.push_back(s.voltage);
        PutBig(r, s.temperatureCode, 2);
        return r;
    }
    PutBig(r, s.pressureCode, 3);
    PutBig(r, s.temperatureCode, 2);
    PutBig(r, s.pressureTemperatureCode, 2);
    r.push_back(s.voltage);
    if (layout == GaugeLayout::Donk) PutBig(r, s.locator, 2);
    return r;
}

std::vector<uint8_t> GaugeDump(const GaugeImage& image) {
    const size_t size = GaugeRecordBytes(image.layout);
    std::vector<uint8_t> dump = image.head;
    if (dump.empty()) dump.assign(size + image.headerExtra, 0);
    auto separatorsBefore = [&](size_t k) {
        for (const GaugeSeparator& s : image.separators) {
            if (s.beforeSample != k) continue;
            dump.insert(dump.end(), size, 0x11);
            // The block after it: a head the walk does not read; its bytes
            // are not 0x11, so it never reads as a separator itself.
            for (size_t b = 0; b < s.skippedBytes; ++b) dump.push_back(uint8_t(0x20 + b % 64));
        }
    };
    for (size_t k = 0; k < image.samples.size(); ++k) {
        separatorsBefore(k);
        const std::vector<uint8_t> r = GaugeRecord(image.layout, image.samples[k]);
        dump.insert(dump.end(), r.begin(), r.end());
    }
    separatorsBefore(image.samples.size());
    dump.insert(dump.end(), size, 0);  // the last record, never converted
    if (image.head.empty() && image.numberOffset < dump.size())
        dump[image.numberOffset] = image.number;
    return dump;
}

std::vector<uint8_t> LofHead(bool lofI2, uint8_t number, const std::array<uint8_t, 8>& periods,
                             const std::array<uint8_t, 24>& counts,
                             const std::array<uint8_t, 256>& calibration,
                             const std::array<uint8_t, 7>& bcdStart) {
    std::vector<uint8_t> head(lofI2 ? 352 : 344, 0);
    head[7] = number;
    for (int i = 0; i < 7; ++i) head[size_t(9 + i)] = periods[size_t(i)];
    head[17] = periods[7];
    const size_t countAt[] = {18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30,
                              31, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43, 44};
    for (size_t i = 0; i < 24; ++i) head[countAt[i]] = counts[i];
    head[47] = calibration[0];
    for (size_t k = 0; k < 36; ++k)
        for (size_t b = 0; b < 7; ++b) head[49 + 8 * k + b] = calibration[1 + 7 * k + b];
    for (size_t b = 0; b < 3; ++b) head[337 + b] = calibration[253 + b];
    if (lofI2) {
        // The model flag stays 0; the start time follows it.
        std::copy(bcdStart.begin(), bcdStart.end(), head.begin() + 345);
    }
    return head;
}

std::vector<uint8_t> TableRawKeys() {
    return {7};
}

std::vector<uint8_t> TablePoints(uint8_t kind,
                                 std::initializer_list<std::pair<uint16_t, int>> points) {
    std::vector<uint8_t> r = {kind, uint8_t(2 + 4 * points.size())};
    for (const auto& [code, value] : points) {
        PutLittle(r, code, 2);
        PutLittle(r, uint32_t(value), 2);
    }
    return r;
}

std::vector<uint8_t> TableCountedPoints(
    uint8_t kind, std::initializer_list<std::pair<uint16_t, int16_t>> points) {
    std::vector<uint8_t> r = {uint8_t(points.size() << 4 | (kind & 0x0F))};
    for (const auto& [code, value] : points) {
        PutLittle(r, code, 2);
        PutLittle(r, uint16_t(value), 2);
    }
    return r;
}

std::vector<uint8_t> TablePressure(int key, uint16_t start, uint8_t step,
                                   std::initializer_list<uint32_t> codes) {
    std::vector<uint8_t> r = {2, uint8_t(7 + 3 * codes.size())};
    PutLittle(r, uint32_t(key), 2);
    PutLittle(r, start, 2);
    r.push_back(step);
    for (uint32_t code : codes) PutLittle(r, code, 3);
    return r;
}

std::vector<uint8_t> TableCountedPressure(int key, uint16_t start, uint16_t step,
                                          std::initializer_list<uint32_t> codes) {
    std::vector<uint8_t> r = {uint8_t(codes.size() << 4 | 2)};
    PutLittle(r, uint32_t(key), 2);
    PutLittle(r, uint32_t((start & 0xFFF) << 4 | (step >> 8 & 0x0F)), 2);
    r.push_back(uint8_t(step));
    for (uint32_t code : codes) PutLittle(r, code, 3);
    return r;
}

std::array<uint8_t, 256> DeviceTable(std::initializer_list<std::vector<uint8_t>> records) {
    std::array<uint8_t, 256> table{};
    size_t at = 0;
    for (const std::vector<uint8_t>& r : records)
        for (uint8_t b : r)
            if (at < table.size()) table[at++] = b;
    return table;
}

}  // namespace devsim
