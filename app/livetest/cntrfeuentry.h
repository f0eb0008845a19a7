#pragma once
// The entry of the photomultiplier's counting characteristic window: makes
// it, shows it modally over parent and destroys it.

class QWidget;

void ShowCountingCharacteristic(QWidget* parent);
