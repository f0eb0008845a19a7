#include "records/recordglobals.h"

#include <ctime>

#include "base/globals.h"

uint8_t DialogMode = 0;
uint8_t RecordSource = 0;
std::vector<uint8_t> RecordDump;
uint32_t RecordDumpLength = 0;
std::string RecordTitle;
uint32_t RecordSerialNumber = 0;
std::array<uint8_t, 256> DeviceCalibrationBlock{};
std::array<uint8_t, 8> RecordPeriodBlock{};
std::array<uint8_t, 25> RecordCountBlock{};
uint8_t RecordCountExtraByte = 0;
std::array<uint8_t, 14> DefectoscopeSetupBlock{};
long double RecordStartMinutes = 0;
std::array<uint8_t, 56> RecordScheduleBlock{};
uint32_t ExcerptIntervalBytes = 0;
uint32_t ExcerptInterval = 0;
uint32_t ExcerptIntervalLength = 0;
uint32_t ExcerptSecond = 0;
long double ExcerptStartMinutes = 0;
uint32_t FlowmeterTimeTotal = 0;
std::string RecordArea;
std::string RecordBorehole;
std::string RecordName;
std::string RecordNumberText;
std::string DateStamp;
uint32_t ExportRangeEnd = 0;
uint32_t ExportRangeBegin = 0;
TSAVEDATSETUP* SAVEDATSETUP = nullptr;
TSAVEDATSETUP* OuterRecordDialog = nullptr;

Version2Head RecordHeadInHand() {
    Version2Head head;
    head.model = DeviceModelName;
    head.time = uint32_t(std::time(nullptr));
    head.calibration = DeviceCalibrationBlock;
    head.periods = RecordPeriodBlock;
    head.counts = RecordCountBlock;
    head.extra = RecordCountExtraByte;
    head.setup = DefectoscopeSetupBlock;
    return head;
}
