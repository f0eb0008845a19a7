#pragma once
// The protocols a Shift press on a viewer's empty place makes: the viewer's
// curves given known values and marks, its dialogs answered by a script, the
// editor and the desktop opener replaced, the files read back.

#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/globals.h"
#include "base/userio.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/cp1251.h"

namespace protocoltest {

using namespace editingtest;
namespace fs = std::filesystem;

// Windows-1251 with CR LF, as the protocols write their texts.
inline std::string Dos(const std::string& text) {
    std::string out;
    for (char ch : grafon::ToCp1251(text)) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

// The files of a folder whose names end with extension.
inline std::vector<fs::path> FilesOf(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const std::string& name : testsupport::FolderEntries(dir))
        if (name.ends_with(extension)) out.push_back(dir / name);
    return out;
}

// The column (from 1, in characters) of the first '|' of each line of a
// file's bytes (Windows-1251) that holds one.
inline std::vector<long> BarColumns(const std::string& bytes) {
    std::vector<long> out;
    for (const QString& line : QString::fromStdString(grafon::FromCp1251(bytes)).split('\n'))
        if (const long at = line.indexOf('|'); at >= 0) out.push_back(at + 1);
    return out;
}

// A point line of the gauge test: the reference right-aligned under the
// heading's left column, its bar under the heading's.
inline std::string GaugeLine(const std::string& reference, const std::string& error) {
    return std::string(46 - reference.size(), ' ') + reference + " |      " + error + "%\n";
}

// Each curve's value at each minute.
using Values = std::map<std::string, std::function<float(int)>>;

inline constexpr const char* kGaugeHeading =
    "Давление, задаваемое грузопоршневым манометром | Относительная погрешность измерения\n";

// A viewer (the test makes v) in a work folder of its own with its
// calibrations folder; the editor and the desktop opener record what they
// were given; the current folder stays as it was.
template <class Viewer>
class ProtocolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "Колибровки");
        Stub();
    }
    void TearDown() override {
        if (v) CloseViewer(v);
        ResetIo();
        EXPECT_EQ(fs::current_path(), startFolder) << "the current folder changed";
    }
    void Stub() {
        Io().editText = [this](QWidget*, const fs::path& file, bool wait) {
            EXPECT_TRUE(wait);
            edited.push_back(file);
            return true;
        };
        Io().openWithDesktop = [this](const fs::path& file) {
            opened.push_back(file);
            return true;
        };
    }

    // The shown viewer's record made model's, numbered 12; each curve of
    // values (its index type made typeIndex, when given) holds value(minute)
    // at the minutes 0 .. 100 (element minute + 1), drawn far below the plot
    // so that the empty place stays empty.
    void FillCurves(const std::string& model, const Values& values,
                    const char* typeIndex = nullptr) {
        ChangeRecord(*v, [&](DeviceRecord& r) { r.ModelName = model; });
        v->SetViewerDeviceNumber(12);
        for (const auto& [name, value] : values) {
            DATAFLOAT* c = v->Curve(name);
            ASSERT_TRUE(c) << name;
            if (typeIndex) c->TypeIndex(typeIndex);
            for (int m = 0; m <= 100; ++m) {
                const float x = value(m);
                c->SetData(&x, float(m));
            }
            DrawBlockFlt* b = c->Block();
            b->BEGGRENA = 0;
            b->SCALEA = 1.0f;
            b->BEGGRENO = 1e7f;
            b->SCALEO = 0.1f;
        }
        v->FullRedraw();
    }
    void Marks(const char* curve, std::initializer_list<float> minutes) {
        for (float m : minutes) MarkAt(v->Curve(curve), m);
    }
    fs::path ModelFolder(const std::string& model) const {
        return dir.path() / "Колибровки" / model;
    }

    struct Seen {
        std::vector<std::string> shown, messages;
    };
    // A Shift press on the empty place with the dialogs answered by steps.
    Seen Protocol(Qt::MouseButton button, std::vector<DialogScript::Step> steps = {},
                  Qt::KeyboardModifiers more = Qt::NoModifier) {
        Seen seen;
        {
            DialogScript script(std::move(steps));
            Stub();
            Click(v, EmptyAt(v, 97), button, Qt::ShiftModifier | more);
            seen = {script.shown, script.messages};
        }
        Stub();
        return seen;
    }

    testsupport::TempDir dir;
    testsupport::Restore<fs::path> klbBase{KlbBaseFolder, dir.path()};
    testsupport::Restore<fs::path> data{DataFolder, dir.path()};
    const fs::path startFolder = fs::current_path();
    QPointer<Viewer> v;
    std::vector<fs::path> edited, opened;
};

}  // namespace protocoltest
