#include "records/recordglobals.h"

#include "base/globals.h"

uint8_t DialogMode = 0;
uint8_t RecordSource = 0;
DeviceRecord RecordInHand;
std::string RecordNumberText;
std::string DateStamp;

void SetModelInHand(const std::string& model) {
    DeviceModelName = model;
    RecordInHand.ModelName = model;
}

void SetRecordSizeInHand(uint32_t size) {
    DeviceRecordSize = size;
    RecordInHand.RecordSize = size;
}
