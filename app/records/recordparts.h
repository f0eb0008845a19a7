#pragma once
// One recording of a split memory (or record file) saved as a record of its
// own: the nested record dialog that asks where, and what the dialog then
// writes and converts by part kind.

#include <cstdint>
#include <optional>

class QWidget;

// The part kinds (DialogMode values) of the record dialog.
inline constexpr uint8_t kPartLofI = 5;
inline constexpr uint8_t kPartLofI2 = 6;
inline constexpr uint8_t kPartKeb3 = 9;
inline constexpr uint8_t kPartFlowmeter = 11;
inline constexpr uint8_t kPartKeb = 12;
inline constexpr uint8_t kPartLof = 13;
inline constexpr uint8_t kPartNoiseMeter = 14;
inline constexpr uint8_t kPartTevo42 = 15;
inline constexpr uint8_t kPartKeb4 = 16;
inline constexpr uint8_t kPartDonk = 17;
inline constexpr uint8_t kPartFelSetup = 18;
inline constexpr uint8_t kPartFelOrp1 = 20;
inline constexpr uint8_t kPartFelOrpBare = 21;
inline constexpr uint8_t kPartGk = 22;
inline constexpr uint8_t kPartPel32 = 23;
inline constexpr uint8_t kPartGoz = 24;
inline constexpr uint8_t kPartDonk52 = 25;
inline constexpr uint8_t kPartFelNmAd = 26;

// Told when a part of kind 5 or 6 belongs to another model: nothing is saved.
inline constexpr const char* kPartOfOtherModelText =
    "Часть записи для прибора %s не сохраняется как запись прибора %s";

// The nested dialog of one part: the first RecordDumpLength bytes of
// RecordDump. Sets DialogMode to kind, keeps the current dialog (SAVEDATSETUP)
// in OuterRecordDialog, makes the nested dialog current while it is shown,
// puts back the first calibration byte its start-up clears (so a part file
// holds the table the instrument gave), and restores SAVEDATSETUP. "Закрыть"
// saves nothing; the caller goes on with the next part either way.
void ShowPartDialog(uint8_t kind, QWidget* parent);
