#pragma once
// The poll thread of a gauge's live test (livepollsession.h) polling with
// PollGauge; a number requested is programmed at the next poll.

#include "livetest/gaugepoll.h"
#include "livetest/livepollsession.h"

using GaugePollEvent = LivePollEvent<GaugeReadings>;

class GaugePollSession : public LivePollSession<GaugeReadings> {
  public:
    explicit GaugePollSession(GaugePollProfile profile);
};
