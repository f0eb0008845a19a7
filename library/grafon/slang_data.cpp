// "DataTable": scripts store into and read series by name. The getters hand
// their answers to the script on the interpreter's stack.

#include <cstdio>
#include <cstring>
#include <vector>

#include "grafon/data.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/slang.h"
#include "grafon/slang_tables.h"

namespace {

// What a script stores: a number, or an array of numbers for a series
// whose values are rows of floats (a multi-channel series).
struct ScriptValue {
    std::vector<float> numbers;
    bool array = false;
};

bool PopScriptValue(ScriptValue& v) {
    if (SLang_peek_at_stack() == SLANG_ARRAY_TYPE) {
        SLang_Array_Type* at = nullptr;
        if (SLang_pop_array_of_type(&at, SLANG_FLOAT_TYPE) != 0 || !at) return false;
        const float* data = static_cast<const float*>(at->data);
        v.numbers.assign(data, data + at->num_elements);
        v.array = true;
        SLang_free_array(at);
        return true;
    }
    float f = 0;
    if (SLang_pop_float(&f) != 0) return false;
    v.numbers.assign(1, f);
    return true;
}

// A value of the series' own size. A number goes first and the rest keeps
// the series' null value, so a series with wider values never reads past
// the float; an array must fill the value exactly.
bool ValueOf(DATA* s, const ScriptValue& in, std::vector<unsigned char>& out) {
    const unsigned long size = s->SizeOfElement() > 4 ? s->SizeOfElement() - 4 : 0;
    out.assign(std::max<unsigned long>(size, sizeof(float)), 0);
    if (in.array) {
        if (in.numbers.size() * sizeof(float) != size) return false;
        if (size) std::memcpy(out.data(), in.numbers.data(), size);
        return true;
    }
    if (size > sizeof(float) && s->NumbElements() > 0)
        std::memcpy(out.data(), s->NullValue(), size);
    std::memcpy(out.data(), in.numbers.data(), sizeof(float));
    return true;
}

// The series name under a value and a last argument, which the caller has
// popped; the name's copy is the interpreter's.
class PoppedName {
public:
    PoppedName() {
        if (SLang_pop_slstring(&name_) != 0) name_ = nullptr;
    }
    ~PoppedName() { SLang_free_slstring(name_); }
    PoppedName(const PoppedName&) = delete;
    PoppedName& operator=(const PoppedName&) = delete;
    DATA* Series() const { return name_ ? FindSeries(name_) : nullptr; }

private:
    char* name_ = nullptr;
};

void OutOfMemory() {
    SLang_verror(SL_Malloc_Error, "out of memory");
}

// Set(series, value, index): the value is a number or an array (popped
// here, since its type depends on the series).
int SlSet() {
    float index = 0;
    ScriptValue value;
    if (SLang_pop_float(&index) != 0 || !PopScriptValue(value)) return 0;
    PoppedName name;
    DATA* s = name.Series();
    if (!s) return 0;
    try {
        std::vector<unsigned char> v;
        if (!ValueOf(s, value, v)) return 0;
        return static_cast<int>(s->SetData(v.data(), index));
    } catch (...) {
        OutOfMemory();
        return 0;
    }
}

void SlGet(char* series, float* index) {
    if (DATA* s = FindSeries(series)) s->GetSlang(*index);
}

void SlPencilCurrent(char* series, char* pen) {
    DATA* s = FindSeries(series);
    PENCIL* p = pen ? FindNamedAs<PENCIL>(pen) : nullptr;
    if (s && p) s->PencilCurrent(p);
}

void SlGetCurrentPencil(char* series) {
    DATA* s = FindSeries(series);
    if (s && s->PencilCurrent()) SLang_push_string(s->PencilCurrent()->Name());
}

void SlMaxValue(char* series) {
    if (DATA* s = FindSeries(series)) s->GetMaxValueSlang();
}

void SlMinValue(char* series) {
    if (DATA* s = FindSeries(series)) s->GetMinValueSlang();
}

void SlMaxIndex(char* series) {
    if (DATA* s = FindSeries(series)) s->GetMaxIndexSlang();
}

void SlMinIndex(char* series) {
    if (DATA* s = FindSeries(series)) s->GetMinIndexSlang();
}

unsigned long RecordNumber(const int* record) {
    return *record < 0 ? ~0UL : static_cast<unsigned long>(*record);
}

void SlGetValueOfIndex(char* series, int* record) {
    if (DATA* s = FindSeries(series)) s->GetVISlang(RecordNumber(record));
}

// A script may write existing records or append one; a record number far
// past the end would make the series allocate and fill that much memory.
int SlSetValueOfIndex() {
    int record = 0;
    ScriptValue value;
    if (SLang_pop_int(&record) != 0 || !PopScriptValue(value)) return 0;
    PoppedName name;
    DATA* s = name.Series();
    if (s && record >= 0 && static_cast<unsigned long>(record) <= s->NumbElements()) {
        try {
            std::vector<unsigned char> v;
            if (ValueOf(s, value, v)) s->SetData(v.data(), static_cast<unsigned long>(record));
        } catch (...) {
            OutOfMemory();
        }
    }
    return record;
}

int SlNumbElements(char* series) {
    DATA* s = FindSeries(series);
    return s ? static_cast<int>(s->NumbElements()) : 0;
}

bool IsIntervalLabel(const OBJ* label) {
    return label && (std::strcmp(label->TypeObj(), "LABELINTERV") == 0 ||
                     std::strcmp(label->TypeObj(), "LABELYINTERV") == 0);
}

// The record of the k-th interval label of the series' list; 0 when none.
unsigned long IntervalRecord(DATA* s, int k) {
    LINK* list = s->LinkCurrent();
    if (!list || k < 0 || static_cast<unsigned long>(k) >= list->NumbElements()) return 0;
    int seen = 0;
    for (unsigned long i = 1; i < list->NumbElements(); ++i)
        if (IsIntervalLabel(*list->GetLabel(i)) && seen++ == k) return i;
    return 0;
}

int SlGetNumbBorder(char* series) {
    DATA* s = FindSeries(series);
    if (!s || !s->LinkCurrent()) return 0;
    LINK* list = s->LinkCurrent();
    int n = 0;
    for (unsigned long i = 1; i < list->NumbElements(); ++i)
        if (IsIntervalLabel(*list->GetLabel(i))) ++n;
    return n;
}

int SlGetIndexValue(char* series, float* index) {
    DATA* s = FindSeries(series);
    return s ? static_cast<int>(s->GetIndex(*index, 1)) : 0;
}

double SlGetValueIndex(char* series, int* record) {
    DATA* s = FindSeries(series);
    return s ? s->GetIndex(RecordNumber(record), 1) : 0.0;
}

void SlGetBorder(char* series, int* k) {
    DATA* s = FindSeries(series);
    if (!s) return;
    if (unsigned long i = IntervalRecord(s, *k)) SLang_push_float(s->LinkCurrent()->GetIndex(i));
}

char* SlGetTypeBorder(char* series, int* k) {
    DATA* s = FindSeries(series);
    if (!s) return const_cast<char*>("");
    unsigned long i = IntervalRecord(s, *k);
    return const_cast<char*>(i ? (*s->LinkCurrent()->GetLabel(i))->TypeObj() : "");
}

int SlGetSizeElement(char* series) {
    DATA* s = FindSeries(series);
    return s && s->SizeOfElement() >= 4 ? static_cast<int>(s->SizeOfElement() - 4) : 0;
}

}  // namespace

void RegisterDataTable() {
    if (!StartSlang(true)) std::printf("Unable to initialize S-Lang.\n\r");
    SLang_Error_Hook = SlangErrorRoutine;
    const SLtype S = SLANG_STRING_TYPE, F = SLANG_FLOAT_TYPE, I = SLANG_INT_TYPE;
    AddSlangTable("DataTable",
                  {
                      {".Set", SlangFunction(SlSet), kSlangInt, {}},
                      {".Get", SlangFunction(SlGet), kSlangVoid, {S, F}},
                      {".PencilCurrent", SlangFunction(SlPencilCurrent), kSlangVoid, {S, S}},
                      {".GetCurrentPencil", SlangFunction(SlGetCurrentPencil), kSlangVoid, {S}},
                      {".MaxValue", SlangFunction(SlMaxValue), kSlangVoid, {S}},
                      {".MinValue", SlangFunction(SlMinValue), kSlangVoid, {S}},
                      {".GetValueOfIndex", SlangFunction(SlGetValueOfIndex), kSlangVoid, {S, I}},
                      {".SetValueOfIndex", SlangFunction(SlSetValueOfIndex), kSlangInt, {}},
                      {".MaxIndex", SlangFunction(SlMaxIndex), kSlangVoid, {S}},
                      {".MinIndex", SlangFunction(SlMinIndex), kSlangVoid, {S}},
                      {".NumbElements", SlangFunction(SlNumbElements), kSlangInt, {S}},
                      {".GetNumbBorder", SlangFunction(SlGetNumbBorder), kSlangInt, {S}},
                      {".GetIndexValue", SlangFunction(SlGetIndexValue), kSlangInt, {S, F}},
                      {".GetValueIndex", SlangFunction(SlGetValueIndex), kSlangFloat, {S, I}},
                      {".GetBorder", SlangFunction(SlGetBorder), kSlangVoid, {S, I}},
                      {".GetTypeBorder", SlangFunction(SlGetTypeBorder), kSlangString, {S, I}},
                      {".GetSizeElement", SlangFunction(SlGetSizeElement), kSlangInt, {S}},
                  });
}
