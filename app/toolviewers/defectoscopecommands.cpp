// The commands of the defectoscope viewer that hand the view on:
// "Сохранить", "Печать", "Добавить глубину", "Привязать к глубине" and
// "Экспорт".

#include "toolviewers/defectoscopedepth.h"
#include "toolviewers/defectoscopesave.h"
#include "toolviewers/defectoscopewindow.h"
#include "viewers/viewerprint.h"

void TDATVIS_DEFORP::SAVEDATClick() {
    SaveDefectoscope(*this);
}

void TDATVIS_DEFORP::PRINTDATClick() {
    PrintViewer(*this);
}

void TDATVIS_DEFORP::LOADDEPTHClick() {
    LoadDefectoscopeDepth(*this);
}

void TDATVIS_DEFORP::SETDEPTHClick() {
    BindDefectoscopeToDepth(*this);
}

void TDATVIS_DEFORP::EXPORTDATClick() {
    ExportDefectoscope(*this);
}
