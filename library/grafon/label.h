#pragma once
// The marks of a series that live in its label list: a text with its font
// and colour, a draw type and a pen. LABELINTERV marks abscissa positions
// with vertical lines (a pair of them bounds the interval that cutting,
// smoothing, linking and export work on); LABELYINTERV marks ordinate values
// with horizontal lines. A label finds its series through its pen, whose
// parameter block holds the series name.

#include <cstdint>
#include <string>

#include "grafon/lf.h"
#include "grafon/obj.h"

class DATA;
class PENCIL;

// The font of a label created without one: 21 x 7 points, underlined.
LF DefaultLabelFont();

class LABEL : public OBJ {
  public:
    static constexpr const char* kClassName = "LABEL";

    // A null text is an empty one; a null font is the default font.
    LABEL(const std::string& name, OBJ* parent, const char* text, const LF* font, int colour,
          char drawType);
    // Deletes the label's pen.
    ~LABEL() override;

    // Draws nothing; the subclasses draw their marks. Always false.
    virtual bool Draw() { return false; }

    // Takes the pen over; a pen it replaces is handed back to its creator,
    // undeleted. A pen that already belongs to another object is refused.
    virtual void PencilCurrent(PENCIL* pen);
    virtual PENCIL* PencilCurrent() const { return pen_; }
    virtual void SetText(const char* text);
    virtual void SetTypeFontText(const LF* font);
    virtual void SetColorText(int colour) { colour_ = colour; }
    virtual void SetTypeDraw(char type) { drawType_ = type; }
    virtual const char* GetText() const { return text_.c_str(); }
    virtual LF GetTypeFontText() const { return font_; }
    virtual int GetColorText() const { return colour_; }
    virtual char GetTypeDraw() const { return drawType_; }

  protected:
    // What every Draw needs: the series, its surface and the abscissa
    // strip the last scroll exposed (the whole window otherwise).
    struct Frame {
        DATA* series;
        class PLANSHET* surface;
        int32_t typeDraw;  // the series' draw type
        float o0, oEnd;    // ordinate at the axis start and end
        float from, to;    // visible abscissa strip, from <= to
    };
    // False when the label has no pen, its series is missing or has no
    // surface or draw block. Updates the scroll mark.
    bool Prepare(int32_t& scrollMark, Frame& f);
    const LF& Font() const { return font_; }

  private:
    PENCIL* pen_ = nullptr;
    std::string text_;
    int32_t colour_ = 0;
    LF font_;
    char drawType_ = 0;
};

class LABELINTERV : public LABEL {
  public:
    static constexpr const char* kClassName = "LABELINTERV";
    // The text-ordinate bits that put the text at the start of the ordinate.
    static constexpr uint32_t kAtOrdinateStart = 0xFFFFFFFFu;

    LABELINTERV(const std::string& name, OBJ* parent, char drawType, const char* text,
                const LF* font, int colour);

    // Types 3 to 6: 3 lines at both positions; 4 also the text at the first;
    // 5 only the text; 6 a line at the first position and the text at the
    // top. Always false.
    bool Draw() override;

    int32_t ScrollMark = 0;
    float First;        // abscissa of the first line and of the text
    float Second;       // abscissa of the second line
    float TextOrdinat;  // ordinate of the text (see kAtOrdinateStart)
};

class LABELYINTERV : public LABEL {
  public:
    static constexpr const char* kClassName = "LABELYINTERV";
    // Width and centre bits meaning "the whole visible abscissa".
    static constexpr uint32_t kWholeWidth = 0xFF7FC99Eu;   // -3.4e38
    static constexpr uint32_t kWholeCentre = 0x7F7FC99Eu;  // 3.4e38

    LABELYINTERV(const std::string& name, OBJ* parent);

    // Draw type 3 or more: horizontal lines at both values. Always false.
    bool Draw() override;

    int32_t ScrollMark = 0;
    float First;
    float Second;
    float Spare = 0;  // kept for the caller, not drawn
    float Width;
    float Centre;
};

LABELINTERV* new_LABELINTERV(const std::string& name, OBJ* parent, char drawType, const char* text,
                             const LF* font, int colour);
void delete_LABELINTERV(LABELINTERV* label);
// A 1024-byte block for a label pen's series name; the pen that takes it
// as its parameter block frees it.
void* new_DATADRAWLABELINTERV();

// Builds the label "name&series" with its pen "name&series&pencil" and puts
// it into the series' label list at its position, keeping the list sorted.
// Null when the series or its list is missing.
LABELINTERV* Make_LabX(const std::string& name, DATA* series, int colour, int width, int style,
                       float position, char drawType, const char* text, const LF* font,
                       int textColour, float textOrdinat);
// The same for a value label; it has no text (text, font and textColour are
// not used).
LABELYINTERV* Make_LabY(const std::string& name, DATA* series, int colour, int width, int style,
                        float value, char drawType, const char* text, const LF* font,
                        int textColour, float spare, float lineWidth, float centre);

// By-name functions on labels under the root. An object of that name that
// is not a label (of the class each expects) is left alone.
void SetTypeDraw(const std::string& name, char drawType);
// 0 when no label bears the name.
char GetTypeDraw(const std::string& name);
// Moves an interval or value label; the list is not re-sorted.
void SetValue_LabY(const std::string& name, float first, float second);
// The outputs are untouched when no such label bears the name.
void GetValue_LabY(const std::string& name, float& first, float& second);

// The label ".SetBorder" adds: "series&интервал<n>" (n a process-wide
// counter) at the position, with a pen in the series' colour. Null when no
// series has the name.
LABELINTERV* SetBorder(const std::string& series, float position);
