#include "records/recordglobals.h"

#include "base/globals.h"

uint8_t DialogMode = 0;
uint8_t RecordSource = 0;
DeviceRecord RecordInHand;
std::string RecordNumberText;
std::string DateStamp;
uint32_t ExportRangeEnd = 0;
uint32_t ExportRangeBegin = 0;

void SetModelInHand(const std::string& model) {
    DeviceModelName = model;
    RecordInHand.ModelName = model;
}

void SetRecordSizeInHand(uint32_t size) {
    DeviceRecordSize = size;
    RecordInHand.RecordSize = size;
}
