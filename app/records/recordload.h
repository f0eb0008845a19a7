#pragma once
// "Чтение из файла" in the record dialog: the chosen file is read whole and
// recognised by its name (".dat", ".bih", ".las") or its content
// ("Version2.0", "Version3.0", or an older record), and handed to its loader.
// Loading writes nothing anywhere.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

class TSAVEDATSETUP;
struct Instrument;

// A file larger than this holds no record or curves of these instruments.
inline constexpr uintmax_t kLoadFileMaxBytes = uintmax_t(1) << 30;

// What the loader does with a file, by its own name (never its folders) and,
// for the others, by its first bytes.
enum class LoadedFileKind { Dat, DepthText, Las, Version2, Version3, Older };
LoadedFileKind LoadedFileKindOf(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// The "Version2.0" record in RecordDump (the whole file): its blocks into the
// record globals, then the parts or the whole conversion. A damaged file or
// a model the loader does not know is told to the user; false then.
bool LoadVersion2Record(TSAVEDATSETUP& dialog, const std::string& file);

// The recordings of the dump in hand one after another, each through a
// nested dialog of the row's part kind (cut from the row's cutting start);
// a part of minPartBytes or fewer is passed over. beforePart runs before
// each dialog, the part in hand. Returns how many parts were passed over.
uint32_t SplitLoadedRecord(const Instrument& row, TSAVEDATSETUP& dialog, uint32_t minPartBytes = 0,
                           const std::function<void()>& beforePart = {});

// The first separator of the row (its rule, and the file load's tail check)
// at or after from (from, from + step, ... below length) in the first length
// bytes of dump.
std::optional<uint32_t> FindLoadSeparator(const Instrument& row, std::span<const uint8_t> dump,
                                          uint32_t length, uint32_t from);

// An infrared reader's memory image in RecordDump (RecordDumpLength bytes):
// every tool recording in it handed to a nested dialog, whole or part by
// part. An image larger than a reader's memory is refused with a message.
void LoadReaderImage(TSAVEDATSETUP& dialog, const std::string& file);

// An older record file in RecordDump (the whole file), recognised by the
// model text at its start: false when it is none of them (nothing is said).
bool LoadLegacyRecord(TSAVEDATSETUP& dialog, const std::string& file);
