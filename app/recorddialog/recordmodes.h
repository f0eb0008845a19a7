#pragma once
// What the record dialog does once a place is chosen, by DialogMode: one
// named entry per mode. An entry gets the dialog and the path chosen, hands
// the mode's body its record and the options it collects from the dialog,
// and shows what the body reports; it may add its prefix and extension to
// the path, which the dialog then hands back in ResultPath, and returns
// false to keep the dialog open without a result.
//
// The entries are in dialogmodes.cpp. Their bodies stand in the records
// layer: the memory reads (memoryreads.h), the file load (recordload.h), the
// part save (recordparts.h), the text export, excerpt, LAS export, depth load
// and DAT export (textexport.h, excerpt.h, lasexport.h, depthload.h,
// datexport.h).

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
    // The file the mode (or, in mode 0, its caller) writes at the place, with
    // the extension it adds: what the question before replacing a file asks
    // about. Null when it writes none there or names its own.
    std::string (*writtenFile)(const std::string& path);
};

// The entry of a mode; modes without a body of their own get the entry of
// mode 0 ("choose a place").
const RecordMode& RecordModeOf(uint8_t mode);

// The part kinds: one recording of a split memory saved as its own record.
bool IsRecordPartKind(uint8_t mode);

// The entries.
bool ReadMemoryInDialog(TSAVEDATSETUP& dialog, std::string& path);   // mode 1
bool LoadFileInDialog(TSAVEDATSETUP& dialog, std::string& path);     // mode 2
bool ExportTextInDialog(TSAVEDATSETUP& dialog, std::string& path);   // mode 3
bool SaveExcerptInDialog(TSAVEDATSETUP& dialog, std::string& path);  // mode 4
bool LoadDepthInDialog(TSAVEDATSETUP& dialog, std::string& path);    // mode 7
bool ExportLasInDialog(TSAVEDATSETUP& dialog, std::string& path);    // mode 8
bool ExportDatInDialog(TSAVEDATSETUP& dialog, std::string& path);    // mode 19
bool SavePartInDialog(TSAVEDATSETUP& dialog, std::string& path);     // part kinds
