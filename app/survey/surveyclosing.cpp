#include "survey/surveyclosing.h"

#include <string>

#include "base/userio.h"
#include "survey/surveywindowparts.h"

bool AgreeToCloseSurvey(SurveyWindowParts& w) {
    if (w.UnsavedSamples() == 0) return true;
    const std::string question = "Данные опроса не сохранены (несохранённых измерений: " +
                                 std::to_string(w.UnsavedSamples()) +
                                 "). Закрыть окно без сохранения ?";
    if (!Io().askYesNo(w.Widget(), "Предупреждение", question, YesNoDefault::No)) return false;
    // What came while the question was open goes with the rest.
    w.MarkSavedThrough(w.SamplesTaken());
    return true;
}
