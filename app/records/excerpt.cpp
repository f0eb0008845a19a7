#include "records/excerpt.h"

#include <cmath>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "base/instruments.h"
#include "base/recordfile2.h"
#include "records/defectoscoperecords.h"

namespace {

using Rows = ExcerptRows;

// How the model's record walk meets an excerpt: the bytes before its first
// record (kept as the excerpt's head, so the walk starts on the stretch's
// first record) and the bytes it must find after a record before it converts
// it (so the stretch's last record is converted and the one after is not).
struct Row {
    Rows rows = Rows::None;
    uint64_t head = 0;
    uint64_t trailing = 0;
    // How far a record of the converted dump lies before the same record in
    // the record's own dump (the bytes the loader cuts after the first 8).
    uint64_t cut = 0;
};

// The model's row from its excerpt column; s is the record size. ТЕВО-42,
// the flowmeter and the noise meter convert every whole record; the loader
// cuts ЛОФ-И's and ЛОФ-И2's head and their last 8 bytes.
Row RowOf(const std::string& m, uint64_t s) {
    const Instrument* model = FindInstrument(m);
    if (!model) return {};
    const ExcerptFacts& e = model->excerpt;
    return {e.rows, e.head + (e.headRecord ? s + model->headerExtra : 0),
            e.trailingRecord ? s + e.trailingExtra : 0, e.cut};
}

uint8_t Bcd(int v) {
    return uint8_t((v / 10) * 16 + v % 10);
}

// The data from p.dataFrom to the end of the stretch's last record (end) and
// up to `trailing` bytes after it; a stretch past the dump keeps the whole
// records it holds, and says so when they are fewer than the records the
// stretch covers (asked).
ExcerptPlan Fit(ExcerptPlan p, uint64_t end, uint64_t asked, uint64_t s, uint64_t trailing,
                uint64_t length) {
    if (p.head > length || p.dataFrom + s > length || end < p.dataFrom + s) {
        p.error = "Интервал вырезки лежит за концом записи";
        return p;
    }
    if (end > length) {
        const uint64_t held = (length - p.dataFrom) / s;
        if (held < asked)
            p.notice = "Вырезка обрезана по концу записи: " + std::to_string(held) +
                       " записей из " + std::to_string(asked);
        p.dataBytes = held * s;
        p.records = std::min(held, asked);
    } else {
        p.dataBytes = end - p.dataFrom + std::min(trailing, length - end);
        p.records = asked;
    }
    return p;
}

// The frames of a defectoscope's elements b..e: element k of the time curve
// is the sample of the (k - 1) / halves-th frame the walk converts (a frame of
// the two-probe models holds two). The excerpt holds the lead frames the walk
// skips before that frame, the frames through the one of element e, and the
// bytes of the frame after it that the walk needs in order to convert that
// one; "Вырезка=" counts the frames converted before, which move the clock.
ExcerptPlan PlanFrames(ExcerptPlan p, const ExcerptInput& in, uint64_t head, uint64_t b, uint64_t e,
                       uint64_t length) {
    const uint64_t s = in.recordSize;
    const Instrument* model = FindInstrument(in.model);
    const uint64_t halves =
        std::max<uint64_t>(model ? DefectoscopeShapeOf(model->defectoscope).halves : 1, 1);
    std::vector<uint32_t> plain;
    std::span<const uint32_t> frames = in.frameOffsets;
    if (frames.empty()) {
        // Without separators the frames follow one another.
        for (uint64_t at = head + kDefectoscopeLeadFrames * s; at + s < length; at += s)
            plain.push_back(uint32_t(at));
        frames = plain;
    }
    const uint64_t first = (b - 1) / halves, last = (e - 1) / halves;
    if (first >= frames.size()) {
        p.error = "Интервал вырезки лежит за концом записи";
        return p;
    }
    const uint64_t held = std::min<uint64_t>(last, frames.size() - 1);
    if (held < last)
        p.notice = "Вырезка обрезана по концу записи: " + std::to_string(held - first + 1) +
                   " кадров из " + std::to_string(last - first + 1);
    p.info = ExcerptInfoText(uint32_t(first));
    p.head = head;
    p.dataFrom = frames[first] - kDefectoscopeLeadFrames * s;
    const uint64_t end = uint64_t(frames[held]) + s;
    p.dataBytes = end - p.dataFrom + std::min<uint64_t>(s, length - end);
    p.records = held - first + 1;
    p.frames = true;
    return p;
}

}  // namespace

ExcerptPlan PlanExcerpt(const ExcerptInput& in, uint64_t length) {
    ExcerptPlan p;
    const Row row = RowOf(in.model, in.recordSize);
    if (row.rows == Rows::None) {
        p.error = "Для прибора " + in.model + " вырезка не предусмотрена";
        return p;
    }
    if (row.rows == Rows::Donk52) {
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
    if (s == 0 || !(in.rangeBegin >= 1) || !(in.rangeEnd >= in.rangeBegin)) {
        p.error = "Интервал вырезки пуст";
        return p;
    }
    const uint64_t b = uint64_t(in.rangeBegin), e = uint64_t(in.rangeEnd);
    if (row.rows == Rows::Defectoscope) return PlanFrames(p, in, row.head, b, e, length);
    // Element k of the time curve is the record at head + (k - 1) * s, or
    // where the conversion found it when separators lie between records;
    // the k - 1 records before it move the loader's interval accounting.
    const bool found = e - 1 < in.recordOffsets.size();
    auto at = [&](uint64_t k) {
        return found ? in.recordOffsets[k - 1] + row.cut : row.head + (k - 1) * s;
    };
    p.info = ExcerptInfoText(uint32_t(b - 1));
    p.head = row.head;
    p.dataFrom = at(b);
    const Instrument* model = FindInstrument(in.model);
    p.stampClock = model && model->excerpt.stampsClock;
    return Fit(p, at(e) + s, e - b + 1, s, row.trailing, length);
}

void StampExcerptClock(std::vector<uint8_t>& dump, double startMinutes) {
    if (dump.size() < 352) return;
    const std::time_t c = std::time_t(std::llround(startMinutes * 60));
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

ExcerptSave SaveRecordExcerpt(const DeviceRecord& record, ExcerptInput in,
                              const std::filesystem::path& path) {
    ExcerptSave save;
    in.model = record.ModelName;
    in.recordSize = record.RecordSize;
    const std::span<const uint8_t> dump = record.Dump();
    // A defectoscope's frames are found where the walk finds them, over
    // the separators of its restarts.
    std::vector<uint32_t> frames;
    if (const Instrument* model = FindInstrument(in.model);
        model && model->excerpt.rows == Rows::Defectoscope) {
        frames = DefectoscopeFrameOffsets(dump, model->defectoscope);
        in.frameOffsets = frames;
    }
    const ExcerptPlan plan = PlanExcerpt(in, dump.size());
    if (!plan.error.empty()) {
        save.refusal = plan.error;
        return save;
    }
    Version2Head head = Version2HeadOf(record);
    head.info = plan.info;
    std::vector<uint8_t> out;
    if (plan.stampClock) {
        // The stamp goes into a copy of the dump, never the record's own.
        std::vector<uint8_t> stamped(dump.begin(), dump.end());
        StampExcerptClock(stamped, in.startMinutes);
        out = ExcerptDump(plan, stamped);
    } else {
        out = ExcerptDump(plan, dump);
    }
    const RecordWriteResult r = WriteVersion2Record(path, head, out);
    if (!r.ok) {
        save.failure = r.error;
        return save;
    }
    save.notice = plan.notice;
    save.file = r.file.string();
    save.records = plan.records;
    save.frames = plan.frames;
    return save;
}
