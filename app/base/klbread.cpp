#include "base/klbread.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "grafon/scenarios.h"

KlbReadStatus ReadKlbParagraphs(const std::filesystem::path& path, const KlbParagraphVisit& visit) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return error && error != std::errc::no_such_file_or_directory ? KlbReadStatus::Failed
                                                                      : KlbReadStatus::Missing;
    if (!std::filesystem::is_regular_file(status)) return KlbReadStatus::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return KlbReadStatus::Failed;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return KlbReadStatus::Failed;

    const StoreOwner<> store = OwnStore("klb");
    store->WriteNSymbol(bytes.data(), bytes.size());
    std::string chapter;
    std::string paragraph;
    while (store->SearchChapter(nullptr, &chapter)) {
        while (store->SearchParagraph(nullptr, &paragraph)) {
            const char* text = store->ReadParagraph();
            visit(chapter, paragraph, text ? std::string_view(text) : std::string_view());
        }
    }
    return KlbReadStatus::Read;
}

CalibrationPoints KlbBodyPoints(std::string_view body) {
    CalibrationPoints points;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string line(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        float value = 0;
        float code = 0;
        if (std::sscanf(line.c_str(), "%f %f", &value, &code) != 2) continue;
        if (!std::isfinite(value) || !std::isfinite(code)) continue;
        points.push_back({code, value});
    }
    return points;
}

std::filesystem::path InstrumentKlbFile(const std::filesystem::path& base, const std::string& model,
                                        unsigned number) {
    return base / "Колибровки" / model / (model + "(" + std::to_string(number) + ").klb");
}
