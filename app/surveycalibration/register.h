#pragma once
// Hands the survey window its calibration commands: "ЗК", "ЧК" (also the
// calibration read before a live survey), the key K and the key P.

void RegisterSurveyCalibration();
