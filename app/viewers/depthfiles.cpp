#include "viewers/depthfiles.h"

#include <cmath>
#include <filesystem>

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
    const RecordPlace place = ChooseRecordPlace(viewer.Widget(), "Dep(" + CurrentDateStamp() + ")");
    if (!place.chosen || place.path.empty()) return;
    const std::string p42 = place.path + "velt42", p34 = place.path + "velt34";
    const bool exists =
        (velt42 && std::filesystem::exists(p42)) || (velt34 && std::filesystem::exists(p34));
    if (exists &&
        !Io().askYesNo(viewer.Widget(), "Предупреждение", "Файл уже существует. Продолжить ?"))
        return;
    DATAFLOAT* depth = viewer.Curve("Глубина");
    if (!depth) return;
    std::string failed;
    if (velt42) {
        const Velt42File f = MakeVelt42(*depth);
        if (!grafon::SaveWholeFile(p42, f.bytes)) failed += " " + p42;
        if (f.startsBeforeData)
            ShowWarning(viewer.Widget(), "Файл " + p42 +
                                             " начинается раньше данных глубины: до первой точки "
                                             "записана её глубина");
    }
    if (velt34) {
        const Velt34File f = MakeVelt34(*depth);
        if (!grafon::SaveWholeFile(p34, f.bytes)) failed += " " + p34;
        if (f.wraps)
            ShowWarning(viewer.Widget(),
                        "В файле " + p34 +
                            " глубины больше 327.67 м записаны по модулю 65536, как "
                            "требует формат");
    }
    if (!failed.empty()) ShowError(viewer.Widget(), "Не удалось записать" + failed);
}
