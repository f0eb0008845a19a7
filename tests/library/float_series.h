/*
 * Stores each point as an eight-byte record, a float index and a float value, and overrides the
 * base's comparison, storing and script-push methods. The constructor sets the record size before
 * it hands over the null value, which becomes record 0, so the points themselves count from 1.
 * Values are read through Float, which copies the bytes out instead of casting the pointer.
 */
#pragma once
// A series of float values, ordered as a float curve orders them, with the
// script hooks run the way a float curve runs them. Tests use it to drive
// the series base and the interpreter tables without the drawing classes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/data.h"
#include "grafon/slang.h"

class FloatSeries : public DATA {
public:
    explicit FloatSeries(const std::string& name, OBJ* parent = nullptr) : DATA(name, 0, parent) {
        SizeOfElement(8);
        const float null = NoValue();
        NullValue(&null);
    }

    using DATA::GetData;
    using DATA::SetData;

    // Gives 1, -1 or 0 for a pair that has an order and 2 for one that has none. Equal bits give 0
    // even for a NaN, while 0.0f and -0.0f differ in bits yet neither is greater, so they give 2.
    int Compare(const void* a, const void* b) override {
        if (!a || !b) return 2;
        if (std::memcmp(a, b, 4) == 0) return 0;
        const float x = Float(a), y = Float(b);
        if (x > y) return 1;
        if (x < y) return -1;
        return 2;
    }

    // Passes local copies to the set hook and stores what they hold afterwards, so the caller's
    // value is left as it was.
    unsigned long SetData(const void* v, float x) override {
        float value = Float(v);
        SlangSetHook(SetHookName, value, x);
        return DATA::SetData(&value, x);
    }

    void GetSlang(float x) override { Push(GetData(x, 1)); }
    void GetMaxValueSlang() override { Push(MaxValue()); }
    void GetMinValueSlang() override { Push(MinValue()); }
    void GetMaxIndexSlang() override { SLang_push_float(*MaxIndex()); }
    void GetMinIndexSlang() override { SLang_push_float(*MinIndex()); }
    void GetVISlang(unsigned long i) override { Push(GetData(i, 1)); }

    unsigned long Add(float x, float v) { return SetData(&v, x); }
    float ValueAt(float x) { return Float(GetData(x, 0)); }
    float Value(unsigned long i) { return Float(GetData(i, 0)); }
    bool IsNullAt(unsigned long i) { return std::bit_cast<uint32_t>(Value(i)) == kNoValueBits; }
    std::vector<float> Indices() {
        std::vector<float> out;
        for (unsigned long i = 1; i < NumbElements(); ++i) out.push_back(GetIndex(i, 0));
        return out;
    }
    std::vector<float> Values() {
        std::vector<float> out;
        for (unsigned long i = 1; i < NumbElements(); ++i) out.push_back(Value(i));
        return out;
    }

    static float Float(const void* p) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }

private:
    void Push(const void* v) { SLang_push_float(Float(v)); }
};
