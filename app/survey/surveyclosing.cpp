#include "survey/surveyclosing.h"

#include <string>

#include "base/userio.h"
#include "survey/surveysession.h"
#include "survey/surveywindowparts.h"

bool AgreeToCloseSurvey(SurveyWindowParts& w) {
    SurveyPollSession* session = w.PollSession();
    // Samples the thread handed over are the survey's too, though the
    // window's thread has not taken them yet: they go in now, or, held by a
    // save, are counted.
    if (session) session->TakeQueued();
    const uint64_t unsaved = w.UnsavedSamples() + (session ? session->SamplesWaiting() : 0);
    if (unsaved == 0) return true;
    std::string count = "несохранённых измерений: " + std::to_string(unsaved);
    const std::vector<std::string>& missing = w.CurvesInNoFile();
    if (!missing.empty()) {
        count += "; ни в одном файле нет кривых: ";
        for (size_t i = 0; i < missing.size(); ++i) count += (i ? ", " : "") + missing[i];
    }
    const std::string question =
        "Данные опроса не сохранены (" + count + "). Закрыть окно без сохранения ?";
    if (!Io().askYesNo(w.Widget(), "Предупреждение", question, YesNoDefault::No)) return false;
    // What came while the question was open goes with the rest.
    w.MarkSavedThrough(w.SamplesTaken());
    return true;
}
