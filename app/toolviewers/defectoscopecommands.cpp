// The commands of the defectoscope viewer that hand the view on:
// "Сохранить", "Печать", "Добавить глубину", "Привязать к глубине" and
// "Экспорт". Their clicks do nothing.

#include "toolviewers/defectoscopewindow.h"

void TDATVIS_DEFORP::SAVEDATClick() {}

void TDATVIS_DEFORP::PRINTDATClick() {}

void TDATVIS_DEFORP::LOADDEPTHClick() {}

void TDATVIS_DEFORP::SETDEPTHClick() {}

void TDATVIS_DEFORP::EXPORTDATClick() {}
