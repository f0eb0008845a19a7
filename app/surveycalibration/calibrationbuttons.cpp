#include "surveycalibration/calibrationbuttons.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/calibrationimage.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/klbread.h"
#include "base/progressform.h"
#include "base/setupkolibr.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "link/surveyflags.h"
#include "plot/paintplan.h"
#include "survey/surveywindowparts.h"
#include "surveycalibration/calibrationgrid.h"
#include "surveycalibration/calibrationimage_pack.h"
#include "surveycalibration/imagetransfer.h"

namespace {

// Room for 200 points, as the calibration series are made.
constexpr unsigned long kTableCapacity = 1600;

TransferControl ControlOf(ProgressChannel& channel) {
    TransferControl c;
    c.progress = [&channel](int done, int total) {
        channel.SetPosition(total > 0 ? done * 100 / total : 0);
    };
    c.stopRequested = [&channel] { return channel.BreakRequested(); };
    return c;
}

void FillTable(DATAFLOAT* table, const CalibrationPoints& points) {
    for (const CalibrationPoint& p : points) {
        float value = p.Value;
        table->SetData(&value, p.Code);
    }
    table->Sorting(nullptr);
}

// The Lof3S and Keb images: one "&KOLIBR" series per paragraph, the
// calibration series of the rest of the program.
void MakeKolibrTables(const ImageCalibration& c) {
    DeleteCalibrationSeries();
    for (const KlbTable& t : c.paragraphs) {
        const std::string name = t.name + std::string(kKolibrSuffix);
        FillTable(new_DATAFLOAT(name, kTableCapacity, nullptr), t.points);
    }
}

// The buttons of a model that keeps no calibration image.
void TellNoImage(SurveyWindowParts& w) {
    ShowWarning(w.Widget(), "Прибор \"" + std::string(SurveyInstrument(w.Family()).name) +
                                "\" не хранит калибровку в памяти");
}

void Repaint(SurveyWindowParts& w) {
    w.Plot().SetMode(kPlanRelayout);
    w.Paint();
}

bool VeronImageAccepted(const VeronCalibration& v) {
    const size_t d = v.pressure.size();
    if (d == 0 || !v.hasPressureTemperature || v.pressureTemperature.size() != d) return false;
    if (v.keylessPressure > 0 || v.tables > kMaxImageTables) return false;
    size_t f = 0;
    for (const PressureTable& t : v.pressure) f += t.Points.size();
    return f % d == 0;
}

GridCells GridOfVeronImage(const VeronCalibration& v) {
    GridLayout l;
    size_t f = 0;
    for (const PressureTable& t : v.pressure) {
        l.pressure.push_back(&t.Points);
        const float at = ConvertByCalibration(v.pressureTemperature, t.Key).value_or(t.Key);
        char text[48];
        std::snprintf(text, sizeof text, "%.2f, °C", double(at));
        l.headings.push_back(text);
        f += t.Points.size();
    }
    l.m = v.pressure.empty() ? 0 : f / v.pressure.size();
    auto table = [](bool has, const CalibrationPoints& p) { return has ? &p : nullptr; };
    l.tables = {{"ТP", table(v.hasPressureTemperature, v.pressureTemperature)},
                {"Т", table(v.hasTemperature, v.temperature)},
                {"ГК", table(v.hasGamma, v.gamma), "%.2f, мкР/ч"},
                {"Диэльклметр", table(v.hasDielectric, v.dielectric), "%.4f, Физ.ед.", "%.5f"}};
    return CalibrationGridCells(ImageFamily::Veron, l);
}

}  // namespace

std::string ImageWrittenText(const std::filesystem::path& file) {
    return std::string(kImageWritten) + "\nФайл калибровки: " + file.string();
}

void CalibrationProgramClick(SurveyWindowParts& w) {
    const ImageFamily family = ImageFamilyOf(w.Family());
    if (family == ImageFamily::None) {
        TellNoImage(w);
        return;
    }
    {
        // Proposes the file key K writes for this window's instrument.
        TSETUPKOLIBR dialog(KlbFileUse::Open, std::string(SurveyInstrument(w.Family()).name),
                            w.WindowDeviceNumber(), w.Widget());
        dialog.ShowModal();
        // "Закрыть": the file last chosen is not the user's choice now.
        if (!dialog.Chosen()) return;
    }
    ImageCalibration c;
    // A file that is not there, or cannot be read, is told as such: it is
    // no wrong calibration, and the tables and the grid stay as they were.
    switch (LoadImageCalibration(KlbFilePath, family, c)) {
        case KlbLoad::Read:
            break;
        case KlbLoad::Missing:
            ShowWarning(w.Widget(), "Нет файла калибровки " + KlbFilePath.string());
            return;
        case KlbLoad::Failed:
            ShowWarning(w.Widget(), "Не удалось прочитать файл калибровки " + KlbFilePath.string());
            return;
    }
    // Lines of the file that are no points are named in what the user is
    // told, and a calibration without them goes into the instrument only
    // when the user agrees. A calibration refused, or not agreed to, changes
    // nothing: the window goes on converting through the tables it had, and
    // its grid keeps showing them.
    const std::string skipped = KlbSkippedLinesText(c.skipped);
    const ImageCheck check = CheckImageCalibration(c, family);
    if (check != ImageCheck::Accepted) {
        ShowWarning(w.Widget(),
                    ImageCheckMessage(check, c, family) + (skipped.empty() ? "" : "\n" + skipped));
        Repaint(w);
        return;
    }
    if (!skipped.empty() &&
        !Io().askYesNo(w.Widget(), "Предупреждение",
                       "Файл калибровки " + KlbFilePath.string() + "\n" + skipped +
                           "\nЗаписать калибровку в прибор без этих строк ?",
                       YesNoDefault::No)) {
        Repaint(w);
        return;
    }
    ClearGrid(w.CalibrArray);
    KlbRawTemperatureFlag = c.rawKeys ? 1 : 0;
    if (family != ImageFamily::Veron) MakeKolibrTables(c);
    ShowGrid(w.CalibrArray, GridOfFile(family, c));

    std::optional<SurveyPauseScope> pause;
    ImageWriteResult result = ImageWriteResult::Stopped;
    std::vector<uint8_t> image;
    RunWithProgress(w.Widget(), "Запись калибровки в прибор", [&](ProgressChannel& channel) {
        pause.emplace();
        if (const std::optional<uint16_t> number = ReadImageDeviceNumber())
            SurveyDeviceNumber = *number;
        image = PackCalibrationImage(c, family, SurveyDeviceNumber);
        result = WriteCalibrationImage(family, image, ControlOf(channel));
    });
    // ВЕРОН converts through the image the instrument now holds, read as
    // "ЧК" reads it (each pressure table keyed by the code of its T point),
    // taken before the poll thread goes on. A write that did not verify
    // leaves the tables the window had.
    if (family == ImageFamily::Veron && result == ImageWriteResult::Written)
        BuildCalibrationTables(w.KolibrPlanName(),
                               ParseCalibrationImage(image.data(), image.size()));
    pause.reset();
    if (result == ImageWriteResult::Written) {
        Io().message(w.Widget(), "Сообщение", ImageWrittenText(KlbFilePath),
                     MessageKind::Information);
    } else {
        EmptyGridRows(w.CalibrArray);
        ShowWarning(w.Widget(), kImageNotWritten);
    }
    Repaint(w);
}

void CalibrationReadClick(SurveyWindowParts& w) {
    const ImageFamily family = ImageFamilyOf(w.Family());
    if (family == ImageFamily::None) {
        TellNoImage(w);
        return;
    }
    ClearGrid(w.CalibrArray);
    // Held until the tables are rebuilt, so that the poll thread's next
    // snapshot takes the new ones.
    std::optional<SurveyPauseScope> pause;
    ImageRead read;
    RunWithProgress(w.Widget(), "Чтение калибровки из прибора", [&](ProgressChannel& channel) {
        pause.emplace();
        read = ReadCalibrationImageBlocks(family, 0, ControlOf(channel));
    });
    if (read.stopped) return;
    if (read.failedBlocks == ImageBlocksOf(family).readBlocks) {
        ShowWarning(w.Widget(), kImageNotRead);
        return;
    }
    if (family == ImageFamily::Veron) {
        const VeronCalibration v = ParseCalibrationImage(read.image.data(), read.image.size());
        BuildCalibrationTables(w.KolibrPlanName(), v);
        pause.reset();
        if (VeronImageAccepted(v)) {
            ShowGrid(w.CalibrArray, GridOfVeronImage(v));
            w.SBRT->showMessage(QString::fromUtf8(kImageRead));
        } else
            ShowWarning(w.Widget(), v.tables == 0 ? kNoImageCalibration : kBadCalibration);
        return;
    }
    pause.reset();
    const ParsedImage parsed =
        family == ImageFamily::Lof3S ? ParseLof3SImage(read.image) : ParseKebImage(read.image);
    if (parsed.accepted) {
        ShowGrid(w.CalibrArray, GridOfImage(family, parsed));
        w.SBRT->showMessage(QString::fromUtf8(kImageRead));
        return;
    }
    EmptyGridRows(w.CalibrArray);
    ShowWarning(w.Widget(), parsed.tables == 0 ? kNoImageCalibration : kBadCalibration);
}
