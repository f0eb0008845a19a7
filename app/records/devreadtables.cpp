/*
 * Turns the calibration of one device record into named float series. One test picks the source,
 * the instrument's file or the block held in the record, and both routes fill the same kind of
 * content. Sorting the pressure tables comes last because it needs the count from making the
 * series.
 */
#include "records/devreadtables.h"

#include <string_view>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/instruments.h"
#include "base/klbread.h"
#include "grafon/obj.h"

size_t DeleteDevReadTables() { return DeleteFloatSeriesNamed(kDevReadSuffix); }

bool CalibrationFromKlb(const std::string& model, uint8_t firstTableByte,
                        const std::string& options) {
    const Instrument* row = FindInstrument(model);
    // A model without a row is decided by the byte and the option alone: 0x5A with no option
    // selects the record's block.
    return (row && row->klbCalibration) || firstTableByte == 0x00 || firstTableByte == 0xFF ||
           options.find("/noklbdev") != std::string::npos;
}

namespace {

// One series per paragraph, in file order; a paragraph met twice makes two
// series of the same name.
DeviceTableContent KlbTables(const std::string& model, unsigned instrumentNumber) {
    DeviceTableContent content;
    const auto path = InstrumentKlbFile(KlbBaseFolder, model, instrumentNumber);
    ReadKlbParagraphs(path,
                      [&](const std::string&, const std::string& paragraph, std::string_view body) {
                          DeviceTableSeries s;
                          // DeleteDevReadTables searches by this suffix, so a series named without
                          // it would outlive the deletion.
                          s.name = paragraph + std::string(kDevReadSuffix);
                          s.points = KlbBodyPoints(body);
                          if (paragraph.find("Давление") != std::string::npos) {
                              s.pressureKey = PressureTableKey(paragraph);
                              // One such paragraph sets the flag for the whole content, and later
                              // ones do not clear it.
                              if (paragraph.find("ед") != std::string::npos) content.rawKeys = true;
                          }
                          content.series.push_back(std::move(s));
                      });
    return content;
}

}  // namespace

size_t BuildDevReadTables(const DeviceRecord& record, unsigned instrumentNumber) {
    const DeviceTableContent content =
        CalibrationFromKlb(record.ModelName, record.DeviceCalibrationBlock[0], CommandLineOptions)
            ? KlbTables(record.ModelName, instrumentNumber)
            : ParseDeviceTable(record.DeviceCalibrationBlock, kDevReadSuffix);
    const size_t count = MakeDeviceTableSeries(content, 0);
    if (count != 0) SortPressureTables(count);
    return count;
}
