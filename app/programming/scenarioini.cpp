#include "programming/scenarioini.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "grafon/scenarios.h"
#include "programming/setupprograms.h"

namespace {

constexpr const char* kTaskParagraph = "Сценарий";
constexpr const char* kDelayLine = "Задержка=";
constexpr const char* kRegistrationLine = "Регистрация=";
constexpr const char* kScenarioLine = "Микросценарий";
constexpr size_t kMaxText = 127;

StoreOwner<> OpenSetupIni(const std::filesystem::path& folder) {
    return OwnStore("filestat&" + SetupIniPath(folder).string());
}

std::string Field(const std::string& text) {
    if (text.empty()) return "0";
    return text.substr(0, kMaxText);
}

const char* Box(bool on) {
    return on ? "1" : "0";
}

std::string Coil(const CoilTexts& c) {
    return std::string(Box(c.on)) + "," + Box(c.maxI) + "," + Box(c.gain) + "," + Field(c.pump) +
           "," + Field(c.pointS) + "," + Field(c.pointE) + "," + Field(c.meas);
}

std::string ScenarioLine(const ScenarioTexts& s) {
    return std::string(Box(s.tp)) + "," + Coil(s.big) + "," + Coil(s.small);
}

// The task (1..4) a paragraph name gives, 0 for none.
int TaskOf(const std::string& name) {
    int task = 0;
    for (int t = 1; t <= kScenarioTasks; ++t)
        if (name.find(kTaskParagraph + std::to_string(t)) != std::string::npos) task = t;
    return task;
}

// The three numbers "h?m?s" after head in text, when all three read.
bool ReadTriple(std::string_view text, const char* head, std::array<int, 3>& v) {
    const size_t at = text.find(head);
    if (at == std::string_view::npos) return false;
    const std::string rest(text.substr(at + std::string_view(head).size()));
    return std::sscanf(rest.c_str(), "%d%*c%d%*c%d", &v[0], &v[1], &v[2]) == 3;
}

bool ReadFifteen(std::string_view text, const std::string& head, std::array<int, 15>& v) {
    const size_t at = text.find(head);
    if (at == std::string_view::npos) return false;
    const std::string rest(text.substr(at + head.size()));
    return std::sscanf(rest.c_str(),
                       "%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d",
                       &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                       &v[11], &v[12], &v[13], &v[14]) == 15;
}

void ApplyCoil(CoilTexts& c, const int* v) {
    c.on = v[0] != 0;
    c.groupEnabled = c.on;
    c.maxI = v[1] != 0;
    c.minI = v[1] == 0;
    c.gain = v[2] != 0;
    c.pump = std::to_string(v[3]);
    c.pointS = std::to_string(v[4]);
    c.pointE = std::to_string(v[5]);
    c.meas = std::to_string(v[6]);
}

void ApplyParagraph(std::string_view text, TaskTexts& task) {
    std::array<int, 3> hms{};
    if (ReadTriple(text, kDelayLine, hms)) {
        task.hDelay = std::to_string(hms[0]);
        task.mDelay = std::to_string(hms[1]);
        task.sDelay = std::to_string(hms[2]);
    }
    if (ReadTriple(text, kRegistrationLine, hms)) {
        task.hReg = std::to_string(hms[0]);
        task.mReg = std::to_string(hms[1]);
        task.sReg = std::to_string(hms[2]);
    }
    for (int s = 1; s <= kScenariosPerTask; ++s) {
        std::array<int, 15> v{};
        if (!ReadFifteen(text, kScenarioLine + std::to_string(s) + "=", v)) continue;
        ScenarioTexts& st = task.scenarios[s - 1];
        st.tp = v[0] != 0;
        ApplyCoil(st.big, &v[1]);
        ApplyCoil(st.small, &v[8]);
    }
}

}  // namespace

bool SaveScenarioProgram(const std::filesystem::path& folder, const std::string& name,
                         const ScenarioForm& form) {
    if (SetupIniDamage(folder)) return false;
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->HasFile() || store->ReadOnly()) return false;
    const std::string chapter = name.substr(0, kMaxText);
    if (store->SearchChapter(chapter.c_str(), nullptr)) store->DeleteChapter(chapter.c_str());
    store->AddChapter(chapter.c_str());
    for (int t = 1; t <= kScenarioTasks; ++t) {
        const TaskTexts& task = form.tasks[t - 1];
        store->AddParagraph((kTaskParagraph + std::to_string(t)).c_str());
        std::string body = kDelayLine + Field(task.hDelay) + ":" + Field(task.mDelay) + ":" +
                           Field(task.sDelay) + "\r\n";
        body += kRegistrationLine + Field(task.hReg) + ":" + Field(task.mReg) + ":" +
                Field(task.sReg) + "\r\n";
        for (int s = 1; s <= kScenariosPerTask; ++s)
            body += kScenarioLine + std::to_string(s) + "=" + ScenarioLine(task.scenarios[s - 1]) +
                    "\r\n";
        store->AddSymbols(body.c_str());
    }
    return !store->IoFailed();
}

bool LoadScenarioProgram(const std::filesystem::path& folder, const std::string& name,
                         ScenarioForm& form) {
    StoreOwner<> store = OpenSetupIni(folder);
    if (!store->SearchChapter(name.substr(0, kMaxText).c_str(), nullptr)) return false;
    int task = 0;
    std::string paragraph;
    while (store->SearchParagraph(nullptr, &paragraph)) {
        if (int t = TaskOf(paragraph)) task = t;
        if (task == 0) continue;
        const char* body = store->ReadParagraph();
        if (body) ApplyParagraph(body, form.tasks[task - 1]);
    }
    return true;
}
