#pragma once
// A window shown maximized for the first time, drawn in full once. Before it
// shows, it takes the geometry maximizing will give it and its children are
// laid out at that size, so that what is laid out and fitted then is what it
// shows at (a window shown at another size is laid out and painted again
// when the maximized size arrives). Showing then takes the updates it asked
// for at once, so that the paint the window system asks for once the window
// is shown covers them and is its only full paint. Restored from maximized
// the first time, such a window takes three quarters of the screen, its
// title bar on it, rather than the maximized size the desktop would give it
// back (with its title bar above the screen).

class QWidget;

// For a hidden top-level window; a child widget is left as it is.
void TakeMaximizedGeometry(QWidget* window);
void ShowMaximizedOnce(QWidget* window);
