/*
 * Keeps a non-owning pointer to the active defectoscope viewer, cleared when that viewer is
 * destroyed, and finds a window's defectoscope side by a run-time cast.
 */
#include "records/defectoscopeviewer.h"

#include "records/viewerregistry.h"

namespace {

// Read and written on the window's thread only.
DefectoscopeViewer* activeViewer = nullptr;

}  // namespace

DefectoscopeViewer::~DefectoscopeViewer() {
    if (activeViewer == this) activeViewer = nullptr;
}

DefectoscopeViewer* AsDefectoscopeViewer(RecordViewerWindow* window) {
    // A null window gives null too.
    return dynamic_cast<DefectoscopeViewer*>(window);
}

DefectoscopeViewer* ActiveDefectoscopeViewer() { return activeViewer; }

void SetActiveDefectoscopeViewer(DefectoscopeViewer* viewer) { activeViewer = viewer; }
