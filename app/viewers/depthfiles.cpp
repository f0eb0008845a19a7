#include "viewers/depthfiles.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/recordnames.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/filereplace.h"
#include "recorddialog/recorddialogs.h"
#include "records/recordglobals.h"
#include "viewers/curveview.h"

namespace {

int32_t Centimetres(float metres) {
    const double cm = std::trunc(double(metres) * 100);
    if (!(cm >= INT32_MIN)) return INT32_MIN;
    if (!(cm <= INT32_MAX)) return INT32_MAX;
    return int32_t(cm);
}

void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

constexpr const char* kNoFormatText =
    "Не выбран формат файлов глубины: отметьте «Velt4_2» или «Velt3_4» и нажмите «Экспорт»";

// The files written, one a line, as the other exports name theirs.
std::string DepthFilesWrittenText(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    std::string text = files.size() == 1 ? "Записан файл:" : "Записаны файлы:";
    for (const std::string& file : files) text += "\n" + file;
    return text;
}

}  // namespace

Velt42File MakeVelt42(DATAFLOAT& depth) {
    Velt42File f;
    f.bytes = std::string("\xFE\xFE\xFE\xFE\x01\x00\x00\x00", 8);
    const unsigned long n = depth.NumbElements();
    if (n < 2) return f;
    const float last = *depth.MaxIndex();
    const float first = depth.GetIndex(1UL, 1);
    float held = DATAFLOAT::ReadValue(depth.GetData(1UL, 1));
    f.bytes.reserve(8 + 4 * size_t(std::max(0.0, double(last) * 60)));
    // Second k is compared with the last time as the curve holds it: in
    // float minutes.
    for (uint64_t k = 0;; ++k) {
        const float t = float(double(k) / 60);
        if (!(t < last)) break;
        if (t < first) {
            f.startsBeforeData = true;
        } else {
            const float v = depth.Value(t, 1);
            if (!depth.IsNullFloat(v)) held = v;
        }
        PutLe(f.bytes, uint32_t(Centimetres(held)), 4);
    }
    return f;
}

Velt34File MakeVelt34(DATAFLOAT& depth) {
    Velt34File f;
    const unsigned long n = depth.NumbElements();
    f.bytes.reserve(2 * n);
    for (unsigned long i = 1; i < n; ++i) {
        const int32_t cm = Centimetres(DATAFLOAT::ReadValue(depth.GetData(i, 1)));
        if (cm > INT16_MAX || cm < INT16_MIN) f.wraps = true;
        PutLe(f.bytes, uint32_t(cm), 2);
    }
    return f;
}

void ExportDepthFiles(CurveView& viewer, bool velt42, bool velt34) {
    // Without a format there is nothing to write: no place is asked for, so
    // no folder is made for it.
    if (!velt42 && !velt34) {
        ShowWarning(viewer.Widget(), kNoFormatText);
        return;
    }
    const RecordPlace place = ChooseRecordPlace(viewer.Widget(), "Dep(" + CurrentDateStamp() + ")");
    if (!place.chosen || place.path.empty()) return;
    const std::string p42 = place.path + "velt42", p34 = place.path + "velt34";
    const bool exists =
        (velt42 && std::filesystem::exists(p42)) || (velt34 && std::filesystem::exists(p34));
    if (exists && !Io().askYesNo(viewer.Widget(), "Предупреждение",
                                 "Файл уже существует. Продолжить ?", YesNoDefault::No))
        return;
    DATAFLOAT* depth = viewer.Curve("Глубина");
    if (!depth) return;
    std::vector<std::string> written, failed, notes;
    auto save = [&](const std::string& file, const std::string& bytes) {
        (grafon::SaveWholeFile(file, bytes) ? written : failed).push_back(file);
    };
    if (velt42) {
        const Velt42File f = MakeVelt42(*depth);
        save(p42, f.bytes);
        if (f.startsBeforeData)
            notes.push_back("Файл " + p42 +
                            " начинается раньше данных глубины: до первой точки записана её "
                            "глубина");
    }
    if (velt34) {
        const Velt34File f = MakeVelt34(*depth);
        save(p34, f.bytes);
        if (f.wraps)
            notes.push_back("В файле " + p34 +
                            " глубины больше 327.67 м записаны по модулю 65536, как требует "
                            "формат");
    }
    std::string text = DepthFilesWrittenText(written);
    for (const std::string& note : notes) text += (text.empty() ? "" : "\n") + note;
    if (!failed.empty()) {
        std::string failure = "Не удалось записать";
        for (const std::string& file : failed) failure += " " + file;
        ShowError(viewer.Widget(), failure + (text.empty() ? "" : "\n" + text));
    } else if (!notes.empty()) {
        ShowWarning(viewer.Widget(), text);
    } else {
        Io().message(viewer.Widget(), "Экспорт", text, MessageKind::Information);
    }
}
