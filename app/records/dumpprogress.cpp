/*
 * Turns byte counts into percent steps: the meter keeps the offset where the next percent begins
 * and calls back once it is passed; the channel's callback holds a reference, so the channel must
 * outlive it.
 */
#include "records/dumpprogress.h"

#include <cstdio>

#include "link/progresschannel.h"

DumpProgress ChannelDumpProgress(ProgressChannel& channel) {
    return [&channel](size_t done, size_t total) {
        channel.SetPosition(total ? int(done * 100 / total) : 0);
        char text[64];
        std::snprintf(text, sizeof text, "Обработано %zu байт", done);
        channel.SetText(text);
    };
}

DumpProgressMeter::DumpProgressMeter(const DumpProgress& progress, size_t total)
    : progress_(progress), total_(total) {}

void DumpProgressMeter::Report(size_t done) {
    progress_(done, total_);
    if (total_ == 0) {
        next_ = ~size_t(0);
        return;
    }
    // The first offset of the next percent.
    const size_t percent = done * 100 / total_ + 1;
    // Rounded up: of 250 bytes, percent 1 begins at byte 3, since 2 * 100 / 250 is still 0.
    next_ = (percent * total_ + 99) / 100;
}
