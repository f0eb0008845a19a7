#include "livetest/gaugepollsession.h"

GaugePollSession::GaugePollSession(GaugePollProfile profile)
    : LivePollSession<GaugeReadings>(
          [profile](std::optional<uint8_t> number, std::stop_token stop) {
              return PollGauge(profile, number, stop);
          }) {}
