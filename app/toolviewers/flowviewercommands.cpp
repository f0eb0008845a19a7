// The commands of the flowmeter and noise-meter viewers that hand the view
// on: "Сохранить" and "Экспорт" (the rules in flowsave.h), "Печать", and
// "Добавить глубину" and "Привязать к глубине" (the rules in flowdepth.h).
// Each is the viewers' shared command, told this viewer's differences by
// the options the window was built with.

#include "toolviewers/flowviewer.h"
#include "viewers/depthlinking.h"
#include "viewers/viewerexport.h"
#include "viewers/viewerprint.h"

void TDATADEVVISVUR::SAVEDATClick() {
    SaveViewerCurves(*this);
}

void TDATADEVVISVUR::PRINTDATClick() {
    PrintViewer(*this);
}

void TDATADEVVISVUR::LOADDEPTHClick() {
    LoadViewerDepth(*this);
}

void TDATADEVVISVUR::SETDEPTHClick() {
    LinkViewerToDepth(*this);
}

void TDATADEVVISVUR::EXPORTDATClick() {
    ExportViewerCurves(*this);
}
