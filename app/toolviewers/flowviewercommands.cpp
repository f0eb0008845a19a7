// The commands of the flowmeter and noise-meter viewers that hand the view
// on: saving, printing, loading depth and linking to it, exporting. Not
// connected to any work yet: each button does nothing.

#include "toolviewers/flowviewer.h"

void TDATADEVVISVUR::SAVEDATClick() {}

void TDATADEVVISVUR::PRINTDATClick() {}

void TDATADEVVISVUR::LOADDEPTHClick() {}

void TDATADEVVISVUR::SETDEPTHClick() {}

void TDATADEVVISVUR::EXPORTDATClick() {}
