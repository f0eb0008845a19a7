#pragma once
// What the defectoscope conversions and the DAT loader ask of the viewer
// they fill, beyond what every record viewer offers. The viewer lives above
// the records and implements this beside RecordViewerWindow; the walks find
// it with AsDefectoscopeViewer on the window the registry made.

#include <cstdint>
#include <vector>

#include "base/coil.h"

class DATAFLOAT;
class RecordViewerWindow;

// How each coil of a run was driven: 1 maximum, 0 minimum, 2 the coil is not
// used in the record. The exports write these bytes as they stand.
struct CoilModes {
    int8_t bigCurrent = 0;
    int8_t bigGain = 0;
    int8_t smallCurrent = 0;
    int8_t smallGain = 0;

    bool BigUsed() const { return bigCurrent != 2; }
    bool SmallUsed() const { return smallCurrent != 2; }
};

class DefectoscopeViewer {
  public:
    // Forgets the viewer when it is the active one, so that no pointer
    // outlives the window.
    virtual ~DefectoscopeViewer();

    // The window this viewer is.
    virtual RecordViewerWindow& Window() = 0;

    const CoilModes& Coils() const { return coils_; }
    void SetCoilModes(CoilModes coils) { coils_ = coils; }

    // Hides and disables the channel controls of a coil the record does not
    // use: the channel box, its number and its label.
    virtual void HideCoilControls(Coil coil) = 0;
    // Runs both channel handlers once: each channel curve is fitted to the
    // channel its box names, over the elements in view.
    virtual void ApplyChannels() = 0;

    // A channel curve that is drawn as a line, and the channel of which
    // coil's rows it shows now.
    struct ChannelShown {
        DATAFLOAT* curve;
        Coil coil;
        int channel;
    };
    virtual std::vector<ChannelShown> ChannelsShown() = 0;

  private:
    CoilModes coils_;
};

// The window's defectoscope side, or null when it is another viewer.
DefectoscopeViewer* AsDefectoscopeViewer(RecordViewerWindow* window);

// The defectoscope viewer the conversion, the DAT loader or the user worked
// with last; null when there is none or it was closed.
DefectoscopeViewer* ActiveDefectoscopeViewer();
void SetActiveDefectoscopeViewer(DefectoscopeViewer* viewer);
