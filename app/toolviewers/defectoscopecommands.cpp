// The commands of the defectoscope viewer that hand the view on:
// "Сохранить", "Печать", "Добавить глубину", "Привязать к глубине" and
// "Экспорт".

#include "toolviewers/defectoscopesave.h"
#include "toolviewers/defectoscopewindow.h"

void TDATVIS_DEFORP::SAVEDATClick() {
    SaveDefectoscope(*this);
}

void TDATVIS_DEFORP::PRINTDATClick() {}

void TDATVIS_DEFORP::LOADDEPTHClick() {}

void TDATVIS_DEFORP::SETDEPTHClick() {}

void TDATVIS_DEFORP::EXPORTDATClick() {
    ExportDefectoscope(*this);
}
