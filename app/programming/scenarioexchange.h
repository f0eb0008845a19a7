#pragma once
// The scenario program on its way into and out of the ФЕЛ-НМ-АД: 't' and its
// 296 bytes; 'T' and the 296 bytes in one write, one answer byte (0 = taken),
// then 't' and a comparison. 8N1 with the USB adapter's handshake, the port
// opened only when closed and closed afterwards (defectoscopeport.h). No
// windows: each exchange runs on a worker under the progress window.

#include "base/scenarioprogram.h"
#include "programming/defectoscopeport.h"

class ProgressChannel;

inline constexpr uint8_t kScenarioReadCommand = 't';
inline constexpr uint8_t kScenarioWriteCommand = 'T';

// Total time-outs of each step, and the pause before the read-back.
struct ScenarioExchangeTimings {
    int readCommandMs = 1000;
    int readReplyMs = 2000;
    int writeMs = 10000;  // 'T' and the image, 297 bytes
    int answerMs = 10000;
    int pauseMs = 100;
    int verifyCommandMs = 5000;
    int verifyReplyMs = 5000;
};
// Settable for tests.
ScenarioExchangeTimings& ScenarioTimings();

// image changes only when all 296 bytes came.
DefectoscopeExchangeResult ReadScenarioProgram(ScenarioProgramImage& image,
                                               ProgressChannel* progress = nullptr);
// Done only when the instrument answered 0 and read back the same 296 bytes.
DefectoscopeExchangeResult WriteScenarioProgram(const ScenarioProgramImage& image,
                                                ProgressChannel* progress = nullptr);
