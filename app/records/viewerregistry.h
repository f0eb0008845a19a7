#pragma once
// The windows a converted record opens in, one maker per family of viewer.
// The viewers live above the conversion, so each viewer class registers its
// own maker here (at start-up, or in a test) and the conversion asks for one
// by family; a family nobody registered makes no window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/instrumentcolumns.h"  // ViewerFamily: a column of the instrument table
#include "records/devicerecord.h"

// What the conversion sees of a viewer it made: the names its curves carry,
// the values it writes, and the show at the end. The window belongs to
// itself (it is deleted when closed); the caller keeps no pointer past the
// conversion.
class RecordViewerWindow {
  public:
    virtual ~RecordViewerWindow() = default;

    // Every object of the viewer ends in '&' and this (its surface: this
    // itself); a curve "P" of the viewer is "P&" + ViewPrefix.
    std::string ViewPrefix;
    uint16_t ViewerDeviceNumber = 0;
    // 1: the next paint redraws everything.
    uint16_t RedrawRequest = 0;
    // The common abscissa scale of the view (the time curve's SCALEA).
    float AbscissaScale = 0.04f;
    DeviceRecord Record;
    // Where in the converted dump each record of the time curve lies, when
    // the conversion stepped over separators; empty when each record follows
    // the one before it. An excerpt takes its bytes from there.
    std::vector<uint32_t> RecordOffsets;

    // "%s (%u)" of the record title and the viewers' counter.
    virtual std::string Caption() const = 0;
    // Shows the filled window and paints it in full.
    virtual void ShowRecord() = 0;
    // Lays the window out as it will be shown, with the legends of the
    // curves made since it was built, so the curves are fitted to the plot
    // they are shown in.
    virtual void LayOutAsShown() {}
};

// Makes a viewer for a record: its title captions the window, its model
// chooses the curves.
using ViewerMaker = std::function<RecordViewerWindow*(const DeviceRecord& record)>;

// A second registration for a family replaces the first; an empty maker
// removes it.
void RegisterViewerMaker(ViewerFamily family, ViewerMaker maker);
// What a viewer is built for when no record is given: the title of the
// record in hand and the instrument's model (DeviceModelName).
DeviceRecord RecordForNewViewer();
// A new viewer of the family built for the record (and CommandLineOptions),
// or null when none is registered.
RecordViewerWindow* MakeRecordViewer(ViewerFamily family,
                                     const DeviceRecord& record = RecordForNewViewer());
// The name of the family's viewer, for telling the user which is missing.
const char* ViewerFamilyName(ViewerFamily family);
