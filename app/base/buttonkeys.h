#pragma once
// Enter on a button: the push button (or tool button) that has the focus is
// pressed by Enter as by Space, in every window, the main window included.
// A button framed as the default one is pressed by Enter: in a dialog with a
// default button, the frame follows the focus to the button Enter presses
// then and comes back when the focus leaves the buttons; outside a dialog no
// button is framed but the one that has the focus, since nothing else there
// takes Enter.

// Installs the keys once for the whole application (a QApplication exists).
void InstallButtonKeys();
