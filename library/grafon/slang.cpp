/*
 * Runs one process-wide S-Lang interpreter for the library: it starts it, hands it native
 * functions and runs script files and script hooks. Calls share a single state record, and
 * StartSlang must succeed before functions can be added or scripts run. Functions offered for a
 * table that is not yet registered wait in that record until AddSlangTable takes them in. Script
 * loads and hooks count their nesting, so an interpreter error is cleared only once the outermost
 * call has returned.
 */
#include "grafon/slang.h"

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace {

struct State {
    bool slang = false;
    bool math = false;
    bool files = false;
    bool failed = false;
    // Descriptors stay allocated for the life of the process: the
    // interpreter keeps pointers into them.
    std::deque<std::array<SLang_Intrin_Fun_Type, 2>> descriptors;
    // A deque because growing it at the end never moves existing elements: a short string may keep
    // its characters inside the object, so moving it would break the name pointer in its
    // descriptor.
    std::deque<std::string> names;
    std::map<std::string, std::vector<SlangIntrinsic>> waiting;
    std::set<std::string> registered;
    std::filesystem::path errorFolder;
    // Set while a hook's arguments are pushed and its function runs, so a store made by that
    // function cannot start another hook.
    bool inHook = false;
    // Calls into the interpreter under way: an error inside a nested call
    // is left for the outermost one, whose frames it would otherwise reset.
    int depth = 0;
    unsigned long hookCalls = 0;
};

// Constructed on first use, so contributions made while other files are
// being initialised find it ready.
State& S() {
    // Never deleted, so the descriptors also outlive the destructors of static objects.
    static State* state = new State;
    return *state;
}

// Sets done only on success, so a later StartSlang(true) after StartSlang(false) initialises just
// the file functions.
bool Start(bool& done, int (*init)()) {
    if (!done) {
        if (init() != 0) return false;
        done = true;
    }
    return true;
}

// Runs a script function with two floats and takes back two.
bool RunHook(const std::string& function, float& first, float& second) {
    float newFirst = 0, newSecond = 0;
    // Arguments go on as first, second, so results come off in reverse: the top of the stack is
    // the second.
    const bool ok = SlangRunHook(
        function, [&] { return SLang_push_float(first) == 0 && SLang_push_float(second) == 0; }, 2,
        [&] { return SLang_pop_float(&newSecond) == 0 && SLang_pop_float(&newFirst) == 0; });
    if (ok) {
        first = newFirst;
        second = newSecond;
    }
    return ok;
}

}  // namespace

bool StartSlang(bool files) {
    State& s = S();
    if (s.failed) return false;
    bool ok = Start(s.slang, SLang_init_slang) && Start(s.math, SLang_init_slmath);
    if (ok && files) ok = Start(s.files, SLang_init_slfile);
    if (!ok) {
        // Permanent: later calls return false at once, and SlangReady reports false even if the
        // core itself had started.
        s.failed = true;
        return false;
    }
    // One error, one line: the interpreter's traceback would add lines of
    // its own on standard error.
    SLang_Traceback = SL_TB_NONE;
    return true;
}

bool SlangReady() {
    return S().slang && !S().failed;
}

int AddFunctionSlang(const char* name, FVOID_STAR function, short result, short nargs,
                     const char* table, const std::vector<SLtype>& argTypes) {
    if (!SlangReady() || !name || name[0] == '\0' || name[1] == '\0' || !function) return 0;
    // Also keeps the copy loop below within the descriptor's fixed argument array.
    if (nargs < 0 || nargs > SLANG_MAX_INTRIN_ARGS || static_cast<size_t>(nargs) != argTypes.size())
        return 0;
    SLtype out;
    switch (result) {
        case kSlangVoid:
            out = SLANG_VOID_TYPE;
            break;
        case kSlangInt:
            out = SLANG_INT_TYPE;
            break;
        case kSlangString:
            out = SLANG_STRING_TYPE;
            break;
        case kSlangFloat:
            out = SLANG_DOUBLE_TYPE;
            break;
        default:
            return 0;
    }
    State& s = S();
    // The first character is only a placeholder.
    s.names.emplace_back(name + 1);
    auto& d = s.descriptors.emplace_back();
    d[0] = SLang_Intrin_Fun_Type{};
    d[0].name = s.names.back().c_str();
    d[0].name_type = SLANG_INTRINSIC;
    d[0].i_fun = function;
    for (short k = 0; k < nargs; ++k) d[0].arg_types[k] = argTypes[k];
    d[0].num_args = static_cast<unsigned char>(nargs);
    d[0].return_type = out;
    // The zeroed second entry, with its null name, ends the one-function table.
    d[1] = SLang_Intrin_Fun_Type{};
    if (SLadd_intrin_fun_table(d.data(), table) != 0) {
        if (s.depth == 0) SlangClearError();
        return 0;
    }
    return 1;
}

// A refused function only turns the result to 0; the rest are still added.
int AddSlangTable(const char* table, std::initializer_list<SlangIntrinsic> functions) {
    State& s = S();
    const std::string key = table ? table : "";
    int all = 1;
    for (const SlangIntrinsic& f : functions)
        if (!AddFunctionSlang(f.name, f.function, f.result, static_cast<short>(f.args.size()),
                              table, f.args))
            all = 0;
    // Marked even when some functions were refused, so later contributions are added directly
    // instead of waiting.
    s.registered.insert(key);
    auto waiting = s.waiting.find(key);
    if (waiting != s.waiting.end()) {
        for (const SlangIntrinsic& f : waiting->second)
            if (!AddFunctionSlang(f.name, f.function, f.result, static_cast<short>(f.args.size()),
                                  table, f.args))
                all = 0;
        s.waiting.erase(waiting);
    }
    return all;
}

bool SlangTableRegistered(const std::string& table) {
    return S().registered.count(table) > 0;
}

SlangContribution::SlangContribution(const char* table, SlangIntrinsic function) {
    State& s = S();
    if (s.registered.count(table))
        AddFunctionSlang(function.name, function.function, function.result,
                         static_cast<short>(function.args.size()), table, function.args);
    else
        s.waiting[table].push_back(std::move(function));
}

int SLangloadfile(const char* path) {
    if (!SlangReady() || !path) return -1;
    State& s = S();
    ++s.depth;
    const int result = SLang_load_file(path);
    --s.depth;
    // If the script was loaded from inside another script or a hook, depth is still above 0 here
    // and the error stays for the outer call.
    if (result != 0 && s.depth == 0) SlangClearError();
    return result;
}

void SetSlangErrorFolder(const std::filesystem::path& folder) {
    S().errorFolder = folder;
}

std::filesystem::path SlangErrorFile() {
    const std::filesystem::path& folder = S().errorFolder;
    return folder.empty() ? std::filesystem::path("err.sl") : folder / "err.sl";
}

void SlangErrorRoutine(const char* text) {
    // Trailing breaks are dropped before inner ones become spaces, so "bad\n" is written as "bad"
    // without a trailing space.
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::FILE* f = std::fopen(SlangErrorFile().c_str(), "ab");
    if (!f) return;  // nowhere to write: the message is dropped
    std::fprintf(f, "%s\r\n", line.c_str());
    std::fclose(f);
}

void SlangClearError() {
    if (!S().slang) return;
    SLang_restart(1);
    SLang_set_error(0);
}

bool SlangRunHook(const std::string& function, const std::function<bool()>& push, int results,
                  const std::function<bool()>& pop) {
    State& s = S();
    if (function.empty() || !s.slang || s.failed || s.inHook) return false;
    // 2 means a function defined in script; intrinsics and variables give other values and are not
    // run as hooks.
    if (SLang_is_defined(function.c_str()) != 2) return false;
    const int depth = SLstack_depth();
    s.inHook = true;
    ++s.depth;
    ++s.hookCalls;
    int ran = -1;
    if (push()) ran = SLang_execute_function(function.c_str());
    --s.depth;
    s.inHook = false;
    // Results are counted against the depth before the push: starting at 3, two arguments make 5,
    // and a function that takes both and leaves two ends at 5, so 5 - 3 matches results = 2. With
    // any other count pop is not called.
    const bool ok = ran == 1 && SLstack_depth() - depth == results && pop();
    // The stack is left as it was found whatever the function did.
    const int left = SLstack_depth() - depth;
    // Also removes arguments already pushed when push failed halfway, and values that pop did not
    // take.
    if (left > 0) SLdo_pop_n(static_cast<unsigned int>(left));
    if (!ok && s.depth == 0) SlangClearError();
    return ok;
}

bool SlangSetHook(const std::string& function, float& value, float& index) {
    return RunHook(function, value, index);
}

bool SlangGetHook(const std::string& function, float& result, float index) {
    float returnedIndex = index;
    // The script must still leave an index on top, or the hook fails and result keeps its old
    // value; the index itself is discarded.
    return RunHook(function, result, returnedIndex);
}

unsigned long SlangHookCalls() {
    return S().hookCalls;
}
