#pragma once
// The texts of record names, as the record dialog and the read-out make them:
// the date stamp, the proposed record name, the checks on names typed for the
// record database, and the record file's extension.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Longest area, borehole or record name, in characters (the record copies
// keep them in 128-byte fields).
inline constexpr size_t kRecordNameMaxChars = 127;

// "%d%s%d %d_%d_%d": day, Russian month abbreviation ("Янв" ... "Дек"), year,
// hours, minutes, seconds; no leading zeros.
std::string FormatDateStamp(const std::tm& t);
// The same of the local time now.
std::string CurrentDateStamp();

// The date stamp of t in local time.
std::string ReadoutDateStamp(std::time_t t);

// "%s%s(%s)" of model, number text and date stamp, the first line feed made a
// space and every ':' made '_'.
std::string ProposedRecordName(std::string_view model, std::string_view numberText,
                               std::string_view dateStamp);

// "%s№%d(%s)": the record name proposed for a read-out of the instrument
// numbered deviceNumber at t.
std::string ProposedRecordName(const std::string& deviceModel, uint16_t deviceNumber,
                               std::time_t t);

// Why a name typed for the record database cannot name a folder or file
// inside its parent folder; empty when it can. An empty name is allowed (it
// leaves its level out of the path).
std::string RecordNameFault(std::string_view name);

// The record file extension, and a path with it added unless the file name
// (the part after the last '/') already contains it in any letter case:
// "x.dev.old" stays as it is, and a folder named "a.dev" does not count. Every
// writer of a record file and every question about overwriting one use this.
inline constexpr const char* kRecordExtension = ".dev";
std::string WithRecordExtension(std::string_view path);

// Whether text contains part, Latin letters compared in any case.
bool ContainsNoCase(std::string_view text, std::string_view part);
// Whether text contains part, every letter in its own case ("время" is not
// "Время": the two name different series).
inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
