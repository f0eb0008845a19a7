#include "base/portsettings.h"

#include <algorithm>

#include "base/globals.h"
#include "grafon/filereplace.h"
#include "grafon/scenarios.h"
#include "link/comport.h"

namespace {

constexpr const char* kChapter = "Параметры связи";
constexpr const char* kParagraph = "Порт и параметры";
constexpr const char* kDefaultDcbText = "baud=460800 parity=N data=8 stop=1";
// The line of the settings file was read into 128 bytes with its zero.
constexpr size_t kMaxSettingsLine = 127;

}  // namespace

std::optional<PortSettingsLine> ParsePortSettingsLine(std::string_view text) {
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.size() > kMaxSettingsLine) return std::nullopt;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto trim = [](std::string_view s) {
        const size_t b = s.find_first_not_of(" \t");
        if (b == std::string_view::npos) return std::string_view{};
        return s.substr(b, s.find_last_not_of(" \t") - b + 1);
    };
    const std::string_view name = trim(text.substr(0, eq));
    const std::string_view format = trim(text.substr(eq + 1));
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (name.empty() || format.empty() || std::any_of(name.begin(), name.end(), blank) ||
        std::any_of(format.begin(), format.end(), blank))
        return std::nullopt;
    PortSettingsLine line{std::string(name), std::string(format)};
    std::replace(line.dcbText.begin(), line.dcbText.end(), ',', ' ');
    if (!BuildLineSettings(LineSettings{}, line.dcbText, 1)) return std::nullopt;
    return line;
}

std::string FormatPortSettingsLine(const std::string& portName, const std::string& dcbText) {
    std::string line = portName + "=" + dcbText;
    std::replace(line.begin(), line.end(), ' ', ',');
    return line;
}

std::string PortSettingsFile() {
    return (SettingsFolder / "orvik.ini").string();
}

std::string ReadPortSettings() {
    const std::string file = PortSettingsFile();
    const StoreOwner<> store = OwnStore("filestat&" + file);
    if (store->SearchChapter(kChapter, nullptr)) {
        if (store->SearchParagraph(kParagraph, nullptr)) {
            const char* text = store->ReadParagraph();
            std::optional<PortSettingsLine> line =
                text ? ParsePortSettingsLine(text) : std::nullopt;
            if (line) {
                PortName = line->portName;
                PortDcbText = line->dcbText;
            } else {
                PortDcbText = kDefaultDcbText;
            }
        }
    } else {
        PortDcbText = kDefaultDcbText;
    }
    if (store->IoFailed()) return "Не удалось прочитать файл " + file;
    return {};
}

std::string SavePortSettings() {
    const std::string file = PortSettingsFile();
    const std::string problem = "Не удалось записать файл " + file;
    // The settings are rebuilt in memory and replace the file whole, so a
    // failed save leaves the old ones.
    std::string bytes;
    {
        const StoreOwner<> stored = OwnStore("filestat&" + file);
        if (!stored->HasFile()) return problem;
        bytes = StoreContent(*stored);
        if (stored->IoFailed()) return problem;
    }
    const StoreOwner<> store = OwnStore("settings");
    store->WriteNSymbol(bytes.data(), bytes.size());
    if (store->SearchChapter(kChapter, nullptr)) store->DeleteChapter(kChapter);
    store->AddChapter(kChapter);
    store->AddParagraph(kParagraph);
    store->AddSymbols(FormatPortSettingsLine(PortName, PortDcbText).c_str());
    store->AddSymbols("\r\n");
    return grafon::SaveWholeFile(file, StoreContent(*store)) ? std::string() : problem;
}
