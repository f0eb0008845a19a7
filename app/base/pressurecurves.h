#pragma once
// The pressure curves of a survey's calibration: float curves
// "<prefix>&PKOLIBRNEXT&<key>" (pressure code to pressure), one per
// temperature code of the pressure sensor, ordered by that code in the series
// "<prefix>&PRESSESKOLIBR". Each record of the ordering series holds its float
// key and the curve's address in full (records of 4 + 8 bytes).

#include <string>

class DATA;
class DATAFLOAT;

// Bytes of one record of the ordering series: the key and a curve address.
inline constexpr int kPressureCurveRecordSize = int(4 + sizeof(DATAFLOAT*));

std::string PressureCurveSetName(const std::string& prefix);
// "<prefix>&PKOLIBRNEXT&%f" of the key.
std::string PressureCurveName(const std::string& prefix, float key);

// The ordering series of the prefix, or null.
DATA* FindPressureCurveSet(const std::string& prefix);

// Creates the curve of the key, records it in the ordering series (created at
// the first curve, its null record holding no curve) and sorts that series. A
// later curve of a key already present takes that key's record.
DATAFLOAT* AddPressureCurve(const std::string& prefix, float key);

// The curve held by record i of the ordering series; null for record 0, past
// the end, or when the series is not an ordering series.
DATAFLOAT* PressureCurveAt(DATA& set, unsigned long i);
