#pragma once
// "Чтение из файла" in the record dialog: the chosen file is read whole into
// the record in hand and recognised by its name (".dat", ".bih", ".las") or
// its content ("Version2.0", "Version3.0", or an older record), and handed
// to its loader, which talks to the user, saves parts and shows what it
// converts through the window that runs it (host). Loading writes nothing
// but the parts the user saves.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "records/recordhost.h"

struct Instrument;

// A file larger than this holds no record or curves of these instruments.
inline constexpr uintmax_t kLoadFileMaxBytes = uintmax_t(1) << 30;

// What the loader does with a file, by its own name (never its folders) and,
// for the others, by its first bytes.
enum class LoadedFileKind { Dat, DepthText, Las, Version2, Version3, Older };
LoadedFileKind LoadedFileKindOf(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// The mode body: the file at path (or path with ".dev") loaded, path made
// "filestat&" + the file. False keeps the dialog open (the file does not
// open, or is too large); every other outcome has been told.
bool LoadRecordFile(RecordHost& host, std::string& path);

// What the user is told of a record file whose dump holds no measurement:
// nothing is converted and no window opens.
std::string EmptyRecordMessage(const std::string& file);

// The "Version2.0" record in hand (the whole file): its blocks into the
// record, then the parts or the whole conversion. A damaged file or a model
// the loader does not know is told to the user; false then.
bool LoadVersion2Record(RecordHost& host, const std::string& file);

// The recordings of the dump in hand one after another, each the record in
// hand while a nested dialog of the row's part kind saves it (cut from the
// row's cutting start); a part of minPartBytes or fewer is passed over. The
// record in hand is left as the last dialog left it, with its dump freed.
// Returns how many parts were passed over.
uint32_t SplitLoadedRecord(const Instrument& row, RecordHost& host, uint32_t minPartBytes = 0);

// The first separator of the row (its rule, and the file load's tail check)
// at or after from (from, from + step, ... below length) in the first length
// bytes of dump.
std::optional<uint32_t> FindLoadSeparator(const Instrument& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from);

// An infrared reader's memory image in hand (RecordDumpLength bytes): every
// tool recording in it handed to a nested dialog, whole or part by part. An
// image larger than a reader's memory is refused with a message.
void LoadReaderImage(RecordHost& host, const std::string& file);

// An older record file in hand (the whole file), recognised by the model
// text at its start: false when it is none of them (nothing is said).
bool LoadLegacyRecord(RecordHost& host, const std::string& file);
