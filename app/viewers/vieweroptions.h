#pragma once
// What tells the curve viewers apart in their mouse and key editing, their
// curve text and their print. One implementation serves them all
// (viewermouse, plot/intervalmarks, viewerkeys, curvetext, viewerprint); each
// viewer class states its differences here.

#include <cstdint>
#include <functional>
#include <string>

#include "base/aglfile.h"
#include "grafon/planshet.h"

class CurveView;

// The numbers of the interval marks the device-data viewers make, and those
// of the converted-curves viewers: process-wide, 0 when the program starts,
// taken and then incremented for every mark, never reused. Shared by all the
// open windows of a class, so that no two marks get the same object name.
extern uint32_t MarkCounter;
extern uint32_t ConvertedMarkCounter;

// Which curves the status-bar read-out under the pointer lists, and how.
enum class ReadOutRule : uint8_t {
    // Neither the time curve nor the depth curve; a curve only inside its
    // own index range; ADC curves ("АЦП", "ацп") as whole numbers.
    DeviceData,
    // A time curve over depth is listed; no range test; three decimals.
    Converted,
    // No curve named "Время" at all; no range test; three decimals.
    Flowmeter,
    // No curve named "Время"; a curve only where the element under the
    // pointer has a next one; ADC and channel curves ("ADC", "АЦП", "ацп",
    // "I1", "I2", "H1", "H2", "A1", "A2") as whole numbers; the time in
    // whole seconds; nothing answering clears the status bar.
    Defectoscope,
};

struct ViewerEditOptions {
    // ViewerBusy keeps the mouse handlers out (depth linking runs).
    bool busyGuard = true;
    // Right clicks put and remove interval marks, Ctrl drags shift curves.
    bool marks = true;
    uint32_t* markCounter = &MarkCounter;
    // A right click with Shift still marks (otherwise Shift on an empty
    // place is the gauge test).
    bool markWithShift = false;
    // The Ctrl + left drag with marks asks "Растяжение по ..." (otherwise
    // "Сдвиг по ...", as without marks).
    bool stretchCaption = true;
    ReadOutRule readOut = ReadOutRule::DeviceData;
    // A read-out of the viewer's own (the depth recorder's), in place of
    // the rule: the status text for a point of the paint box.
    std::function<std::string(CurveView&, POSITIONPOINT)> readOutText;
    // Ctrl draws the drag line only in a view with a depth curve.
    bool guideLineNeedsDepth = false;
    // Alt and a left click start the curve text round trip.
    bool altTextRoundTrip = true;
    // The highlight and the repaint after a scroll follow the pointer
    // during drags too.
    bool highlightDuringDrags = false;
    // A Shift press arms the value drag with Ctrl held as well.
    bool valueDragIgnoresCtrl = false;
    // The dragged curve is left out of the saved picture (TYPEDRAW 2 for one
    // full redraw) and drawn over it while it moves.
    bool hideDuringValueDrag = false;
    // Each step of a value drag ends in a full redraw.
    bool valueDragRedraws = true;
    // The ordinate scale a restoring (leftward) rubber band gives a flat curve.
    float restoreScaleO = 0.1f;
    // A band saves the picture into snapshot slot 1 as well as slot 0.
    bool bandSavesSlot1 = true;
    // After a zooming band the scroll bar is set as the abscissa zoom button
    // sets it, rather than from the band's smallest index.
    bool bandScrollLikeZoom = false;
    // Alt is handled before Shift on an empty place.
    bool altBeforeShift = false;
    // The abscissa zoom clicks and the rubber band take the view's
    // multi-channel series along (their abscissa; their values stay), and
    // the cut key cuts them.
    bool multiChannelSeries = false;
    // A rubber band of no width or no height zooms, a zero scale becoming
    // 0.1 (otherwise it is refused).
    bool flatBandZooms = false;
    // Runs after a restoring (leftward) rubber band has refitted the series,
    // before the repaint.
    std::function<void(CurveView&)> afterBandRestore;
    // The keys N (mark text) and K (averages file) besides C and S.
    bool markTextAndAverages = true;
    // The key commands run when the key comes up (once per keystroke, auto
    // repeat aside) rather than when it goes down.
    bool keysOnRelease = false;

    // A left press with Shift on an empty place (the calibration protocol
    // of the device-data viewer); ctrl: Ctrl was held too.
    std::function<void(CurveView&, bool ctrl)> shiftLeftEmpty;
    // The same after a legend action made with Shift.
    bool shiftLeftAfterLegend = false;
    // A right press with Shift on an empty place (the gauge test).
    std::function<void(CurveView&)> shiftRightEmpty;
};

// Which elements the element-by-element table ("Шаг" 0) writes.
enum class TextElementRows : uint8_t {
    // From the element at the range's begin up to, not including, the
    // element at its end (the device-data viewer).
    BelowEndElement,
    // Every element; the range is not used (the converted-curves and
    // flowmeter viewers).
    AllElements,
    // From the element at or before the begin while its index is not above
    // the end (the defectoscope viewer).
    ThroughEnd,
};

struct CurveTextOptions {
    TextElementRows elementRows = TextElementRows::BelowEndElement;
};

// What tells one viewer's print from another's.
struct ViewerPrintOptions {
    std::string document = "VRTDOC";
    // Each next curve's pen is this much wider on paper than the one before.
    int penStep = 3;
    // Title fonts on paper: r x titleHeight by r x 7 (r printer dots per
    // screen dot).
    int titleHeight = 21;
    // A marked interval is fitted on one page only when the user says so
    // ("Интервал поместить на страницу ?"); otherwise always.
    bool askInterval = false;
    // The multi-channel series go on paper with the curves.
    bool multiChannelSeries = false;
    // After the print every title font is this high and 7 wide, upright
    // (0: each as it was before the print).
    int titleHeightAfter = 0;
    // Once a print has run this long, the progress window with "Прервать"
    // shows between its pages.
    int progressAfterMs = 1000;
};

// What tells one viewer's depth commands from another's (depthlinking).
struct ViewerDepthOptions {
    // The time curve "Время" gets depth copies of its own, as every other
    // time-indexed curve does.
    bool linkTimeCurve = false;
    // "Отменить" in an interval's dialog keeps that pair's marks where they
    // were and the linking goes on; otherwise it leaves the view as it was
    // before the linking.
    bool cancelKeepsMarks = false;
    // After a depth load every curve is fitted from the common first index
    // over the common span; otherwise each from its own first index at the
    // scale of the widest.
    bool loadFitsCommonOrigin = false;
    // The window is hidden from the end of the load's dialog until the
    // curves are fitted, then shown in front.
    bool hideWhileLoadFits = false;
    // A load that made no depth curve (cancelled, or a file that does not
    // read) leaves the view as it was, fits and all.
    bool unloadedKeepsView = false;
    // The load's range and fits take the view's multi-channel series along
    // (their abscissa; the rows keep their own layout).
    bool multiChannelSeries = false;
};

// What tells one viewer's "Сохранить" and "Экспорт" from another's
// (viewerexport).
struct ViewerSaveOptions {
    // A view zoomed by the rubber band saves the zoomed window as text.
    bool zoomedSavesText = true;
    // Once the time curve's indices are no longer those the record's
    // conversion gave, its elements no longer number the raw records: the
    // excerpt is refused and the export offered instead.
    bool refuseEditedTime = false;
    // The AGL export: the name clock of the viewer class (null: the
    // program-wide one).
    uint16_t* aglNameClock = nullptr;
    // The export "Сохранить" runs once the view holds a depth curve (null:
    // the LAS or AGL choice).
    std::function<void(CurveView&)> exportCommand{};
    // Curves whose names hold "Depth" stay out of the LAS and AGL lists.
    bool leaveOutDepthNamed = false;
    // The excerpt's record carries no start time (RecordStartMinutes 0),
    // whatever start the viewer's record holds.
    bool excerptWithoutStart = false;
    // The record name the LAS export proposes (null: the model's and the
    // date stamp, DefaultExportName).
    std::function<std::string(CurveView&)> lasRecordName{};
};
