/*
 * Puts a "Version3.0" record together in memory and then writes it in one go. The two Build
 * functions start from the same head and append sections to it; WriteRecordFile takes any finished
 * bytes, including those of a Version2.0 record, and settles the file's name itself.
 */
#include "base/recordfile3.h"

#include "base/recordnames.h"

#include "grafon/cp1251.h"
#include "grafon/filereplace.h"

namespace {

void AppendU32(std::vector<uint8_t>& file, uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> RecordHead(const std::string& deviceModel) {
    std::string head(kRecordSignature3);
    head.push_back('\0');
    head += grafon::ToCp1251(deviceModel);
    head.push_back('\0');
    return std::vector<uint8_t>(head.begin(), head.end());
}

}  // namespace

void AppendRecordSection(std::vector<uint8_t>& file, std::string_view name,
                         std::span<const uint8_t> payload) {
    // The length counts the name and its zero byte: "FLASHMEMORY" with 100 payload bytes gives 11
    // + 1 + 100 = 112.
    AppendU32(file, uint32_t(name.size() + 1 + payload.size()));
    file.insert(file.end(), name.begin(), name.end());
    file.push_back(0);
    file.insert(file.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> BuildMemoryRecord(const std::string& deviceModel,
                                       std::span<const uint8_t> dump,
                                       std::span<const uint8_t> calibration) {
    std::vector<uint8_t> file = RecordHead(deviceModel);
    AppendRecordSection(file, kFlashMemorySection, dump);
    // Without calibration the section is left out, not written empty. ParseRecordFile3 refuses
    // such a record for an instrument whose read-out includes calibration.
    if (!calibration.empty()) AppendRecordSection(file, kCalibrationSection, calibration);
    return file;
}

std::vector<uint8_t> BuildDielectricRecord(const std::string& deviceModel, uint8_t number,
                                           std::span<const uint8_t> received) {
    std::vector<uint8_t> payload;
    payload.reserve(received.size() + 1);
    // The number is part of the payload and of its length; ParseRecordFile3 takes it off again
    // before the dump.
    payload.push_back(number);
    payload.insert(payload.end(), received.begin(), received.end());
    std::vector<uint8_t> file = RecordHead(deviceModel);
    AppendRecordSection(file, kFlashMemorySection, payload);
    return file;
}

std::filesystem::path RecordFilePath(const std::filesystem::path& recordPath) {
    return std::filesystem::path(WithRecordExtension(recordPath.string()));
}

RecordWriteResult WriteRecordFile(const std::filesystem::path& recordPath,
                                  std::span<const uint8_t> bytes) {
    RecordWriteResult r;
    r.file = RecordFilePath(recordPath);
    // The explicit size matters: record bytes contain zeros, which would end a C string.
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!grafon::SaveWholeFile(r.file, content)) {
        r.error = "Не удалось записать файл " + r.file.string();
        return r;
    }
    r.ok = true;
    return r;
}
