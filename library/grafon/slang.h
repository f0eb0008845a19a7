#pragma once
// The embedded S-Lang interpreter: start-up, named tables of native
// functions, the error file "err.sl", script loading and the script hooks
// of a series.
//
// Each class registers its table once, from its first constructor. A file
// that adds a function to a table another class registers (a surface or a
// label class adding to "DataTable") declares a SlangContribution at
// namespace scope; the function joins the table when the table is
// registered, or at once when that has already happened.
//
// Functions reach S-Lang 2 as intrinsics: a string argument arrives as
// char*, an integer as int*, a float as float*. Result codes: 1 nothing,
// 2 int, 3 char* (copied by the interpreter), 5 a floating result, which the
// function returns as double (S-Lang 2 has no C float results; scripts see a
// Double_Type). A function whose last value's type depends on another
// argument (a key setter) declares only the fixed arguments and pops the
// rest itself.

#include <slang.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

enum : short {
    kSlangVoid = 1,
    kSlangInt = 2,
    kSlangString = 3,
    kSlangFloat = 5,
};

struct SlangIntrinsic {
    const char* name;  // with the '.' placeholder: ".Find" is called Find
    FVOID_STAR function;
    short result;
    std::vector<SLtype> args;
};

template <class F>
FVOID_STAR SlangFunction(F* f) {
    return reinterpret_cast<FVOID_STAR>(reinterpret_cast<void (*)()>(f));
}

// Initialises the interpreter with its mathematical functions and, with
// files set, its file functions. Each set is initialised once per process.
// Returns false when any requested part failed; the interpreter is then
// not used again (every call below does nothing or reports failure).
bool StartSlang(bool files);
bool SlangReady();

// Adds one function under the table name; nargs must equal argTypes.size()
// (at most 7). Returns 1 when added, 0 when not (the interpreter is not
// running, the descriptor is malformed or the interpreter refused it).
// Nothing stops a second registration of the same name.
int AddFunctionSlang(const char* name, FVOID_STAR function, short result, short nargs,
                     const char* table, const std::vector<SLtype>& argTypes);
// Adds every function of the list and the contributions waiting for this
// table; returns 1 when all were added.
int AddSlangTable(const char* table, std::initializer_list<SlangIntrinsic> functions);
bool SlangTableRegistered(const std::string& table);

class SlangContribution {
public:
    SlangContribution(const char* table, SlangIntrinsic function);
};

// Loads and runs a script file; 0 when it ran, -1 on any error (the error
// has then been written to err.sl and the interpreter is ready again).
int SLangloadfile(const char* path);

// The folder that receives "err.sl"; the program sets its work folder.
// Empty (the default) means the current folder.
void SetSlangErrorFolder(const std::filesystem::path& folder);
std::filesystem::path SlangErrorFile();
// The interpreter's error routine: appends text and CR LF to err.sl. Line
// breaks inside the text become spaces, so one error is one line.
void SlangErrorRoutine(const char* text);

// After a failed call the interpreter keeps its error state and refuses
// the next call: clears it.
void SlangClearError();

// Script hooks of a float series. Both return true when the function is a
// script function, ran, and left exactly two numbers (value, then index on
// top); only then are the arguments replaced. The set hook receives the
// value and the index and may replace both; the get hook receives the
// result and the index, and only its value is kept. A hook that stores
// into a series from inside a hook does not run the hook again.
bool SlangSetHook(const std::string& function, float& value, float& index);
bool SlangGetHook(const std::string& function, float& result, float index);
// The same protocol for callers that hand other kinds of values (a
// multi-channel series passes its rows as arrays): push puts the arguments
// on the stack; when the function ran and left exactly `results` values, pop
// takes them and answers whether they were what the caller expects.
bool SlangRunHook(const std::string& function, const std::function<bool()>& push, int results,
                  const std::function<bool()>& pop);
// How many times a script hook was actually executed (for tests).
unsigned long SlangHookCalls();
