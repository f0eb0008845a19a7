#pragma once
// The key commands of a curve viewer, by virtual-key code (base/plotkeys.h),
// so that they work under any keyboard layout: C cuts the marked pairs out
// of every curve, S smooths the highlighted curve inside them, N edits the
// text of the mark under the pointer, K writes the averages of equally
// labelled pairs into a file and opens it in the program's text editor.
// And the "Т" switch of the gauge viewers, which hides or shows the
// temperature curve and fits the gauge curves to the window again.

#include <QtCore/qnamespace.h>

#include <filesystem>
#include <string>

class CurveView;

void ViewerKeyDown(CurveView& viewer, int key, Qt::KeyboardModifiers shift);

// The averages file of a viewer: "<model>(<number>)(<date stamp>).klb" in
// the work folder.
std::filesystem::path MarkAveragesFile(const CurveView& viewer, const std::string& dateStamp);
// Writes the file (Windows-1251, CR LF) and opens it in the editor, waiting,
// when a value was written. False when the file could not be written.
bool WriteMarkAverages(CurveView& viewer, bool threeDecimals, const std::string& dateStamp);
// Writes text (LF line ends) as the averages file in Windows-1251 with CR LF
// and, when wrote, opens it in the text editor; false, told, when it cannot
// be written.
bool SaveMarkAveragesFile(CurveView& viewer, const std::string& text, bool wrote,
                          const std::string& dateStamp);

// The "Т" switch: the first character of the "T" curve's title says whether
// it is shown.
void TemperatureSwitch(CurveView& viewer);
