// Moving a curve of the decay panel with the tool 'M', as on the plot: the
// curve under the pointer when the drag starts follows the pointer along
// the value axis. The panel's rows draw with their own widths, so the curve
// under the pointer is remembered but not widened.

#include <cstring>

#include "survey/plancommand.h"
#include "survey/realtime_survey_tool.h"

void TREALTIME_SURVEY_TOOL::DecayMoveCurve(Qt::MouseButtons buttons) {
    const bool dragging = (buttons & Qt::LeftButton) && ToolKey == 'M';
    if (!dragging || !DecayMovedSeries) {
        if (dragging && DecayHoverSeries) {
            DecayMovedSeries = DecayHoverSeries.get();
            DecayMoveLastPoint = DecayPressPoint;
        } else {
            HitQuery q;
            q.kind = 1;
            q.x = DecayPointerPoint.x;
            q.y = DecayPointerPoint.y;
            OBJ* under = nullptr;
            for (const PickEntry& e : PickPlanObject(DecayPlanName, true, q))
                if (std::strstr(e.object->TypeObj(), "DATAFLOAT")) {
                    under = e.object;
                    break;
                }
            DecayHoverSeries = under;
            return;
        }
    }
    PointQuad quad{DecayMoveLastPoint.x, DecayMoveLastPoint.y, DecayPointerPoint.x,
                   DecayPointerPoint.y};
    PlanCommand(PlotCommand::MoveCurve, DecayPlanName, &DecayPlanMode, DecayMovedSeries.get(),
                &quad);
    DecayMoveLastPoint = DecayPointerPoint;
}
