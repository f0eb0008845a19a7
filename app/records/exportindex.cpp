/*
 * Looks the axis up by curve name: depth wins if its own index type is depth, then time; with
 * neither, the result holds a null curve.
 */
#include "records/exportindex.h"

#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace {

DATAFLOAT* FloatCurve(const std::string& name) {
    return dynamic_cast<DATAFLOAT*>(FindNamed(name));
}

}  // namespace

ExportIndex PickExportIndex(const std::string& prefix) {
    DATAFLOAT* depth = FloatCurve("Глубина&" + prefix);
    if (depth && std::string(depth->TypeIndex()) == "глубина") return {depth, true};
    if (DATAFLOAT* time = FloatCurve("Время&" + prefix)) return {time, false};
    return {};
}
