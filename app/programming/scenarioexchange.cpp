#include "programming/scenarioexchange.h"

#include <vector>

#include "link/progresschannel.h"

ScenarioExchangeTimings& ScenarioTimings() {
    static ScenarioExchangeTimings timings;
    return timings;
}

DefectoscopeExchangeResult ReadScenarioProgram(ScenarioProgramImage& image,
                                               ProgressChannel* progress) {
    const ScenarioExchangeTimings& t = ScenarioTimings();
    DefectoscopePort port{uint8_t(PortUsbAdapter)};
    if (!port.Ready()) return DefectoscopeExchangeResult::NoPort;
    ScenarioProgramImage read{};
    if (!DefectoscopeSend(&kScenarioReadCommand, 1, t.readCommandMs) ||
        DefectoscopeReceive(read.data(), read.size(), t.readReplyMs, progress) != read.size())
        return DefectoscopeExchangeResult::Failed;
    image = read;
    return DefectoscopeExchangeResult::Done;
}

DefectoscopeExchangeResult WriteScenarioProgram(const ScenarioProgramImage& image,
                                                ProgressChannel* progress) {
    const ScenarioExchangeTimings& t = ScenarioTimings();
    DefectoscopePort port{uint8_t(PortUsbAdapter)};
    if (!port.Ready()) return DefectoscopeExchangeResult::NoPort;
    std::vector<uint8_t> request{kScenarioWriteCommand};
    request.insert(request.end(), image.begin(), image.end());
    if (progress) progress->SetPosition(10);
    if (!DefectoscopeSend(request.data(), request.size(), t.writeMs))
        return DefectoscopeExchangeResult::Failed;
    uint8_t answer = 0xFF;
    if (DefectoscopeReceive(&answer, 1, t.answerMs, progress) != 1 || answer != 0)
        return DefectoscopeExchangeResult::Failed;
    if (progress) progress->SetPosition(60);
    DefectoscopePause(t.pauseMs);
    ScenarioProgramImage back{};
    if (!DefectoscopeSend(&kScenarioReadCommand, 1, t.verifyCommandMs) ||
        DefectoscopeReceive(back.data(), back.size(), t.verifyReplyMs, progress) != back.size() ||
        back != image)
        return DefectoscopeExchangeResult::Failed;
    if (progress) progress->SetPosition(100);
    return DefectoscopeExchangeResult::Done;
}
