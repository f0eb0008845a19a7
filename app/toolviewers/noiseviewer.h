#pragma once
// "Шумомер": the viewer of a converted noise-meter record, the flowmeter
// viewer with the four frequency bands in place of the spinner. Its key
// commands run when the key comes up, not when it goes down.

#include "toolviewers/flowviewer.h"

// The options the noise-meter viewer gives the shared viewer machinery.
CurveViewerOptions NoiseViewerOptions();

class TDATADEVVISNOISE : public TDATADEVVISVUR {
    Q_OBJECT
  public:
    explicit TDATADEVVISNOISE(QWidget* owner = nullptr,
                              const DeviceRecord& record = RecordForNewViewer());
    ~TDATADEVVISNOISE() override;
};

// The newest noise-meter viewer the conversion made; null once it is gone.
// Nothing in the program reads it; it names that window for whoever looks
// from outside, as the tests do.
extern TDATADEVVISNOISE* DATADEVVISNOISE;
