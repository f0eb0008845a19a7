#pragma once
// The windows a converted record opens in, one maker per family of viewer.
// The viewers live above the conversion, so each viewer class registers its
// own maker here (at start-up, or in a test) and the conversion asks for one
// by family; a family nobody registered makes no window.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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
    // itself); a curve "P" of the viewer is "P&" + ViewPrefix().
    const std::string& ViewPrefix() const { return viewPrefix_; }
    uint16_t ViewerDeviceNumber() const { return deviceNumber_; }
    void SetViewerDeviceNumber(uint16_t number) { deviceNumber_ = number; }
    // The next paint redraws everything.
    void RequestRedraw() { redrawRequest_ = true; }
    bool RedrawRequested() const { return redrawRequest_; }
    // The common abscissa scale of the view (the time curve's SCALEA).
    float AbscissaScale() const { return abscissaScale_; }
    void SetAbscissaScale(float scale) { abscissaScale_ = scale; }
    // The viewer's own copy of the record it shows; its saves and exports
    // hand this on.
    const DeviceRecord& Record() const { return record_; }
    void SetRecord(DeviceRecord record) { record_ = std::move(record); }
    // Where in the converted dump each record of the time curve lies, when
    // the conversion stepped over separators; empty when each record follows
    // the one before it. An excerpt takes its bytes from there.
    const std::vector<uint32_t>& RecordOffsets() const { return recordOffsets_; }
    void SetRecordOffsets(std::vector<uint32_t> offsets) { recordOffsets_ = std::move(offsets); }

    // "%s (%u)" of the record title and the viewers' counter.
    virtual std::string Caption() const = 0;
    // Shows the filled window and paints it in full.
    virtual void ShowRecord() = 0;
    // Lays the window out as it will be shown, with the legends of the
    // curves made since it was built, so the curves are fitted to the plot
    // they are shown in.
    virtual void LayOutAsShown() {}

  protected:
    void SetViewPrefix(std::string prefix) { viewPrefix_ = std::move(prefix); }
    void ClearRedrawRequest() { redrawRequest_ = false; }
    DeviceRecord& OwnRecord() { return record_; }

  private:
    std::string viewPrefix_;
    uint16_t deviceNumber_ = 0;
    bool redrawRequest_ = false;
    float abscissaScale_ = 0.04f;
    DeviceRecord record_;
    std::vector<uint32_t> recordOffsets_;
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
