#pragma once
// The legend of a float curve: the axes, grid, titles and tick labels drawn
// around the curve's plot, laid out on its first drawing on a surface. The
// curve keeps the legend's settings (DataFloatLegParams) and hands them to
// Draw; the legend object keeps its layout and the frame settings.
//
// The first Draw on a surface takes the margins for the ordinate strip (on
// the left) and the abscissa strip (at the bottom) off the surface's frames
// and clears the plot; the later ones draw the strips, the grid and the
// tick labels. An unset title is drawn as an empty one and an unset font is
// the surface's default font; grids whose steps are not positive are left
// out (so are steps below a point, which would only paint the plot over).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grafon/lf.h"
#include "grafon/obj.h"
#include "grafon/planshet.h"

class DATAFLOAT;

// The legend settings of a float curve, set key by key with
// DataFloatLegParam and DataFloatLegParamTypeFont. A stands for the
// abscissa, O for the ordinate, B for major (big) and S for minor (small)
// grid lines. An unset title is empty (no value); a title starting with '~'
// hides itself and its strip.
struct DataFloatLegParams {
    std::optional<std::string> TITLEA;
    std::unique_ptr<LF> FONTA;  // abscissa title and tick labels
    int32_t COLORA = 0;
    int32_t WIDTHA = 0;
    int32_t TYPEA = 0;
    char TYPEDRAWA = 0;  // tick labels: 1 time, 2 date and time, else numbers

    std::optional<std::string> TITLEO;
    std::unique_ptr<LF> FONTO;  // ordinate title and range values
    int32_t COLORO = 0;
    int32_t WIDTHO = 0;
    int32_t TYPEO = 0;
    char TYPEDRAWO = 0;  // 0 title only, 1 title and bracket, 2 bracket and title at the edge
    int32_t BGCOLORO = 0;

    std::unique_ptr<LF> FONTAB;
    int32_t COLORAB = 0, WIDTHAB = 0, TYPEAB = 0;
    float DELTAB = 0;  // major vertical grid and tick label spacing
    std::unique_ptr<LF> FONTAS;
    int32_t COLORAS = 0, WIDTHAS = 0, TYPEAS = 0;
    float DELTAS = 0;
    std::unique_ptr<LF> FONTOB;
    int32_t COLOROB = 0, WIDTHOB = 0, TYPEOB = 0;
    float DELTOB = 0;
    std::unique_ptr<LF> FONTOS;
    int32_t COLOROS = 0, WIDTHOS = 0, TYPEOS = 0;
    float DELTOS = 0;

    // The surface the curve is being drawn on, set by the curve's Draw.
    PLANSHET* surface = nullptr;

    // The font of a title key ("TITLEA", "TITLEO", "TITLEAB", "TITLEAS",
    // "TITLEOB", "TITLEOS"), or null for another key.
    std::unique_ptr<LF>* Font(const char* title);
};

// The empty base of the curve legends.
class LEGEND : public OBJ {
  public:
    static constexpr const char* kClassName = "LEGEND";

    explicit LEGEND(const std::string& name, OBJ* parent = nullptr);

    // Draws with the owner's settings; false after a layout pass.
    virtual bool Draw(void*) { return false; }

    int32_t ScrollMarkA = 0;  // the surface's scroll counts at the last drawing
    int32_t ScrollMarkO = 0;
    // The surface the margins were computed for; null lays out at the next Draw.
    PLANSHET* LayoutSurface = nullptr;
};

class LEGENDFLT : public LEGEND {
  public:
    static constexpr const char* kClassName = "LEGENDFLT";

    LEGENDFLT(const std::string& name, DATAFLOAT* curve);

    // parameters: the curve's DataFloatLegParams, whose surface the curve
    // has set. False after a layout pass (or with nothing to draw on),
    // true after drawing.
    bool Draw(void* parameters) override;
    // Clears the layout surface so that the next Draw lays out again.
    virtual int Tune(void*);
    // Hit test with a HitQuery (type "LEGENDFLT"): writes the part under the
    // point into its zone (1 the bracket, 2 the lower and 3 the upper range
    // value, 4 the rest of the ordinate strip, 5 the abscissa strip, 255
    // none) and returns the legend, or null when no test could be made.
    OBJ* FindObj(const char* type, void* query) override;

    // Parts of the hit test.
    enum Zone : uint8_t {
        kBracket = 1,
        kLowerValue = 2,
        kUpperValue = 3,
        kOrdinatStrip = 4,
        kAbscissStrip = 5,
        kNone = 0xFF,
    };

    DATAFLOAT* Curve = nullptr;
    int32_t COLORFRAME = 0;
    int32_t TYPEFRAME = 0;
    int32_t WIDTHFRAME = 0;                // bevelled border of the ordinate strip
    REGIONPOINT FullAbsciss, FullOrdinat;  // the surface's frames before the margins
    REGIONPOINT PlotAbsciss, PlotOrdinat;  // the frames saved at the start of drawing
    int32_t BottomMargin = 0;
    int32_t LeftMargin = 0;
    int32_t OrdinatParts[3] = {};
    int32_t AbscissParts[3] = {};
    int32_t Gap = 2;
    int32_t TickLength = 0;
    float LowerValue = 0;  // the ordinate range shown at the last drawing
    float UpperValue = 0;

  private:
    bool Layout(DataFloatLegParams& p, PLANSHET* s);
    bool DrawLegend(DataFloatLegParams& p, PLANSHET* s);
    void DrawGrid(DataFloatLegParams& p, PLANSHET* s);
    void DrawAbscissStrip(DataFloatLegParams& p, PLANSHET* s, int dx);
    void DrawOrdinatStrip(DataFloatLegParams& p, PLANSHET* s);
};

// The tick label of an abscissa value in minutes: " dd:hh:mm:ss", the
// seconds truncated; with decimals, " dd:hh:mm:ss.f" to that many places.
std::string TimeTickText(double minutes, int decimals = 0);
// The two rows of a date tick label, for a time in seconds of the epoch:
// " dd.mm.yyyy" and " hh:mm:ss" in local time (" hh:mm:ss.f" with
// decimals); false when the time cannot be converted.
bool DateTickText(double seconds, std::string& date, std::string& time, int decimals = 0);

// Key setters of a curve's legend, by the curve's exact name; unknown names
// and keys change nothing. value points to an int32 for colour, width, type
// and frame keys, a float for "DELTAB", "DELTAS", "DELTOB", "DELTOS", a char
// for "TYPEDRAWA" and "TYPEDRAWO", and is the text itself for "TITLEA" and
// "TITLEO".
void DataFloatLegParam(const std::string& series, const char* key, const void* value);
void DataFloatLegParam(DATAFLOAT* curve, const char* key, const void* value);
// Sets one field of a title's font, created zero-filled on first use.
void DataFloatLegParamTypeFont(const std::string& series, const char* title, const char* fontKey,
                               const void* value);
void DataFloatLegParamTypeFont(DATAFLOAT* curve, const char* title, const char* fontKey,
                               const void* value);

// Sets one field of a font record by its key: "HEIGHT", "WIDTH",
// "ESCAPEMENT", "ORIENTATION", "WEIGHT" (value points to an int32),
// "ITALIC" to "PITCHANDFAMILY" (a byte), "FACENAME" (the text, cut to fit).
// False for another key.
bool SetFontKey(LF& font, const char* key, const void* value);

// How a key's value travels: as an int32, a float, a byte or a text.
enum class KeyValue { Unknown, Int, Float, Byte, Text };
KeyValue LegParamValueKind(const char* key);
KeyValue FontKeyValueKind(const char* key);
