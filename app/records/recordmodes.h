#pragma once
// What the record dialog does once a place is chosen, by DialogMode: one
// named entry per mode. A body gets the dialog and the path chosen; it may
// add its prefix and extension to the path, which the dialog then hands back
// in ResultPath, and returns false to keep the dialog open without a result.
//
// The file load and DAT export bodies change nothing: those modes behave as
// mode 0 (the place is chosen and handed back, nothing is read or written).
// The memory read lives in devicememoryread.cpp, the part save in
// recordparts.cpp, the text export, excerpt, LAS and depth load bodies in
// textexport.cpp, excerpt.cpp, lasexport.cpp and depthload.cpp.

#include <cstdint>
#include <string>

class TSAVEDATSETUP;

using RecordModeBody = bool (*)(TSAVEDATSETUP& dialog, std::string& path);

struct RecordMode {
    const char* name;
    // Null: the mode only chooses a place.
    RecordModeBody body;
    // Whether the mode reads rather than writes at the place, so placing an
    // existing record asks nothing.
    bool readsPlace;
    // The extension the mode (or, in mode 0, its caller) adds to the path of
    // the file it writes; empty when it writes none or names its own.
    const char* extension;
};

// The entry of a mode; modes without a body of their own get the entry of
// mode 0 ("choose a place").
const RecordMode& RecordModeOf(uint8_t mode);

// The part kinds: one recording of a split memory saved as its own record.
bool IsRecordPartKind(uint8_t mode);

// The bodies (the depth load's in depthload.h).
bool ReadDeviceMemory(TSAVEDATSETUP& dialog, std::string& path);  // mode 1
// Mode 1 of the infrared reader and of the depth recorders, which
// ReadDeviceMemory hands on.
bool ReadInfraredReader(TSAVEDATSETUP& dialog, std::string& path);
bool ReadDepthRecorder(TSAVEDATSETUP& dialog, std::string& path);
bool LoadRecordFile(TSAVEDATSETUP& dialog, std::string& path);     // mode 2
bool ExportRecordText(TSAVEDATSETUP& dialog, std::string& path);   // mode 3
bool SaveRecordExcerpt(TSAVEDATSETUP& dialog, std::string& path);  // mode 4
bool LoadRecordDepth(TSAVEDATSETUP& dialog, std::string& path);    // mode 7
bool ExportRecordLas(TSAVEDATSETUP& dialog, std::string& path);    // mode 8
bool ExportRecordDat(TSAVEDATSETUP& dialog, std::string& path);    // mode 19
bool SaveRecordPart(TSAVEDATSETUP& dialog, std::string& path);     // part kinds
