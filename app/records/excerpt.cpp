#include "records/excerpt.h"

#include <cmath>
#include <ctime>
#include <initializer_list>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/recordfile2.h"
#include "base/userio.h"
#include "records/recordglobals.h"
#include "records/recordmodes.h"
#include "records/savedatsetup.h"

namespace {

enum class Rows { None, Counted, HeaderRecord, Defectoscope, Lof2, Lof, Donk52 };

// The model's row, in the order the models are tested.
Rows RowOf(const std::string& m, uint64_t& head) {
    if (m == "ГК") return head = 4, Rows::Counted;
    if (ModelIsOneOf(m, {"ПЕЛ-32", "ПЕЛ-32М"})) return head = 10, Rows::Counted;
    if (m == "ТЕВО-42") return Rows::HeaderRecord;
    if (ModelIsOneOf(m, {"ФЕЛ-А", "ФЕЛ-ОРП", "ФЕЛ-НМ-АС", "FEL-A", "FEL-ORP", "FEL-NM-AS",
                         "ФЕЛ-ОРП1", "FEL-ORP1"}))
        return head = 24, Rows::Defectoscope;
    if (ModelIsOneOf(m, {"ШУМОМЕР", "РАСХОДОМЕР", "ДОНК", "ДОНК-5", "ДОНК-3"}))
        return Rows::HeaderRecord;
    if (m == "ДОНК-5.2") return Rows::Donk52;
    if (ModelIsOneOf(m, {"КЕБ3", "КЕБ3-150", "ЛОФ", "КЕБ", "КЕБ4", "ГОЗ"}))
        return Rows::HeaderRecord;
    if (m == "ЛОФ-И2") return head = 352, Rows::Lof2;
    if (m == "ЛОФ-И") return head = 344, Rows::Lof;
    return Rows::None;
}

uint8_t Bcd(int v) {
    return uint8_t((v / 10) * 16 + v % 10);
}

}  // namespace

ExcerptPlan PlanExcerpt(const ExcerptInput& in, uint64_t length) {
    ExcerptPlan p;
    const Rows rows = RowOf(in.model, p.head);
    if (rows == Rows::None) {
        p.error = "Для прибора " + in.model + " вырезка не предусмотрена";
        return p;
    }
    if (rows == Rows::Donk52) {
        p.head = in.donk52Head;
        p.info = ExcerptInfoText(Donk52Excerpt{in.donk52Counts[0], in.donk52Counts[1],
                                               in.donk52Counts[2], in.donk52Counts[3],
                                               double(in.donk52Minutes)});
        if (p.head > length || in.donk52First >= length || in.donk52First > in.donk52Last) {
            p.error = "Интервал вырезки лежит вне записи";
            return p;
        }
        uint64_t last = in.donk52Last;
        if (last >= length) {
            last = length - 1;
            p.notice = "Вырезка обрезана по концу записи";
        }
        p.dataFrom = in.donk52First;
        p.dataBytes = last - in.donk52First + 1;
        return p;
    }
    const uint64_t s = in.recordSize;
    if (s == 0 || !(in.rangeBegin >= 0) || !(in.rangeEnd >= in.rangeBegin)) {
        p.error = "Интервал вырезки пуст";
        return p;
    }
    const uint64_t b = uint64_t(in.rangeBegin), e = uint64_t(in.rangeEnd);
    p.info = ExcerptInfoText(uint32_t(b));
    if (rows == Rows::HeaderRecord) p.head = s;
    p.stampClock = rows == Rows::Lof2;
    const bool less = rows == Rows::Defectoscope || rows == Rows::Lof2;
    const uint64_t records = e - b + (less ? 0 : 1);
    p.dataFrom = (rows == Rows::HeaderRecord ? 0 : p.head) + b * s;
    if (records == 0) {
        p.error = "Интервал вырезки пуст";
        return p;
    }
    if (p.head > length || p.dataFrom + s > length) {
        p.error = "Интервал вырезки лежит за концом записи";
        return p;
    }
    const uint64_t held = (length - p.dataFrom) / s;
    if (held < records) {
        p.notice = "Вырезка обрезана по концу записи: " + std::to_string(held) + " записей из " +
                   std::to_string(records);
        p.dataBytes = held * s;
    } else {
        p.dataBytes = records * s;
    }
    return p;
}

void StampExcerptClock(std::vector<uint8_t>& dump, double startMinutes) {
    if (dump.size() < 352) return;
    const std::time_t c = std::time_t(std::trunc(startMinutes)) * 60;
    std::tm tm{};
    localtime_r(&c, &tm);
    const uint8_t stamp[7] = {Bcd(tm.tm_sec),
                              Bcd(tm.tm_min),
                              Bcd(tm.tm_hour),
                              0,
                              Bcd(tm.tm_mday),
                              Bcd(tm.tm_mon + 1),
                              Bcd(tm.tm_year + 1900 - 2000)};
    std::copy(std::begin(stamp), std::end(stamp), dump.begin() + 345);
}

std::vector<uint8_t> ExcerptDump(const ExcerptPlan& p, std::span<const uint8_t> dump) {
    std::vector<uint8_t> out(dump.begin(), dump.begin() + long(p.head));
    out.insert(out.end(), dump.begin() + long(p.dataFrom),
               dump.begin() + long(p.dataFrom + p.dataBytes));
    return out;
}

bool SaveRecordExcerpt(TSAVEDATSETUP& dialog, std::string& path) {
    ExcerptInput in;
    in.model = DeviceModelName;
    in.recordSize = DeviceRecordSize;
    in.rangeBegin = dialog.RangeBegin;
    in.rangeEnd = dialog.RangeEnd;
    in.startMinutes = dialog.ExcerptStartTime;
    in.donk52Head = dialog.Donk52HeadLength;
    in.donk52First = dialog.Donk52FirstByte;
    in.donk52Last = dialog.Donk52LastByte;
    in.donk52Counts = dialog.Donk52ExcerptValues.counts;
    in.donk52Minutes = dialog.Donk52ExcerptValues.value;
    const uint64_t length = std::min<uint64_t>(RecordDumpLength, RecordDump.size());
    const ExcerptPlan plan = PlanExcerpt(in, length);
    if (!plan.error.empty()) {
        ShowWarning(&dialog, plan.error);
        return false;
    }
    // The stamp goes into the caller's copy of the dump, never the viewer's.
    if (plan.stampClock) StampExcerptClock(RecordDump, in.startMinutes);
    Version2Head head = RecordHeadInHand();
    head.info = plan.info;
    const std::vector<uint8_t> dump =
        ExcerptDump(plan, std::span<const uint8_t>(RecordDump.data(), size_t(length)));
    const RecordWriteResult r = WriteVersion2Record(path, head, dump);
    if (!r.ok) {
        ShowError(&dialog, r.error);
        return false;
    }
    if (!plan.notice.empty()) ShowWarning(&dialog, plan.notice);
    path = "filenew&" + r.file.string();
    return true;
}
