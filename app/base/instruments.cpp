#include "base/instruments.h"

#include <algorithm>

#include "link/comport.h"

std::vector<std::string_view> TypeBoxItems() {
    std::vector<std::string_view> items;
    for (const Instrument& i : Instruments())
        if (i.typeBox && i.formItem) items.push_back(i.name);
    const std::span<const Instrument> rows = Instruments();
    for (uint8_t order = 1;; ++order) {
        const auto appended = std::ranges::find(rows, order, &Instrument::appendedItem);
        if (appended == rows.end()) break;
        // A model the form lists already (ЛОФ3-С) is not listed twice.
        if (std::ranges::find(items, appended->name) == items.end())
            items.push_back(appended->name);
    }
    return items;
}

const char* LineFormatOf(InstrumentLink link) {
    return link == InstrumentLink::Modbus ? kLineFormat8E1 : kLineFormat8N1;
}

std::optional<uint32_t> FindSeparator(const SeparatorRule& rule, std::span<const uint8_t> dump,
                                      uint32_t length, uint32_t from) {
    if (rule.step == 0) return std::nullopt;
    const size_t n = std::min<size_t>(length, dump.size());
    auto is11 = [&](size_t at) { return at < n && dump[at] == 0x11; };
    for (size_t i = from; i < n; i += rule.step) {
        bool hit = false;
        if (rule.runLength) {
            hit = true;
            for (size_t k = 0; k < rule.runLength && hit; ++k) hit = is11(i + k);
        }
        if (!hit && rule.spacedCount) {
            hit = true;
            for (size_t k = 0; k < rule.spacedCount && hit; ++k) hit = is11(i + k * rule.spacing);
        }
        if (hit) return uint32_t(i);
    }
    return std::nullopt;
}
