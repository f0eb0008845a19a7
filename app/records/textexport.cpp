/*
 * Formats a view's curves as text rows and passes them to a sink, which WriteTextExport binds to a
 * file descriptor. The model picks the layout, and WriteTextRows hands it to one of two row
 * builders: one steps by element number through curves found by name, the other by seconds along
 * the pressure curve. Both check their input before the first row, gather text in Out and flush
 * the remainder at the end, so an input error means nothing has reached the sink.
 */
#include "records/textexport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/instruments.h"
#include "base/recordnames.h"
#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "grafon/obj.h"
#include "records/exportindex.h"

namespace fs = std::filesystem;

namespace {

// The oldest float series of the tree whose name holds pattern, other than
// skip.
DATA* FindCurve(const std::string& pattern, const DATA* skip = nullptr) {
    OBJ* root = GetHeadObj();
    if (!root) return nullptr;
    for (long i = 0;; ++i) {
        OBJ* o = root->SearchObj(i);
        if (!o) return nullptr;
        // The cast below relies on this test of the type name.
        if (o != skip && Contains(o->TypeObj(), "DATAFLOAT") && Contains(o->NameStr(), pattern))
            return static_cast<DATA*>(o);
    }
}

// Copies the bytes instead of dereferencing, so the address needs no alignment. A missing element
// reads as 0.
float First(DATA* s, unsigned long i) {
    float v = 0;
    if (const void* p = s->GetData(i, 1)) std::memcpy(&v, p, 4);
    return v;
}

// The channels of element i of a series (none when it is missing).
std::vector<float> Channels(DATA* s, unsigned long i, size_t wanted) {
    std::vector<float> v(wanted, 0.0f);
    if (!s) return v;
    // An element counts as 4 bytes followed by floats: 112 bytes give (112 - 4) / 4 = 27 channels.
    // Channels wanted beyond those stay 0, and surplus ones are not copied.
    const size_t have = s->SizeOfElement() > 4 ? (s->SizeOfElement() - 4) / 4 : 0;
    if (const void* p = s->GetData(i, 1)) std::memcpy(v.data(), p, 4 * std::min(have, wanted));
    return v;
}

// Gathers text and hands it to the sink in large pieces. The sink is held by reference and must
// outlive this object.
struct Out {
    const TextSink& sink;
    std::string piece;
    bool ok = true;
    void Add(const char* format, double a) {
        // The widest float printed with " %.0f" takes a space, a sign and 39 digits, so it fits.
        // The append below trusts n, so a longer format needs a larger cell.
        char cell[64];
        const int n = std::snprintf(cell, sizeof cell, format, a);
        piece.append(cell, size_t(n));
    }
    // Called after a whole row, so a piece of 1 MiB or more always ends at a row boundary.
    void Row() {
        if (piece.size() >= (1 << 20)) Flush();
    }
    // Once the sink has refused a piece, ok stays false: later text is dropped without calling the
    // sink again, and the row loops stop on it.
    void Flush() {
        if (ok && !piece.empty()) ok = sink(piece);
        piece.clear();
    }
};

TextExportResult DefectoscopeRows(const TextExportInput& in, bool orp, const TextSink& sink,
                                  const std::function<void(int)>& progress) {
    TextExportResult r;
    const std::string& x = in.prefix;
    const ExportIndex index = PickExportIndex(x);
    DATA* tp = FindCurve("TP&" + x);
    if (!tp) tp = FindCurve("TPАЦП&" + x);
    // "P&" is also the tail of "TP&", so without skipping tp the search could return that same
    // curve as the pressure.
    DATA* p = FindCurve("P&" + x, tp);
    if (!p) p = FindCurve("PАЦП&" + x, tp);
    DATA* t = FindCurve("T&" + x);
    if (!t) t = FindCurve("TАЦП&" + x);
    // These two are not required below: a missing one prints as zeros, and the row keeps its
    // number of columns.
    DATA* big = FindCurve("БД&" + x);
    DATA* small = FindCurve("МД&" + x);
    if (!index.curve || !tp || !p || !t) {
        r.error = "Нет кривых давления и температуры для экспорта";
        return r;
    }
    if (in.firstElement >= in.stopElement) {
        r.error = "Пустой интервал экспорта";
        return r;
    }
    const size_t nBig = orp ? 27 : 100, nSmall = orp ? 27 : 50;
    Out out{sink, {}};
    // Cannot be 0 after the interval check, and progress divides by it. With 200 rows, row 50
    // reports 25 and the last one 99.
    const double span = double(in.stopElement - in.firstElement);
    for (uint32_t i = in.firstElement; i < in.stopElement && out.ok; ++i) {
        char head[160];
        const unsigned row = i - in.firstElement;
        const double ix = First(index.curve, i);
        const int n =
            orp ? std::snprintf(head, sizeof head, "%u %.2f %.3f %.1f %.1f", row, ix,
                                double(First(p, i)), double(First(t, i)), double(First(tp, i)))
                : std::snprintf(head, sizeof head, "%u %.2f %.1f %.1f", row, ix,
                                double(First(t, i)), double(First(tp, i)));
        out.piece.append(head, size_t(n));
        // A copy of the row: the rewrite of the last channel stays here.
        std::vector<float> b = Channels(big, i, nBig);
        if (orp) b[26] = b[25];
        for (float v : b) out.Add(" %.0f", double(v));
        for (float v : Channels(small, i, nSmall)) out.Add(" %.0f", double(v));
        out.piece += "\r\n";
        out.Row();
        ++r.rows;
        if (progress) progress(int(double(row) / (span * 0.01)));
    }
    out.Flush();
    if (!out.ok) r.error = "Не удалось записать файл";
    return r;
}

TextExportResult GaugeRows(const TextExportInput& in, bool clock, const TextSink& sink,
                           const std::function<void(int)>& progress) {
    TextExportResult r;
    if (!in.pressure) {
        r.error = "Нет кривой давления для экспорта";
        return r;
    }
    char* end = nullptr;
    const std::string text = in.stepText;
    const unsigned long s = std::strtoul(text.c_str(), &end, 10);
    // end still at the start means no digits were read. Text after the number is ignored, so "10
    // s" gives 10. A step of 0 is refused because the loop below would never advance.
    if (end == text.c_str() || s == 0) {
        r.error = "Шаг экспорта должен быть целым числом секунд больше нуля";
        return r;
    }
    // Written as a negation so that a NaN bound is refused too.
    if (!(in.rangeEnd > in.rangeBegin)) {
        r.error = "Пустой интервал экспорта";
        return r;
    }
    const double low = *in.pressure->MinIndex(), high = *in.pressure->MaxIndex();
    // The range is in seconds and the curve's index in minutes. Overlap is enough: 600 to 1200 s
    // is 10 to 20 min, which passes for a curve that starts at 15.
    if (in.pressure->NumbElements() < 2 || in.rangeBegin / 60.0 > high ||
        in.rangeEnd / 60.0 < low) {
        r.error = "Интервал экспорта лежит вне данных кривой давления";
        return r;
    }
    Out out{sink, {}};
    const double start = double(in.pressure->GetStartIndex());
    // n counts seconds from the range start. The time is worked out afresh from n for each row, so
    // rounding errors do not add up.
    for (unsigned long n = 0; out.ok; n += s) {
        const double t = (in.rangeBegin + double(n)) / 60.0;
        // The end is left out: a range of 0 to 60 s with step 20 gives rows 0, 20 and 40.
        if (!(in.rangeEnd / 60.0 > t)) break;
        const double pv = in.pressure->Value(float(t), 1);
        char line[160];
        int k;
        if (clock) {
            // start and t are both minutes, so their sum times 60 is C time in seconds, with the
            // fraction cut off.
            const std::time_t c = std::time_t(std::trunc((start + t) * 60.0));
            std::tm tm{};
            localtime_r(&c, &tm);
            // std::tm counts months from 0 and years from 1900, hence the two additions.
            k = std::snprintf(
                line, sizeof line, "%02d:%02d:%02d %02d/%02d/%4d    %-10d %-10.3f\r\n", tm.tm_hour,
                tm.tm_min, tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, int(n), pv);
        } else {
            k = std::snprintf(line, sizeof line, "%-10d %-10.3f\r\n", int(n), pv);
        }
        out.piece.append(line, size_t(k));
        out.Row();
        ++r.rows;
        if (progress)
            progress(int((t * 60.0 - in.rangeBegin) * 100.0 / (in.rangeEnd - in.rangeBegin)));
    }
    out.Flush();
    if (!out.ok) r.error = "Не удалось записать файл";
    return r;
}

}  // namespace

// An unknown model and a known one without a text layout both give None, which WriteTextRows turns
// into an error.
TextLayout TextLayoutOf(const std::string& m) {
    const Instrument* row = FindInstrument(m);
    return row ? row->textLayout : TextLayout::None;
}

TextExportResult WriteTextRows(const TextExportInput& in, const TextSink& sink,
                               const std::function<void(int)>& progress) {
    switch (TextLayoutOf(in.model)) {
        case TextLayout::FelOrp:
            return DefectoscopeRows(in, true, sink, progress);
        case TextLayout::FelA:
            return DefectoscopeRows(in, false, sink, progress);
        case TextLayout::Gauge:
            return GaugeRows(in, false, sink, progress);
        case TextLayout::GaugeClock:
            return GaugeRows(in, true, sink, progress);
        case TextLayout::None:
            break;
    }
    return {"Для прибора " + in.model + " нет формата текстового экспорта", 0};
}

// The search covers the whole path and just these two spellings: "a.txt.old" stays as it is, while
// "a.Txt" becomes "a.Txt.txt".
std::string TextExportFileName(const std::string& path) {
    return path.find(".txt") == std::string::npos && path.find(".TXT") == std::string::npos
               ? path + ".txt"
               : path;
}

TextExportResult WriteTextExport(const TextExportInput& in, const fs::path& file,
                                 const std::function<void(int)>& progress) {
    // Declared outside the callback, which fills it, so that the row count and the message are
    // still at hand after the save.
    TextExportResult r;
    bool refused = false;
    const bool written = grafon::SaveWholeFile(file, [&](int fd, const fs::path&) {
        r = WriteTextRows(
            in, [fd](std::string_view bytes) { return grafon::WriteAll(fd, bytes); }, progress);
        refused = !r.error.empty();
        // An export that produced no rows is turned down just like one with an error.
        return !refused && r.rows > 0;
    });
    // The general message is used only when the row step left none, so a more exact one is never
    // overwritten.
    if (!written && r.error.empty()) r.error = "Не удалось записать файл " + file.string();
    return r;
}
