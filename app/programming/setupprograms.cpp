#include "programming/setupprograms.h"

#include <cstring>
#include <sstream>

#include "base/storedamage.h"
#include "grafon/scenarios.h"

namespace {

constexpr const char* kPeriod = "Период";
constexpr const char* kInterval = "Интервал";

StoreOwner<> OpenSetupIni(const std::filesystem::path& folder) {
    return OwnStore("filestat&" + SetupIniPath(folder).string());
}

std::string* PeriodText(ScheduleRowTexts& row, int column) {
    switch (column) {
        case 1:
            return &row.T;
        case 2:
            return &row.TT;
        case 3:
            return &row.TLM;
        case 4:
            return &row.TU;
    }
    return nullptr;
}

// The interval (1..8) of a name "<stem><digit>" followed by rest; 0 otherwise.
int IntervalOf(const std::string& name, const std::string& stem, std::string* rest) {
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return 0;
    const char digit = name[stem.size()];
    if (digit < '1' || digit > '8') return 0;
    *rest = name.substr(stem.size() + 1);
    return digit - '0';
}

// The first line of the paragraph at the read position, without its line end.
std::string FirstLine(SCENARIOS& store) {
    const char* body = store.ReadParagraph();
    if (!body) return {};
    std::string line(body);
    line = line.substr(0, line.find_first_of("\r\n"));
    return line;
}

}  // namespace

std::filesystem::path SetupIniPath(const std::filesystem::path& folder) {
    return folder / "setup.ini";
}

std::vector<std::string> SetupProgramNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->HasFile()) return names;
    std::string name;
    while (store->SearchChapter(nullptr, &name)) names.push_back(name);
    return names;
}

bool SetupProgramExists(const std::filesystem::path& folder, const std::string& name) {
    StoreOwner<> store = OpenSetupIni(folder);
    return store->HasFile() && store->SearchChapter(name.c_str(), nullptr);
}

std::optional<std::string> SetupProgramNameProblem(const std::string& name) {
    if (name.find_first_of("#[\r\n") == std::string::npos) return std::nullopt;
    return "Имя сценария не может содержать символы '#', '[' и перевод строки";
}

std::string SavedProgramText(const std::string& name) {
    // The empty name's line in the list shows nothing: say where to find it.
    return name.empty() ? "Сценарий сохранён под пустым именем: в списке сценариев это пустая строка"
                        : "Сценарий \"" + name + "\" сохранён";
}

std::string NotSavedProgramText(const std::string& name) {
    return name.empty() ? "Сценарий с пустым именем не сохранён"
                        : "Сценарий \"" + name + "\" не сохранён";
}

std::optional<std::string> SetupIniDamage(const std::filesystem::path& folder) {
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->HasFile()) return std::nullopt;
    return ZeroByteDamage(SetupIniPath(folder), StoreContent(*store), "программы",
                          "Сценарий не сохранён");
}

bool SaveSetupProgram(const std::filesystem::path& folder, const std::string& name,
                      const ScheduleGridTexts& texts) {
    if (SetupIniDamage(folder)) return false;
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->HasFile() || store->ReadOnly()) return false;
    if (store->SearchChapter(name.c_str(), nullptr)) store->DeleteChapter(name.c_str());
    store->AddChapter(name.c_str());
    for (int i = 1; i <= kScheduleIntervals; ++i) {
        const ScheduleRowTexts& row = texts[i - 1];
        const std::string* periods[] = {&row.T, &row.TT, &row.TLM, &row.TU};
        for (int k = 1; k <= 4; ++k) {
            const std::string head = kPeriod + std::to_string(i) + "_" + std::to_string(k);
            store->AddParagraph(head.c_str());
            store->AddSymbols((*periods[k - 1] + "\r\n").c_str());
        }
        store->AddParagraph((kInterval + std::to_string(i)).c_str());
        store->AddSymbols((row.H + ":" + row.M + ":" + row.S + "\r\n").c_str());
    }
    return !store->IoFailed();
}

bool LoadSetupProgram(const std::filesystem::path& folder, const std::string& name,
                      ScheduleGridTexts& texts) {
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->SearchChapter(name.c_str(), nullptr)) return false;
    std::string paragraph;
    std::string rest;
    while (store->SearchParagraph(nullptr, &paragraph)) {
        if (int i = IntervalOf(paragraph, kPeriod, &rest)) {
            ScheduleRowTexts& row = texts[i - 1];
            std::string* target = nullptr;
            if (rest.empty())
                target = &row.T;
            else if (rest.size() == 2 && rest[0] == '_')
                target = PeriodText(row, rest[1] - '0');
            if (target) *target = FirstLine(*store);
        } else if (int j = IntervalOf(paragraph, kInterval, &rest); j && rest.empty()) {
            std::string line = FirstLine(*store);
            for (char& c : line)
                if (c == ':') c = ' ';
            std::istringstream fields(line);
            ScheduleRowTexts& row = texts[j - 1];
            row.H.clear();
            row.M.clear();
            row.S.clear();
            fields >> row.H >> row.M >> row.S;
        }
    }
    return true;
}
