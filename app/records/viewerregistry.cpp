#include "records/viewerregistry.h"

#include <array>

namespace {

std::array<ViewerMaker, 5>& Makers() {
    static std::array<ViewerMaker, 5> makers;
    return makers;
}

}  // namespace

void RegisterViewerMaker(ViewerFamily family, ViewerMaker maker) {
    Makers()[static_cast<size_t>(family)] = std::move(maker);
}

RecordViewerWindow* MakeRecordViewer(ViewerFamily family) {
    const ViewerMaker& maker = Makers()[static_cast<size_t>(family)];
    return maker ? maker() : nullptr;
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
    }
    return "";
}
