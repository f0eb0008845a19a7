// The start clock of the dated instruments: packed BCD read as local time,
// with the bits that do not belong to hours and months left out and daylight
// saving decided by the zone's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "base/bcdclock.h"

namespace {

// Sets TZ for the object's lifetime.
class Zone {
  public:
    explicit Zone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> old_;
};

long double UtcMinutes(std::chrono::sys_seconds t) {
    return static_cast<long double>(t.time_since_epoch().count()) * (1.0L / 60.0L);
}

TEST(BcdClock, LocalTimeOfTheSevenBytes) {
    using namespace std::chrono;
    struct Case {
        const char* what;
        const char* zone;
        std::array<uint8_t, 7> bytes;
        sys_seconds utc;
    };
    const Case cases[] = {
        {"12:15:30 on 5 March 2021, three hours east",
         "MSK-3",
         {0x30, 0x15, 0x12, 0x00, 0x05, 0x03, 0x21},
         sys_days{2021y / 3 / 5} + 9h + 15min + 30s},
        {"high bits of hours and months ignored",
         "MSK-3",
         {0x30, 0x15, 0xD2, 0x77, 0x05, 0xE3, 0x21},
         sys_days{2021y / 3 / 5} + 9h + 15min + 30s},
        {"summer time by the zone's rules",
         "CET-1CEST,M3.5.0,M10.5.0/3",
         {0x00, 0x00, 0x12, 0x00, 0x15, 0x07, 0x21},
         sys_days{2021y / 7 / 15} + 10h},
        {"winter in the same zone",
         "CET-1CEST,M3.5.0,M10.5.0/3",
         {0x59, 0x59, 0x23, 0x00, 0x31, 0x12, 0x99},
         sys_days{2099y / 12 / 31} + 22h + 59min + 59s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zone zone(c.zone);
        EXPECT_EQ(BcdStartMinutes(c.bytes), UtcMinutes(c.utc));
    }
}

}  // namespace
