#include "base/klbread.h"

#include <algorithm>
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

KlbBodyLines ReadKlbBody(std::string_view body) {
    KlbBodyLines out;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string line(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string read = line;
        std::replace(read.begin(), read.end(), ',', '.');
        float value = 0;
        float code = 0;
        if (std::sscanf(read.c_str(), "%f %f", &value, &code) != 2 || !std::isfinite(value) ||
            !std::isfinite(code)) {
            out.skipped.push_back(std::move(line));
            continue;
        }
        out.points.push_back({code, value});
    }
    return out;
}

CalibrationPoints KlbBodyPoints(std::string_view body) {
    return ReadKlbBody(body).points;
}

std::filesystem::path InstrumentKlbFile(const std::filesystem::path& base, const std::string& model,
                                        unsigned number) {
    return base / "Колибровки" / model / (model + "(" + std::to_string(number) + ").klb");
}
