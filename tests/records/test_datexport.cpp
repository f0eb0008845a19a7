// The DAT export of a defectoscope view and of a ВЕРОН survey's curves, and
// the DAT loader reading what it wrote: the frames of each model, missing
// curves, the ОРП channel exchanges made in a copy, the range of elements,
// the file's recognition, a constant depth, negative depths, partial frames
// and files too short to hold a frame.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/globals.h"
#include "common/support.h"
#include "defectoscope_fixture.h"
#include "grafon/datafloatdim.h"
#include "records/datexport.h"
#include "records/datload.h"

namespace {

namespace fs = std::filesystem;
using defectoscopetest::TestViewer;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

float F(const Bytes& b, size_t at) {
    float v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void PutFloat(Bytes& b, size_t at, float v) {
    std::memcpy(&b[at], &v, 4);
}

void Put(DATAFLOAT* c, float x, float v) {
    c->SetData(&v, x);
}

void PutRow(DATAFLOATDIM* d, float x, size_t n, float first) {
    std::vector<float> row(n);
    for (size_t c = 0; c < n; ++c) row[c] = first + float(c);
    d->SetData(row.data(), x);
}

class DatFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        defectoscopetest::RegisterTestViewer();
        CommandLineOptions.clear();
    }
    void TearDown() override {
        TestViewer::Clear();
        RegisterViewerMaker(ViewerFamily::Defectoscope, {});
    }

    // A viewer of the model whose time curve, scalars and vectors hold
    // points at minutes 1, 2, ... n.
    TestViewer* View(const char* model, size_t points) {
        DeviceRecord r;
        r.ModelName = model;
        r.RecordTitle = "вид";
        auto* v = new TestViewer(r);
        const size_t big = v->Vectors("БД")->NumbFltEl(), small = v->Vectors("МД")->NumbFltEl();
        for (size_t k = 1; k <= points; ++k) {
            const float x = float(k);
            Put(v->Curve("Время"), x, x);
            for (const char* n : {"TP", "P", "T", "H", "IB", "IS"})
                if (DATAFLOAT* c = v->Curve(n)) Put(c, x, 10 * x + float(n[0]));
            PutRow(v->Vectors("БД"), x, big, 1);
            PutRow(v->Vectors("МД"), x, small, 101);
        }
        return v;
    }

    DatExportResult Export(const std::string& model, const std::string& prefix, uint32_t first,
                           uint32_t stop, const fs::path& file, std::string filter = {}) {
        const DatExportPlan plan = PlanDatExport({model, prefix, filter, first, stop});
        return WriteDatExport(plan, DatExportFileName(file.string()));
    }

    testsupport::TempDir dir;
};

TEST_F(DatFiles, FramesOfEachModel) {
    {
        SCOPED_TRACE("ФЕЛ-НМ-АД: header and three 400-byte frames");
        TestViewer* v = View("ФЕЛ-НМ-АД", 3);
        const fs::path f = dir.path() / "нмад.dat";
        const DatExportResult r = Export("FEL-NM-AD", v->ViewPrefix(), 1, 4, f);
        ASSERT_TRUE(r.error.empty()) << r.error;
        const Bytes b = ReadAll(f);
        ASSERT_EQ(b.size(), 1210u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 10), std::string("FEL-NM-AD\0", 10));
        EXPECT_EQ(F(b, 10 + 400 + 0), 2.0f);                   // x
        EXPECT_EQ(F(b, 10 + 400 + 4), 20.0f + 'I');            // IB
        EXPECT_EQ(F(b, 10 + 400 + 8 + 4 * 50), 51.0f);         // БД channel 51
        EXPECT_EQ(F(b, 10 + 400 + 220 + 4 * 41), 142.0f);      // МД channel 42
        EXPECT_EQ(F(b, 10 + 400 + 388), 20.0f + 'P');
        EXPECT_EQ(F(b, 10 + 400 + 396), 20.0f + 'T');           // TP
    }
    {
        SCOPED_TRACE("ФЕЛ-ОРП: the channel exchanges, in a copy");
        TestViewer* v = View("ФЕЛ-ОРП", 2);
        const fs::path f = dir.path() / "орп";
        ASSERT_TRUE(Export("ФЕЛ-ОРП", v->ViewPrefix(), 1, 3, f).error.empty());
        const Bytes b = ReadAll(dir.path() / "орп.dat");
        ASSERT_EQ(b.size(), 2 * 232u);
        std::vector<float> big, small;
        for (size_t c = 0; c < 27; ++c) {
            big.push_back(F(b, 232 + 12 + 4 * c));
            small.push_back(F(b, 232 + 120 + 4 * c));
        }
        std::vector<float> wantBig{124, 126}, wantSmall;
        for (int c = 3; c <= 26; ++c) wantBig.push_back(float(c));
        wantBig.push_back(26);
        for (int c = 101; c <= 123; ++c) wantSmall.push_back(float(c));
        wantSmall.insert(wantSmall.end(), {1, 125, 2, 127});
        EXPECT_EQ(big, wantBig);
        EXPECT_EQ(small, wantSmall);
        EXPECT_EQ(F(b, 232 + 228), 2.0f);
        EXPECT_EQ(v->Channel("БД", 1, 0), 1.0f);  // the view keeps its values
        EXPECT_EQ(v->Channel("МД", 2, 23), 124.0f);
    }
    {
        SCOPED_TRACE("ФЕЛ-НМ-АС: H in БД's first place, the range's first element on");
        TestViewer* v = View("ФЕЛ-НМ-АС", 4);
        const fs::path f = dir.path() / "нмас.dat";
        ASSERT_TRUE(Export("ФЕЛ-НМ-АС", v->ViewPrefix(), 3, 5, f).error.empty());
        const Bytes b = ReadAll(f);
        ASSERT_EQ(b.size(), 2 * 614u);
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[1], 0);
        EXPECT_EQ(F(b, 2), 30.0f + 'T');
        EXPECT_EQ(F(b, 10), 30.0f + 'H');
        EXPECT_EQ(F(b, 14), 2.0f);
        EXPECT_EQ(F(b, 410 + 4 * 49), 150.0f);
        EXPECT_EQ(F(b, 610), 3.0f);
        EXPECT_EQ(F(b, 614 + 610), 4.0f);
    }
}

TEST_F(DatFiles, RefusedExportsWriteNoFile) {
    TestViewer* v = View("ФЕЛ-А", 2);
    const fs::path f = dir.path() / "нет.dat";
    struct Case {
        const char* model;
        bool dropBig;
        const char* told;
    };
    for (const Case& c : {Case{"КЕБ4", false, "не пишется"}, Case{"ФЕЛ-А", true, "\"БД\""}}) {
        SCOPED_TRACE(c.model);
        if (c.dropBig) delete_OBJ(v->Vectors("БД"));
        const DatExportResult r = Export(c.model, v->ViewPrefix(), 1, 3, f);
        EXPECT_NE(r.error.find(c.told), std::string::npos) << r.error;
        EXPECT_FALSE(fs::exists(f));
    }
    // A range whose first element is not below its stop holds no frame: it
    // is refused rather than written as an empty file.
    TestViewer* w = View("ФЕЛ-ОРП1", 2);
    const DatExportResult empty = Export("ФЕЛ-ОРП1", w->ViewPrefix(), 2, 2, f);
    EXPECT_NE(empty.error.find("нет данных"), std::string::npos) << empty.error;
    EXPECT_FALSE(fs::exists(f));
}

TEST_F(DatFiles, VeronCurvesByTheirNames) {
    const std::string plan = "ПЛАН1";
    std::vector<DATAFLOAT*> made;
    for (const char* n : {"Время", "P,МПа", "T,C", "Tp,ед.ацп", "ГК,мкР/ч", "Диэлькометр"}) {
        made.push_back(new_DATAFLOAT(std::string(n) + "&" + plan, 64, nullptr));
        for (int k = 0; k < 3; ++k) Put(made.back(), float(k), float(k) + float(made.size()));
    }
    const fs::path f = dir.path() / "верон.dat";
    ASSERT_TRUE(Export("ВЕРОН", plan, 1, 3, f, "ЗАТУХАНИЕ").error.empty());
    const Bytes b = ReadAll(f);
    ASSERT_EQ(b.size(), 2 * 232u);
    // Element 2 of the time curve lies at minute 1.
    EXPECT_EQ(F(b, 232 + 0), 3.0f);    // P,МПа
    EXPECT_EQ(F(b, 232 + 4), 4.0f);    // T,C
    EXPECT_EQ(F(b, 232 + 124), 5.0f);  // Tp,ед.ацп
    EXPECT_EQ(F(b, 232 + 148), 6.0f);  // ГК,мкР/ч
    EXPECT_EQ(F(b, 232 + 152), 7.0f);  // Диэлькометр
    EXPECT_EQ(F(b, 232 + 228), 1.0f);
    EXPECT_TRUE(std::all_of(b.begin() + 12, b.begin() + 120, [](uint8_t x) { return x == 0; }));
    for (DATAFLOAT* c : made) delete_OBJ(c);
}

TEST_F(DatFiles, WrittenFilesLoadBackAlongDepth) {
    // ФЕЛ-ОРП writes БД 26 twice, so its file loads as ФЕЛ-ОРП1, exchanged.
    TestViewer* v = View("ФЕЛ-ОРП", 3);
    const fs::path f = dir.path() / "назад.dat";
    ASSERT_TRUE(Export("ФЕЛ-ОРП", v->ViewPrefix(), 1, 4, f).error.empty());
    DeviceRecord r;
    r.RecordTitle = f.string();
    r.RecordDump = ReadAll(f);
    r.RecordDumpLength = uint32_t(r.RecordDump.size());
    WindowChannel channel;
    EXPECT_EQ(LoadDatFile(r, channel), "");
    TestViewer* back = TestViewer::all().back();
    ASSERT_NE(back, v);
    EXPECT_EQ(ActiveDefectoscopeViewer(), back);
    EXPECT_EQ(back->shown, 1);
    EXPECT_EQ(back->channelsApplied, 1);
    EXPECT_EQ(back->Curve("Время"), nullptr);
    DATAFLOAT* depth = back->Curve("Глубина");
    ASSERT_NE(depth, nullptr);
    EXPECT_STREQ(depth->TypeIndex(), "глубина");
    ASSERT_EQ(depth->NumbElements(), 4u);
    EXPECT_EQ(depth->GetIndex(3UL, 0), 3.0f);
    EXPECT_EQ(back->Channel("БД", 1, 0), 124.0f);
    EXPECT_EQ(back->Channel("БД", 1, 26), 26.0f);
    EXPECT_EQ(back->Channel("МД", 2, 23), 1.0f);
    EXPECT_EQ(DATAFLOAT::ReadValue(back->Curve("P")->GetData(3UL, 0)), 30.0f + 'P');
}

// A ВЕРОН survey's DAT as the survey window writes it is refused with a
// word, with or without a coil, not shown as a defectoscope run along depth;
// an ОРП view's file stays what its layout reads as, also one whose view
// held no probe data, which no byte tells from a survey's.
TEST_F(DatFiles, AVeronSurveysFileIsRefusedWithAWord) {
    struct Case {
        const char* what;
        const char* model;
        std::vector<const char*> curves;  // ВЕРОН: the survey's curves
        bool refused;
    };
    const Case cases[] = {
        {"ВЕРОН with its coil",
         "ВЕРОН",
         {"Время", "P,МПа", "P,ед.ацп", "T,ед.ацп", "ЛМкатушка"},
         true},
        {"ВЕРОН without a coil", "ВЕРОН", {"Время", "P,МПа", "P,ед.ацп", "U,В"}, true},
        {"ФЕЛ-ОРП1 with its probes", "ФЕЛ-ОРП1", {}, false},
        {"ФЕЛ-ОРП1 without probe data", "ФЕЛ-ОРП1", {"Время", "P", "T", "TP"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = dir.path() / (std::string(c.what) + ".dat");
        std::vector<DATA*> made;
        std::string prefix;
        if (std::string(c.model) == "ВЕРОН") {
            prefix = "ОПРОС" + std::to_string(made.size());
            for (const char* n : c.curves) {
                const std::string name = std::string(n) + "&" + prefix + c.what;
                if (std::string(n) == "ЛМкатушка") {
                    DATAFLOATDIM* coil = new_DATAFLOATDIM(name, 27, 64 * 28 * 4, nullptr, 1, false,
                                                          false, false, false);
                    for (int k = 0; k < 5; ++k) PutRow(coil, float(k), 27, 100.0f * float(k + 1));
                    made.push_back(coil);
                    continue;
                }
                DATAFLOAT* curve = new_DATAFLOAT(name, 64, nullptr);
                curve->TypeIndex("время");
                for (int k = 0; k < 5; ++k) Put(curve, float(k), 1000.0f + float(k));
                made.push_back(curve);
            }
            prefix += c.what;
        } else {
            TestViewer* v = View(c.model, 5);
            prefix = v->ViewPrefix();
            if (!c.curves.empty())
                for (const char* coil : {"БД", "МД"}) {
                    DATAFLOATDIM* d = v->Vectors(coil);
                    d->DelData(1UL, d->NumbElements() - 1);
                }
        }
        ASSERT_EQ(Export(c.model, prefix, 1, 6, f).error, "");
        DeviceRecord r;
        r.RecordTitle = f.string();
        r.RecordDump = ReadAll(f);
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
        ASSERT_EQ(r.RecordDump.size() % 232, 0u);
        EXPECT_EQ(IsVeronSurveyDat(r.RecordDump), c.refused);
        const size_t before = TestViewer::all().size();
        WindowChannel channel;
        const std::string told = LoadDatFile(r, channel);
        if (c.refused) {
            EXPECT_EQ(TestViewer::all().size(), before);
            EXPECT_NE(told.find("данные опроса ВЕРОН"), std::string::npos) << told;
            EXPECT_NE(told.find(f.string()), std::string::npos) << told;
        } else {
            EXPECT_EQ(told, "");
            EXPECT_EQ(TestViewer::all().size(), before + 1);
        }
        for (DATA* d : made) delete_OBJ(d);
    }
}

TEST_F(DatFiles, LoaderRecognitionDepthsAndShortFiles) {
    WindowChannel channel;
    auto load = [&](Bytes bytes) {
        DeviceRecord r;
        r.RecordTitle = "f.dat";
        r.RecordDump = std::move(bytes);
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
        const size_t before = TestViewer::all().size();
        const std::string told = LoadDatFile(r, channel);
        return std::make_pair(told, TestViewer::all().size() > before ? TestViewer::all().back()
                                                                      : nullptr);
    };
    {
        SCOPED_TRACE("ФЕЛ-ОРП, one depth: the elements take their numbers");
        Bytes b(3 * 232, 0);
        for (size_t k = 0; k < 3; ++k) {
            PutFloat(b, 232 * k + 228, 100.0f);
            PutFloat(b, 232 * k + 112, 1.0f);  // БД channels 26 and 27 differ: ФЕЛ-ОРП
            // Bytes 0 and 1 unlike bytes 614 and 615, or it would read as ФЕЛ-А.
            PutFloat(b, 232 * k + 0, 0.1f * float(k + 1));
        }
        ASSERT_EQ(DatModelOf(b), DatModel::FelOrp);
        auto [told, v] = load(b);
        ASSERT_NE(v, nullptr) << told;
        EXPECT_EQ(v->title, "f.dat");
        DATAFLOAT* depth = v->Curve("Глубина");
        ASSERT_EQ(depth->NumbElements(), 4u);
        for (unsigned long i = 1; i < 4; ++i) {
            EXPECT_EQ(depth->GetIndex(i, 0), float(i));
            EXPECT_EQ(v->Curve("P")->GetIndex(i, 0), float(i));
            EXPECT_EQ(v->Vectors("БД")->GetIndex(i, 0), float(i));
        }
        EXPECT_EQ(DATAFLOAT::ReadValue(depth->GetData(1UL, 0)), 100.0f);
    }
    {
        SCOPED_TRACE("ФЕЛ-А at depth −1 leaves no point; P is not in its frames");
        Bytes b(3 * 614, 0);
        for (size_t k = 0; k < 3; ++k) PutFloat(b, 614 * k + 610, k == 1 ? -1.0f : float(k));
        auto [told, v] = load(b);
        ASSERT_NE(v, nullptr) << told;
        EXPECT_EQ(v->Vectors("БД")->NumbFltEl(), 100u);  // made for ФЕЛ-А
        EXPECT_EQ(v->Curve("Глубина")->NumbElements(), 3u);
        EXPECT_EQ(v->Curve("P"), nullptr);
        EXPECT_NE(v->Curve("T"), nullptr);
    }
    {
        SCOPED_TRACE("ФЕЛ-НМ-АД: 10 + 400 k bytes and a partial frame");
        Bytes b(10 + 400 * 2 + 399, 0);
        std::memcpy(b.data(), "FEL-NM-AD", 10);
        PutFloat(b, 10, -5.0f);  // no depth test for this model
        auto [told, v] = load(b);
        ASSERT_NE(v, nullptr) << told;
        EXPECT_EQ(v->Vectors("БД")->NumbFltEl(), 51u);
        EXPECT_EQ(v->Curve("IB")->NumbElements(), 3u);
        EXPECT_EQ(v->Curve("Глубина")->GetIndex(1UL, 0), -5.0f);
    }
    Bytes equal(232, 0);
    PutFloat(equal, 112, 3.5f);
    PutFloat(equal, 116, 3.5f);
    EXPECT_EQ(DatModelOf(equal), DatModel::FelOrp1);
    EXPECT_EQ(DatModelOf(Bytes(615, 0)), DatModel::FelOrp1);  // too short for ФЕЛ-А's test
    EXPECT_EQ(DatModelOf(Bytes(616, 0)), DatModel::FelA);
    for (size_t bytes : {size_t(100), size_t(0)}) {
        auto [told, v] = load(Bytes(bytes, 7));
        EXPECT_EQ(v, nullptr);
        EXPECT_NE(told.find("нет ни одного полного кадра"), std::string::npos) << told;
    }
    EXPECT_EQ(ReadDatFile(Bytes(615, 7)).frames, 2u);
}

}  // namespace
