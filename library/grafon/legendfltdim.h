#pragma once
// The legend of a multi-channel series: axes, grid, titles and range values
// around the series' plot, chosen by the draw type of the series' pen
// (ordinary axes for the single-row curve, a channel scale for the traces).
// Like the float curve's legend it lays out on its first Draw on a surface
// (taking its margins off the surface's frames) and draws on the later ones.

#include <cstdint>
#include <memory>

#include "grafon/legendflt.h"

class DATAFLOATDIM;
class PENCIL;

// The legend settings of a multi-channel series: those of a float curve
// plus the bottom strip's background, the legend-list title and colour
// (kept for scripts, not drawn) and the pen the series draws with.
struct DataFloatDimLegParams : DataFloatLegParams {
    int32_t BGCOLORA = 0;
    std::unique_ptr<LF> FONTLEG;
    int32_t COLORLEG = 0;
    // The series' pen, set by the series' Draw with the surface.
    PENCIL* pen = nullptr;

    // The font of a title key: the float curve's titles and "TITLELEG".
    std::unique_ptr<LF>* Font(const char* title);
};

class LEGENDFLTDIM : public LEGEND {
  public:
    static constexpr const char* kClassName = "LEGENDFLTDIM";

    LEGENDFLTDIM(const std::string& name, DATAFLOATDIM* series);

    // parameters: the series' DataFloatDimLegParams with its surface and pen
    // set. False after a layout pass, for a draw type without a legend or
    // with nothing to draw on; true after drawing.
    bool Draw(void* parameters) override;
    // Clears the layout surface so that the next Draw lays out again.
    virtual int Tune(void*);
    // Hit test with a HitQuery (type "LEGENDFLTDIM"); writes the part under
    // the point into its zone (255 none) and returns the legend when a part
    // was hit.
    OBJ* FindObj(const char* type, void* query) override;

    // Draw types that have a legend.
    static bool Axes(int type) { return type == 7; }
    static bool ChannelScale(int type) { return type == 3 || type == 12; }
    static bool Polar(int type) { return type >= 8 && type <= 11; }
    static bool Ruled(int type) { return type >= 13 && type <= 15; }

    DATAFLOATDIM* Series = nullptr;
    int32_t COLORFRAME = 0;
    int32_t TYPEFRAME = 0;
    int32_t WIDTHFRAME = 0;
    REGIONPOINT FullAbsciss, FullOrdinat;    // the surface's frames before the margins
    REGIONPOINT ScaleAbsciss, ScaleOrdinat;  // saved while drawing a channel scale
    REGIONPOINT PlotAbsciss, PlotOrdinat;    // saved while drawing the axes
    int32_t BottomMargin = 0;
    int32_t LeftMargin = 0;
    int32_t OrdinatParts[3] = {};  // title room, pen room, label height
    int32_t AbscissParts[3] = {};
    int32_t Gap = 2;
    int32_t SecondGap = 2;
    int32_t ThirdGap = 2;
    float LowerValue = 0;  // the ordinate range shown at the last drawing of the axes
    float UpperValue = 0;

  private:
    int DrawType(const DataFloatDimLegParams& p) const;
    void Layout(DataFloatDimLegParams& p, PLANSHET* s, int type);
    void DrawAxes(DataFloatDimLegParams& p, PLANSHET* s);
    void DrawScale(DataFloatDimLegParams& p, PLANSHET* s);
    void DrawAbsciss(DataFloatDimLegParams& p, PLANSHET* s, int dx, bool scale);
    void DrawCaption(DataFloatDimLegParams& p, PLANSHET* s);
    // The polar rosette: a frame, twelve spokes with compass labels, value
    // rings and the row caption; margins on all four sides.
    void LayoutPolar(DataFloatDimLegParams& p, PLANSHET* s);
    void DrawRosette(DataFloatDimLegParams& p, PLANSHET* s);
    // Ruled scales: bevelled strips left and below with big and small ticks,
    // step values and grid lines across the plot.
    void LayoutRuled(DataFloatDimLegParams& p, PLANSHET* s);
    void DrawRuled(DataFloatDimLegParams& p, PLANSHET* s);
    // Hit test of the rosette: 1 the abscissa title, 2 the value beside the
    // centre, 3 the value right of the middle.
    OBJ* FindPolar(DataFloatDimLegParams& p, HitQuery& q);
};

// The caption of a polar row: format is the ordinate title, which may hold
// one float conversion (flags, a width and a precision of at most two
// digits, one of "eEfFgGaA") for the row's index, "%%" standing for a
// percent sign. Any other title is shown as it is written.
std::string RowCaption(const std::string& format, double index);

// Key setters of a series' legend, by the series' exact name (unknown names
// and keys change nothing): the float curve's keys plus "BGCOLORA" and
// "COLORLEG", with values as DataFloatLegParam takes them.
void DataFloatDimLegParam(const std::string& series, const char* key, const void* value);
void DataFloatDimLegParam(DATAFLOATDIM* series, const char* key, const void* value);
// Sets one field of a title's font (the float curve's titles and
// "TITLELEG"); the font is created zero-filled on first use, even when the
// font key is unknown.
void DataFloatDimLegParamTypeFont(const std::string& series, const char* title, const char* fontKey,
                                  const void* value);
void DataFloatDimLegParamTypeFont(DATAFLOATDIM* series, const char* title, const char* fontKey,
                                  const void* value);
