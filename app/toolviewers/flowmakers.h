#pragma once
// The viewer makers of the flowmeter family ("Данные расходомера",
// flowviewer.h) and the noise-meter family ("Шумомер", noiseviewer.h).

// Registers both makers; each new viewer becomes DATADEVVISVUR or
// DATADEVVISNOISE.
void RegisterFlowmeterViewers();
