#pragma once
// A defectoscope viewer for the conversion and DAT tests of this layer: it
// makes the curves the defectoscope viewer makes for the record's model
// ("Время", TP, P, T, "БД" and "МД" of the model's channel counts, A1, A2,
// with "/all" the codes, H for ФЕЛ-НМ-АС, H, IB and IS for ФЕЛ-НМ-АД), and
// records what the conversion asks of it.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "records/defectoscopeviewer.h"
#include "records/viewerregistry.h"

namespace defectoscopetest {

class TestViewer : public RecordViewerWindow, public DefectoscopeViewer {
  public:
    explicit TestViewer(const DeviceRecord& record) : title(record.RecordTitle) {
        SetViewPrefix("DATADEVVIS" + record.RecordTitle + " (" + std::to_string(++made) + ")");
        const Instrument* row = FindInstrument(record.ModelName);
        const DefectoscopeFrames frames = row ? row->defectoscope : DefectoscopeFrames::None;
        size_t big = 100, small = 50;
        if (frames == DefectoscopeFrames::FelNmAd) big = 51, small = 42;
        if (frames == DefectoscopeFrames::Orp) big = small = 27;
        std::vector<std::string> names{"Время", "TP", "P", "T", "A1", "A2"};
        if (CommandLineOptions.find("/all") != std::string::npos)
            names.insert(names.end(), {"TАЦП", "PАЦП", "TPАЦП"});
        if (frames == DefectoscopeFrames::FelNmAs) names.push_back("H");
        if (frames == DefectoscopeFrames::FelNmAd) names.insert(names.end(), {"H", "IB", "IS"});
        for (const std::string& n : names) new_DATAFLOAT(n + "&" + ViewPrefix(), 64, nullptr);
        new_DATAFLOATDIM("БД&" + ViewPrefix(), big, 4 * (big + 1), nullptr, 1, false, false, false,
                         false);
        new_DATAFLOATDIM("МД&" + ViewPrefix(), small, 4 * (small + 1), nullptr, 1, false, false,
                         false, false);
        all().push_back(this);
    }
    ~TestViewer() override {
        for (const char* n : {"Время", "Глубина", "TP", "P", "T", "A1", "A2", "TАЦП", "PАЦП",
                              "TPАЦП", "H", "IB", "IS", "БД", "МД"})
            if (OBJ* o = FindNamed(std::string(n) + "&" + ViewPrefix())) delete_OBJ(o);
    }

    RecordViewerWindow& Window() override { return *this; }
    std::string Caption() const override { return ViewPrefix().substr(10); }
    void ShowRecord() override { ++shown; }
    void HideCoilControls(Coil coil) override { hidden.push_back(coil); }
    void ApplyChannels() override { ++channelsApplied; }
    // Its "A1" and "A2" are plain curves, no channel curves.
    std::vector<ChannelShown> ChannelsShown() override { return {}; }

    DATAFLOAT* Curve(const char* name) const {
        return FindNamedAs<DATAFLOAT>(std::string(name) + "&" + ViewPrefix());
    }
    DATAFLOATDIM* Vectors(const char* name) const {
        return FindNamedAs<DATAFLOATDIM>(std::string(name) + "&" + ViewPrefix());
    }
    // Channel c of element i of a vector curve.
    float Channel(const char* name, unsigned long i, size_t c) const {
        DATAFLOATDIM* d = Vectors(name);
        float v;
        std::memcpy(&v, static_cast<const char*>(d->GetData(i, 0)) + 4 * c, 4);
        return v;
    }
    uint32_t ChannelBits(const char* name, unsigned long i, size_t c) const {
        DATAFLOATDIM* d = Vectors(name);
        uint32_t v;
        std::memcpy(&v, static_cast<const char*>(d->GetData(i, 0)) + 4 * c, 4);
        return v;
    }

    std::string title;
    int shown = 0;
    int channelsApplied = 0;
    std::vector<Coil> hidden;

    static inline int made = 0;
    static std::vector<TestViewer*>& all() {
        static std::vector<TestViewer*> v;
        return v;
    }
    // Deletes every viewer made so far.
    static void Clear() {
        for (TestViewer* v : all()) delete v;
        all().clear();
    }
};

inline void RegisterTestViewer() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    RegisterViewerMaker(ViewerFamily::Defectoscope,
                        [](const DeviceRecord& r) { return new TestViewer(r); });
}

}  // namespace defectoscopetest
