#pragma once
// The two coils of a magnetic defectoscope: the big one and the small one.
// The scenario programs, the conversions and the viewer all name them so.

enum class Coil { Big, Small };
