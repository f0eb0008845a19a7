#pragma once

// Instrument family a survey window was built for; kept on the window so that
// its behaviour does not follow the device chosen later in the main window.
enum class SurveyFamily { Lof3S, Lof3T, Dielectric, Veron, Keb6, Keb7 };
