// The commands of the defectoscope viewer that are its own: "Сохранить",
// "Привязать к глубине" and "Экспорт".

#include "toolviewers/defectoscopedepth.h"
#include "toolviewers/defectoscopesave.h"
#include "toolviewers/defectoscopewindow.h"

void TDATVIS_DEFORP::SAVEDATClick() {
    SaveDefectoscope(*this);
}

void TDATVIS_DEFORP::SETDEPTHClick() {
    BindDefectoscopeToDepth(*this);
}

void TDATVIS_DEFORP::EXPORTDATClick() {
    ExportDefectoscope(*this);
}
