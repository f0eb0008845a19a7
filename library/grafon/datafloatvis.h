#pragma once
// Building a drawn float curve from one parameter record, the key setter of
// its pen's draw block, and the functions that address series by name.
//
// By-name functions act only on objects of the class they expect (a pen
// that bears a curve's name is not a series), and do nothing, returning 0,
// when no such object bears the name.

#include <cstdint>
#include <string>

#include "grafon/datafloat.h"

// A font as the builder record gives it.
struct make_font {
    std::string FACENAME;
    int32_t HEIGHT = 0;
    int32_t WIDTH = 0;
    int32_t ORIENTATION = 0;
    int32_t ESCAPEMENT = 0;
};

// The builder's parameter record; a default-constructed record is all zero
// and empty.
struct make_datafloat {
    std::string series;     // first part of the curve's name
    std::string planshet;   // an existing surface; second part of the name
    uint32_t capacity = 0;  // bytes reserved for the records
    uint32_t growth = 0;    // extra bytes per reallocation
    std::string typeIndex;
    std::string typeData;
    std::string pencilPrefix;  // the pen is this prefix and the curve's name
    int32_t penWIDTH = 0;
    int32_t penCOLOR = 0;
    int32_t penSTYLE = 0;
    int32_t TYPEDRAW = 0;
    float BEGGRENA = 0;
    float BEGGRENO = 0;
    float SCALEA = 0;
    float SCALEO = 0;
    make_font valueFont;  // value labels
    int32_t COLORA = 0, COLORO = 0, BGCOLORO = 0;
    int32_t BGCOLORA = 0;  // not used by a float curve
    int32_t COLORAS = 0, COLOROS = 0, COLORAB = 0, COLOROB = 0;
    int32_t WIDTHA = 0, WIDTHO = 0, WIDTHAS = 0, WIDTHOS = 0, WIDTHAB = 0, WIDTHOB = 0;
    int32_t TYPEA = 0, TYPEO = 0, TYPEAS = 0, TYPEOS = 0, TYPEAB = 0, TYPEOB = 0;
    float DELTAB = 0, DELTAS = 0, DELTOB = 0, DELTOS = 0;
    std::string TITLEA;
    std::string TITLEO;
    int32_t TYPEDRAWA = 0;
    int32_t TYPEDRAWO = 0;
    make_font fontTITLEO, fontTITLEA, fontTITLEAB, fontTITLEAS, fontTITLEOB, fontTITLEOS;
    int32_t COLORFRAME = 0, TYPEFRAME = 0, WIDTHFRAME = 0;
};

// Creates the curve "series&planshet" under the root with its pen, draw
// block and legend settings, attached to the surface when one of that name
// exists (without one it is never drawn).
DATAFLOAT* Make_DataFloatVis(const make_datafloat* record);
// Applies the pen, draw block, surface and legend settings of the record to
// an existing curve; a new pen replaces the current one, which stays under
// the root. Returns the curve.
DATAFLOAT* Set_DataFloatVisParam(DATAFLOAT* curve, const make_datafloat* record);
// Creates a parentless curve of that name.
void Objfloat(const std::string& name);

// Sets one entry of the draw block of the pen of that exact name, creating
// the block when needed: "SCALEO", "SCALEA", "BEGGRENO", "BEGGRENA" (float),
// "TYPEDRAW" (int32), and the value-label font keys (grafon/legendflt.h).
void DataDrawFltPencil(const std::string& pen, const char* key, const void* value);
// The value-label font keys, on the draw block of the curve's current pen;
// nothing when the curve has no pen with a draw block.
void DataFloatTypeFont(const std::string& series, const char* fontKey, const void* value);

// The series (of any series class) of that exact name, and the surface.
PLANSHET* FindSurface(const std::string& name);

// value points to a value of the series' size; index to a float. Returns
// the record number written.
unsigned long Set(const std::string& series, const void* value, const void* index);
// The getters hand their answer to the interpreter's stack.
void Get(const std::string& series, const void* index);
void CurrentPencil(const std::string& series, const std::string& pen);
void CurrentPlanshet(const std::string& series, const std::string& planshet);
void GetMaxValue(const std::string& series);
void GetMinValue(const std::string& series);
void GetMaxIndex(const std::string& series);
void GetMinIndex(const std::string& series);
void GetValueOfIndex(const std::string& series, const void* record);
unsigned long SetValueOfIndex(const std::string& series, const void* value, const void* record);
unsigned long GetNumbElemnents(const std::string& series);
unsigned long GetNumbBorder(const std::string& series);
void GetBorder(const std::string& series, const void* k);
unsigned long GetIndexValue(const std::string& series, const void* index);
