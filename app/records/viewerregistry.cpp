/*
 * Keeps a table of maker functions indexed by viewer family and calls the matching one on request.
 * Registration has to come before MakeRecordViewer, which returns null for an empty slot.
 */
#include "records/viewerregistry.h"

#include <array>

#include "base/globals.h"
#include "records/recordglobals.h"

namespace {

// One maker per family: the families are numbered from 0 to the last one.
constexpr size_t kFamilies = size_t(ViewerFamily::ConvertedCurves) + 1;

// The table is built on the first call, so a maker can be registered during static initialisation,
// whatever the order.
std::array<ViewerMaker, kFamilies>& Makers() {
    static std::array<ViewerMaker, kFamilies> makers;
    return makers;
}

}  // namespace

void RegisterViewerMaker(ViewerFamily family, ViewerMaker maker) {
    // at() throws for a value past the last family instead of writing outside the table.
    Makers().at(static_cast<size_t>(family)) = std::move(maker);
}

DeviceRecord RecordForNewViewer() {
    DeviceRecord r;
    r.RecordTitle = RecordInHand.RecordTitle;
    r.ModelName = DeviceModelName;
    return r;
}

RecordViewerWindow* MakeRecordViewer(ViewerFamily family, const DeviceRecord& record) {
    const ViewerMaker& maker = Makers().at(static_cast<size_t>(family));
    // Calling an empty std::function would throw, hence the test.
    return maker ? maker(record) : nullptr;
}

const char* ViewerFamilyName(ViewerFamily family) {
    switch (family) {
        case ViewerFamily::DeviceData:
            return "Данные";
        case ViewerFamily::Flowmeter:
            return "Данные расходомера";
        case ViewerFamily::NoiseMeter:
            return "Шумомер";
        case ViewerFamily::Defectoscope:
            return "Дефектоскоп ОРП";
        case ViewerFamily::DepthRecorder:
            return "Глубина";
        case ViewerFamily::ConvertedCurves:
            return "Кривые";
    }
    return "";
}
