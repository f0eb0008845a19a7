#pragma once
// "Чтение из прибора" of the instruments the record dialog reads itself: the
// single-byte protocol's memories, the infrared reader and the depth
// recorders. Each reads the instrument named by DeviceModelName into the
// record in hand behind the progress window, writes the record file at the
// place chosen (path, to which the result prefix "filenew&" is added), asks
// about several recordings and saves them part by part, or converts the
// whole record, through the window that runs it (host). The record in hand
// keeps the blocks read, its dump is freed at the end.

#include <functional>
#include <string>

#include "base/instruments.h"
#include "records/recordhost.h"

// True: the dialog closes (always, as every outcome has been told).
bool ReadDeviceMemory(RecordHost& host, std::string& path);
// The infrared reader and the depth recorders, which ReadDeviceMemory hands
// on.
bool ReadInfraredReader(RecordHost& host, std::string& path);
bool ReadDepthRecorder(RecordHost& host, std::string& path);

// The recordings of the record in hand (RecordDumpLength bytes) one after
// another, cut at the row's separators, each the record in hand while its
// nested dialog saves it; beforePart, when given, runs with the part in hand
// before its dialog. The record in hand is left as the last dialog left
// it, with its dump freed.
void SplitIntoParts(const Instrument& row, RecordHost& host,
                    const std::function<void()>& beforePart = {});
