#pragma once
// A defectoscope DAT file (datexport.h) loaded into a new defectoscope
// viewer along depth. The frame layout (DatModel) is recognised from the
// content, first match: the 10-byte scenario header (datexport.h) →
// DatModel::FelNmAd (400-byte frames); bytes 0 and 1 equal to bytes 614 and
// 615 → DatModel::FelA (614-byte frames); the floats at 112 and 116 equal →
// DatModel::FelOrp1, otherwise DatModel::FelOrp (232-byte frames). A test
// that would read past the file is no match. The file keeps no model name:
// it loads as the model the instrument table gives its layout, so a file of
// a model that shares a layout with another (the 232-byte writer makes
// channels 26 and 27 equal) loads as that other model; the writer's channel
// exchanges stay as written.
//
// A ВЕРОН survey's DAT (IsVeronSurveyDat) is no defectoscope run: it is
// refused with a word rather than shown as probe channels along depth.
//
// Each whole frame adds one point at its depth to every curve of its layout;
// a frame of negative depth adds none (but in the scenario layout). When
// every depth is the same, the elements take their numbers as index.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/instrumentcolumns.h"
#include "base/windowthread.h"
#include "records/devicerecord.h"

// DatModel: base/instrumentcolumns.h; the model a layout loads as is the
// instrument table's row of that DatModel.

struct DatFile {
    DatModel model = DatModel::FelOrp;
    std::string modelName;
    size_t header = 0;
    size_t frameBytes = 0;
    size_t frames = 0;  // whole frames in the file
    // Per frame kept: its depth and scalars (empty where the layout lacks
    // them).
    std::vector<float> depth;
    std::vector<float> p, t, tp, ib, h, is;
    // Records of the multi-channel series: the depth, then the channels.
    size_t bigChannels = 0;
    size_t smallChannels = 0;
    std::vector<float> big;
    std::vector<float> small;
};

// The model of a file's bytes.
DatModel DatModelOf(std::span<const uint8_t> bytes);

// Whether the bytes are, beyond doubt, a ВЕРОН survey's DAT as the survey
// window writes it (datexport.h): 232-byte frames like the ОРП models', but
// with floats 39..56 (bytes 156..227), where the ОРП frames hold the small
// probe's channels 9..26, zero in every frame, and some ADC code or reading
// of floats 30..38 not zero. A file that could as well be an ОРП view
// without probe data is not told apart: it loads as the layout reading
// gives it.
bool IsVeronSurveyDat(std::span<const uint8_t> bytes);
// The file read into arrays; progress, when given, gets a percentage now and
// then.
DatFile ReadDatFile(std::span<const uint8_t> bytes, const std::function<void(int)>& progress = {});

// The file in the record (its dump, the path in RecordTitle) read on the
// channel's thread and shown in a new defectoscope viewer made on the
// window's thread. Returns what the user is told: the file holds no whole
// frame, or there is no defectoscope viewer (then nothing opens); empty when
// the viewer was shown.
std::string LoadDatFile(const DeviceRecord& record, WindowChannel& channel);
