#include "programming/setupfelaexchange.h"

#include "link/progresschannel.h"

FelaExchangeTimings& FelaTimings() {
    static FelaExchangeTimings timings;
    return timings;
}

DefectoscopeExchangeResult ReadFelaSetup(FelaSetupBlock& block, ProgressChannel* progress) {
    const FelaExchangeTimings& t = FelaTimings();
    DefectoscopePort port{kFelaReadHandshake};
    if (!port.Ready()) return DefectoscopeExchangeResult::NoPort;
    FelaSetupBlock read{};
    if (!DefectoscopeSend(&kFelaReadCommand, 1, t.readCommandMs) ||
        DefectoscopeReceive(read.data(), read.size(), t.readReplyMs, progress) != read.size())
        return DefectoscopeExchangeResult::Failed;
    block = read;
    return DefectoscopeExchangeResult::Done;
}

DefectoscopeExchangeResult WriteFelaSetup(const FelaSetupBlock& block, ProgressChannel* progress) {
    const FelaExchangeTimings& t = FelaTimings();
    DefectoscopePort port{uint8_t(PortUsbAdapter)};
    if (!port.Ready()) return DefectoscopeExchangeResult::NoPort;
    if (!DefectoscopeSend(&kFelaWriteCommand, 1, t.writeCommandMs))
        return DefectoscopeExchangeResult::Failed;
    for (size_t i = 0; i < block.size(); ++i) {
        if (progress && progress->BreakRequested()) return DefectoscopeExchangeResult::Failed;
        if (progress) progress->SetPosition(int(i * 100 / block.size()));
        if (!DefectoscopeSend(&block[i], 1, t.byteWriteMs))
            return DefectoscopeExchangeResult::Failed;
        DefectoscopePause(t.bytePauseMs);
    }
    uint8_t ack = 0;
    DefectoscopeReceive(&ack, 1, t.ackMs, progress);  // its value tells nothing
    FelaSetupBlock back{};
    if (!DefectoscopeSend(&kFelaReadCommand, 1, t.verifyCommandMs) ||
        DefectoscopeReceive(back.data(), back.size(), t.verifyReplyMs, progress) != back.size() ||
        back != block)
        return DefectoscopeExchangeResult::Failed;
    return DefectoscopeExchangeResult::Done;
}
