#pragma once
// The calibration table the older instruments keep: 256 bytes of typed
// records from byte 0 to a 0 byte, read into calibration series. The record
// conversion reads it into "&KOLIBR_DEV_READ" series and the live-test
// windows into "&KOLIBR" ones; both pass the name suffix and the kinds they
// take.
//
// Records (numbers little-endian, values in tenths):
//   7                      the pressure keys after it are raw codes
//   6, 5, 4 [len][points]  Резистивиметр, Диэлькометр, ГК: {u16 code, u16 value}
//   k = 0x01, 0x03 [len][points]   Температура, ТемператураДавления:
//                                  {u16 code, s16 value}
//   k = n<<4 | 1, n<<4 | 3 [n points]  the same, counted (a series when n ≥ 2)
//   2 [len][key][u16 start][u8 step][u24 codes]   one pressure table
//   n<<4 | 2 [key][12-bit start, 12-bit step][n u24 codes]  the same, counted
// A length counts the whole record with its two head bytes. A pressure point
// j has the value start + j × step; a code equal to the one before it adds no
// point. Any other kind byte ends the table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/calibration_series.h"

// The kinds a reader takes; records of other kinds are stepped over, or end
// the parse when the set holds kTableEndAtOtherKinds.
enum DeviceTableKinds : uint32_t {
    kTableRawKeys = 1u << 0,
    kTableTemperature = 1u << 1,
    kTablePressure = 1u << 2,
    kTablePressureTemperature = 1u << 3,
    kTableGamma = 1u << 4,
    kTableDielectric = 1u << 5,
    kTableResistivity = 1u << 6,
    kTableAllKinds = 0x7F,
    kTableEndAtOtherKinds = 1u << 7,
    // Pressure tables keyed by raw codes are named "%8.0fед" rather than "%8.0f".
    kTableRawKeysInUnits = 1u << 8,
};

// What the gauge window reads: raw-key marker, the two temperatures and the
// pressure tables; any other kind ends the table.
inline constexpr uint32_t kGaugeTableKinds = kTableRawKeys | kTableTemperature | kTablePressure |
                                             kTablePressureTemperature | kTableEndAtOtherKinds |
                                             kTableRawKeysInUnits;

// The order in which a builder writes the kinds, one flag each. The raw-key
// marker is written (first) only when its flag leads the order and
// KlbRawTemperatureFlag is set; an order without it keys its pressure tables
// in tenths of a degree.
using DeviceTableOrder = std::vector<DeviceTableKinds>;
// The gauge window's: 7, 3, 1, 2.
const DeviceTableOrder& GaugeTableOrder();

inline constexpr std::string_view kDevReadSuffix = "&KOLIBR_DEV_READ";

struct DeviceTableSeries {
    std::string name;                  // sensor (and key), then the suffix
    CalibrationPoints points;          // sorted by code
    std::optional<float> pressureKey;  // the key of a pressure table
};

// One record as read, byte for byte, and the series it made (an index into
// DeviceTableContent::series); none for the raw-key marker and for a record
// the reader stepped over or that holds too few points.
struct DeviceTableRecord {
    std::vector<uint8_t> bytes;
    std::optional<size_t> series;
};

struct DeviceTableContent {
    std::vector<DeviceTableSeries> series;   // in table order
    std::vector<DeviceTableRecord> records;  // every record before end, in table order
    bool rawKeys = false;  // a kind-7 record came before (some of) the pressure tables
    size_t end = 0;        // where the parse stopped
    // The bytes from end to the last byte that is not 0: what the instrument
    // holds past its records (headers of no point among them), kept by a
    // write as it kept them.
    std::vector<uint8_t> tail;
    // The records, from the first, that the window this content is kept for
    // reads itself (ParseHeldTable); a parse's own content reads them all.
    size_t readable = 0;
};

// Reads the table. The parse ends at a 0 byte, at an unknown kind, at a
// length that would not move forward (0 or negative as a signed byte), and at
// a record that reaches past byte 256; the series read before stay.
// rawKeys starts as given (a reader whose flag is already set keeps it).
DeviceTableContent ParseDeviceTable(std::span<const uint8_t, 256> table, std::string_view suffix,
                                    uint32_t kinds = kTableAllKinds, bool rawKeys = false);

// Makes each series of the content as a float series under the library's
// root, appends the pressure tables to PressureTableList from entry
// pressureCount on and sets KlbRawTemperatureFlag when the keys are raw codes.
// Returns the new count of pressure tables (the list is not sorted here).
size_t MakeDeviceTableSeries(const DeviceTableContent& content, size_t pressureCount);

// The table an instrument holds as a window that writes over it keeps it:
// every record (all kinds, raw keys named as readerKinds names them), and
// readable, the records the window's own reader (readerKinds) takes before it
// stops.
DeviceTableContent ParseHeldTable(std::span<const uint8_t, 256> table, uint32_t readerKinds);

// What a live-test window does with the table it read: KlbRawTemperatureFlag
// cleared, the "&KOLIBR" series of the kinds made (nothing with "/noklbdev"
// on the command line), PressureTableList filled and sorted. Returns the
// count of pressure tables. The caller deletes the old series first. When
// read is given it receives the parse the series were made from (left empty
// with "/noklbdev").
size_t ParseDeviceCalibrationTable(std::span<const uint8_t, 256> table,
                                   uint32_t kinds = kGaugeTableKinds,
                                   DeviceTableContent* read = nullptr);

// One series offered to the builder: its full name and its points in code order.
struct DeviceTableSource {
    std::string name;
    CalibrationPoints points;
};

// A built table, or why it cannot be written: the instruments' reader would
// misread the record of the series named in the message (too many or too few
// points, a value, code, start or step the record cannot hold, pressures not
// whole or not evenly spaced), or the 256 bytes have no room for the records
// of the series named, short by the bytes the message gives. Nothing is to
// be sent then: a table without them would take from the instrument the
// calibrations it holds of those series.
struct DeviceTableBuild {
    std::array<uint8_t, 256> table{};
    std::string error;  // empty when the table is good
    bool ok() const { return error.empty(); }
};

// Builds the table from the series (oldest first) in the kinds and order
// given. Per kind the first series whose name holds its sensor and "&KOLIBR"
// is written (pressure: every series whose name holds "KOLIBR" and
// "Давление", keyed by the number in its name); a series without points is
// left out. When the records run past the 256 bytes the table is refused,
// naming the series whose records lie past the end and the bytes missing.
// Pressure keys are tenths of a degree, or the raw code when rawKeys is set
// and the order writes the marker.
DeviceTableBuild BuildDeviceTable(const std::vector<DeviceTableSource>& series,
                                  const DeviceTableOrder& order, bool rawKeys);
// The same from the calibration series under the library's root, in creation
// order, with KlbRawTemperatureFlag. User-interface thread only.
DeviceTableBuild BuildDeviceCalibrationTable(const DeviceTableOrder& order = GaugeTableOrder());

// The table a window gives back to an instrument whose table it read (read,
// as ParseHeldTable gave it), so that what the window did not change goes
// back exactly as it came. The window's series that the order writes (a
// kind of the order, at least one point) replace the records of their names;
// every other record is written again byte for byte, in the order read: the
// records whose series the window holds unchanged (a series of its name with
// the same points, each series answering one record), those of sensors the
// window does not hold or does not write, and those that made no series (the
// raw-key marker among them). The window's series new or changed since the
// read are built as BuildDeviceTable builds them in the order given into the
// room the kept records leave. A record that replaces one goes in its place;
// a new pressure table keyed in tenths of a degree before the first kept
// marker (so that it is read so), the other new records after the last
// record the window's reader takes. A new pressure series keyed by a raw
// code ("ед" in its name) goes behind the kept marker (or a new one after
// every kept record) when the order writes the marker; a changed or new one
// is refused by name when the order does not. When the room does not hold the records
// built, the series whose records lie past it are named with the bytes
// missing: the series changed, never one kept. The bytes the read table held
// past its records follow the records written, where they fit and are read
// as no record there either.
DeviceTableBuild BuildDeviceTableKeeping(const DeviceTableContent& read,
                                         const std::vector<DeviceTableSource>& series,
                                         const DeviceTableOrder& order);
// The calibration series under the library's root (names holding "KOLIBR"),
// oldest first, as the builders take them. User-interface thread only.
std::vector<DeviceTableSource> CalibrationTableSources();

// The exchanges with the instrument, on the port as the caller left it (an
// unopened port fails without a byte sent). Each holds the port lock for its
// whole exchange. Time-outs in milliseconds, settable for tests.
struct DeviceTableTimeouts {
    int requestWriteMs = 500;  // 17 and 19
    int tableReadMs = 3000;    // the 256 bytes of 17
    int numberReadMs = 1000;   // the byte of 19
    int tableWriteMs = 3000;   // 16 and a table
    int eraseWriteMs = 500;    // 16 and 256 zeros
    int ackReadMs = 3000;      // the byte that acknowledges 16
    int byteWriteMs = 500;     // each byte of a table written byte by byte
};
DeviceTableTimeouts& TableTimeouts();

inline constexpr uint8_t kTableReadCommand = 17;
inline constexpr uint8_t kTableWriteCommand = 16;
inline constexpr uint8_t kNumberReadCommand = 19;

// 17: the table, nothing unless all 256 bytes came.
std::optional<std::array<uint8_t, 256>> ReadDeviceCalibrationTable();
// 19: the instrument's number.
std::optional<uint8_t> ReadDeviceNumber();

inline constexpr const char* kTableSavedText = "Тарировка сохранена";
inline constexpr const char* kTableErasedText = "Тарировка удалена";
inline constexpr const char* kTableErrorText = "Ошибка";

struct DeviceTableOutcome {
    bool verified = false;  // acknowledged and read back equal
    std::string status;     // the status bar's text, or why the table was refused
    // The table the instrument holds now, when verified.
    std::optional<std::array<uint8_t, 256>> held;
    // The table was refused before a byte was sent; status says why.
    bool refused = false;
};
// How 16 and the table go on the wire: in one write, or one byte per write
// (ТЕВО-42 takes them so).
enum class TableWriteStyle { Whole, BytePerWrite };
// 16 and the table, one byte of acknowledgement (any value), then 17 and the
// 256 bytes read back compared with the table.
DeviceTableOutcome WriteDeviceCalibrationTable(std::span<const uint8_t, 256> table,
                                               TableWriteStyle style = TableWriteStyle::Whole);
// Builds the table from the calibration series and writes it; a table the
// builder refuses is not sent, and its message is the status.
DeviceTableOutcome WriteDeviceCalibrationSeries(const DeviceTableOrder& order = GaugeTableOrder(),
                                                TableWriteStyle style = TableWriteStyle::Whole);
// What a live-test window knows of the table its instrument holds: read
// when the window opened, then what a verified write or erase left there;
// not known when it did not come or a write or erase failed (the instrument
// may have taken the table or not).
struct HeldDeviceTable {
    uint32_t readerKinds = kTableAllKinds | kTableRawKeysInUnits;  // the window's reader
    std::optional<DeviceTableContent> content;
    void Set(const std::optional<std::array<uint8_t, 256>>& table) {
        content.reset();
        if (table) content = ParseHeldTable(*table, readerKinds);
    }
};
// Builds the table over the one the instrument holds (BuildDeviceTableKeeping)
// and writes it; held follows the outcome. A table not known is read first
// (17), and the write fails with "Ошибка" when it does not come. A table the
// builder refuses is not sent (refused, the builder's message the status).
DeviceTableOutcome WriteDeviceCalibrationSeriesKeeping(
    HeldDeviceTable& held, const DeviceTableOrder& order,
    TableWriteStyle style = TableWriteStyle::Whole);
// Whether a table built in the order writes the series of that name (its
// kind is in the order).
bool TableOrderWrites(const DeviceTableOrder& order, const std::string& name);
// The same with 256 zeros. Only a verified erase deletes the calibration
// series (whose points the instrument no longer holds either); a failed one
// keeps them, unsaved points included.
DeviceTableOutcome EraseDeviceCalibrationTable(TableWriteStyle style = TableWriteStyle::Whole);
