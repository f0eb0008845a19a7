// The temperature, dielectric and gamma calibrations of the key K: the
// texts of the means, the paragraph lines of each kind, where the paragraph
// lands and what is kept when nothing is to be written, the protocols read
// back, and a ВЕРОН key press running its four procedures in turn.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <string>
#include <vector>

#include "base/workbook.h"
#include "survey_key_support.h"
#include "surveycalibration/pointcalibration.h"

using namespace keytest;

namespace {

KlbGrid Table(PointKind kind, const std::vector<std::string>& references,
              const std::vector<std::string>& readings) {
    KlbGrid g = PointTable(kind, int(references.size()), {});
    for (size_t c = 0; c < references.size(); ++c) {
        g.Set(int(c) + 1, 0, references[c]);
        g.Set(int(c) + 1, 1, readings[c]);
    }
    return g;
}

DialogScript::Step Count(const char* n) {
    return Fill({{"NUMBER", n}}, "OKBtn");
}

// The table step that notes every text of the table that its column cuts
// (as "<column>,<row>: <text>"), then presses button. What a column shows
// of a text is its width less the grid line and the style's margins on
// both sides, measured with the table's own font.
DialogScript::Step NoteCutTexts(std::vector<std::string>& cut, const char* button = "CancelBtn") {
    return [&cut, button](QDialog& d) {
        auto* t = dynamic_cast<TDlgKlbTabl*>(&d);
        ASSERT_NE(t, nullptr) << d.windowTitle().toStdString();
        QTableWidget* grid = t->KlbTabl;
        const QFontMetrics metrics = grid->fontMetrics();
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const int gridLine = grid->showGrid() ? 1 : 0;
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                const QString text = t->Cell(c, r);
                const int shown = grid->horizontalHeader()->sectionSize(c) - gridLine - 2 * margin;
                if (metrics.horizontalAdvance(text) > shown)
                    cut.push_back(std::to_string(c) + "," + std::to_string(r) + ": " +
                                  text.toStdString());
            }
        Click(d, button);
    };
}

}  // namespace

// ВЕРОН's means as general text, the КЕБ group's truncated; the captions
// of each kind; means beyond N not shown.
TEST(SurveyPointTable, CaptionsAndMeanTexts) {
    struct Case {
        PointKind kind;
        PairMeans means;
        std::vector<std::string> column0, row1;
    };
    const Case cases[] = {
        {PointKind::TemperatureVeron,
         {1000.1f, 2345.5f, 7},
         {"Температура, С", "Пок.приб., ед.ацп"},
         {"1000.09997558594", "2345.5"}},
        {PointKind::TemperatureKeb,
         {1000.9f, -3.7f},
         {"Температура, С", "Пок.приб., ед.ацп"},
         {"1000", "-3"}},
        {PointKind::DielectricMeter,
         {2047.0f + 1.0f / 3, std::nullopt},
         {"Диэл.пр.", "Пок.приб."},
         {"2047.33337402344", "2"}},
        {PointKind::DielectricVeron, {0.5f}, {"Диэл.пр.", "Пок.приб."}, {"0.5", "2"}},
        {PointKind::Gamma, {}, {"Доза, мкР/ч", "Пок.приб., имп/сек"}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        // Two series: the second overwrites the first where it has means.
        const KlbGrid g = PointTable(c.kind, 2, {PairMeans{1, 2, 3, 4}, c.means});
        EXPECT_EQ((std::vector<std::string>{g.At(0, 0), g.At(0, 1)}), c.column0);
        EXPECT_EQ((std::vector<std::string>{g.At(1, 1), g.At(2, 1)}), c.row1);
        EXPECT_EQ(g.Columns(), 3);
        EXPECT_EQ(g.Rows(), 2);
    }
}

// The lines each kind writes from a table, what it leaves out and what it
// refuses.
TEST(SurveyPointLines, LinesOfEachKind) {
    struct Case {
        const char* what;
        PointKind kind;
        std::vector<std::string> references, readings;
        std::optional<std::string> lines;  // nothing: refused
        std::vector<int> belowBackground = {};
    };
    const Case cases[] = {
        {"КЕБ: sorted by code",
         PointKind::TemperatureKeb,
         {"80", "20", "50"},
         {"3000", "1000", "2000"},
         "20.000 1000\r\n50.000 2000\r\n80.000 3000\r\n"},
        {"КЕБ: incomplete columns left out, comma read",
         PointKind::TemperatureKeb,
         {"", "20,5", "-5", "40"},
         {"", "1000", "900", ""},
         "-5.000 900\r\n20.500 1000\r\n"},
        {"ВЕРОН: digits only, '.' for ','",
         PointKind::TemperatureVeron,
         {"-5", " 5", "20", "0,8", "x"},
         {"1", "2", "1000.09997558594", "2047,5", "3"},
         "20 1000.09997558594\r\n0.8 2047.5\r\n"},
        {"dielectric: an empty reading",
         PointKind::DielectricVeron,
         {"3", ".5"},
         {"", "1"},
         "3 \r\n"},
        {"meter: nothing to write", PointKind::DielectricMeter, {"", "-1"}, {"5", "6"}, ""},
        {"dielectric: letters refused", PointKind::DielectricMeter, {"3"}, {"12a"}, std::nullopt},
        {"gamma: net of column 1, below background left out",
         PointKind::Gamma,
         {"0", "50", "100", "200,5"},
         {"100.8", "1234.9", "50", ""},
         "0 0\r\n50 1134\r\n",
         {3, 4}},
        {"gamma: background without a dose still counts",
         PointKind::Gamma,
         {"", "10"},
         {"20", "25"},
         "10 5\r\n"},
        {"gamma: letters refused", PointKind::Gamma, {"1", "2"}, {"5", "x"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string fault;
        const std::optional<PointLines> got =
            PointParagraphLines(c.kind, Table(c.kind, c.references, c.readings), &fault);
        ASSERT_EQ(got.has_value(), c.lines.has_value()) << c.what << ": " << fault;
        if (!got) {
            EXPECT_TRUE(fault.starts_with("В таблице не число: ")) << c.what;
            continue;
        }
        EXPECT_EQ(got->lines, *c.lines) << c.what;
        EXPECT_EQ(got->belowBackground, c.belowBackground) << c.what;
    }
}

// The temperature protocol's fonts, widths and rows c + 17 (a skipped
// column leaves its row empty); the gamma protocol's third column.
TEST(SurveyPointProtocol, TemperatureAndGammaSheets) {
    testsupport::TempDir dir;
    auto sheetOf = [&](PointKind kind, const KlbGrid& g, const std::string& name) {
        std::shared_ptr<ExcelApplication> app = ExcelApplication::Create();
        EXPECT_TRUE(app);
        ExcelWorkbook* book = app->WorkBooksAdd();
        FillPointProtocol(*book->WorkSheets(1), kind, g, "ВЕРОН", 7);
        EXPECT_TRUE(book->SaveAs(dir / name));
        return ReadSheet(dir / (name + ".xlsx"));
    };
    auto font = [](const QJsonObject& s, const char* cell) {
        return QJsonDocument(s["cells"].toObject()[cell].toObject()["font"].toArray())
            .toJson(QJsonDocument::Compact)
            .toStdString();
    };
    auto align = [](const QJsonObject& s, const char* cell) {
        const QJsonObject c = s["cells"].toObject()[cell].toObject();
        return c["h"].toString().toStdString() + "/" + c["v"].toString().toStdString();
    };
    const QJsonObject t = sheetOf(
        PointKind::TemperatureVeron,
        Table(PointKind::TemperatureVeron, {"20", "-5", "80"}, {"1000.5", "1100", "3000"}), "t");
    EXPECT_EQ(Value(t, "B1"), "Протокол калибровки скважинного прибора");
    EXPECT_EQ(font(t, "B1"), "[\"Times New Roman\",14,true,true]");
    EXPECT_EQ(Value(t, "A3"), "Тип прибора ВЕРОН");
    EXPECT_EQ(Value(t, "A5"), "Номер прибора 7");
    EXPECT_EQ(font(t, "A5"), "[\"Times New Roman\",12,true,false]");
    EXPECT_EQ(Value(t, "A7"), "Владелец" + std::string(46, '_'));
    EXPECT_EQ(Value(t, "A9"), "Место калибровки" + std::string(46, '_'));
    EXPECT_EQ(Value(t, "A11"), "Дата калибровки" + std::string(46, '_'));
    EXPECT_EQ(Value(t, "A13"), "Используемое оборудование" + std::string(46, '_'));
    EXPECT_EQ(Value(t, "B15"), "Результаты калибровки");
    EXPECT_EQ(Value(t, "A17"), "Температура, С");
    EXPECT_EQ(Value(t, "B17"), "Показания АЦП прибора осредненное в заданном интервале");
    EXPECT_EQ(align(t, "A17"), "justify/center");
    EXPECT_TRUE(font(t, "B17").find("\"Times New Roman\"") != std::string::npos);
    EXPECT_TRUE(font(t, "B17").find(",true,false]") != std::string::npos) << font(t, "B17");
    EXPECT_EQ(Borders(t, "B17"), (std::vector<std::string>(4, "thin")));
    // The reader adds the writer's padding to the 25 characters.
    EXPECT_NEAR(t["widths"].toObject()["A"].toDouble(), 25, 1);
    EXPECT_NEAR(t["widths"].toObject()["B"].toDouble(), 25, 1);
    EXPECT_EQ(Value(t, "A18"), "20");
    EXPECT_EQ(Value(t, "B18"), "1000.5");
    EXPECT_EQ(align(t, "B18"), "center/center");
    EXPECT_EQ(Borders(t, "A18"), (std::vector<std::string>(4, "thin")));
    EXPECT_TRUE(font(t, "A18").find(",false,false]") != std::string::npos) << font(t, "A18");
    EXPECT_FALSE(Has(t, "A19"));
    EXPECT_FALSE(Has(t, "B19"));
    EXPECT_EQ(Value(t, "A20"), "80");
    EXPECT_EQ(Value(t, "A23"), "Исполнитель" + std::string(37, '_'));
    EXPECT_EQ(Value(t, "A25"), "Метролог" + std::string(40, '_'));

    const QJsonObject g = sheetOf(
        PointKind::Gamma, Table(PointKind::Gamma, {"0", "50", "9"}, {"100.8", "1234.9", "5"}), "g");
    EXPECT_EQ(Value(g, "A13"), "Источник излучения" + std::string(46, '_'));
    EXPECT_EQ(Value(g, "A17"), "Экспозиционная доза, мкР/ч");
    EXPECT_EQ(Value(g, "C17"),
              "Измеренное прибором и осредненное в заданном интервале количество импульсов за "
              "секунду за вычетом окружающего фона");
    EXPECT_NEAR(g["widths"].toObject()["C"].toDouble(), 25, 1);
    EXPECT_EQ(Value(g, "C18"), "0");
    EXPECT_EQ(Value(g, "C19"), "1134");
    EXPECT_FALSE(Has(g, "A20")) << "below the background";
    EXPECT_EQ(Value(g, "A23"), "Исполнитель" + std::string(37, '_'));
}

// The paragraph goes into the model's chapter, wherever it stands; with no
// column to write the old paragraph stays and the user is told.
TEST_F(KeyCalibrationTest, TemperatureParagraphPlaceAndNothingToWrite) {
    DeviceModelName = "ВЕРОН";
    auto w = OpenWindow("ВЕРОН", 3);
    Signal(*w, "T,ед.ацп", {1000.1f, 2345.5f});
    const fs::path file = File("ВЕРОН", 3);
    const std::string old = Chapter("ВЕРОН") + "[Температура]\r\n1 1\r\n[ГК]\r\n0 0\r\n" +
                            Chapter("КЕБ6") + "[Температура]\r\n2 2\r\n";
    WriteText(file, old);

    KeyRun run =
        PressK(*w, {Count("2"), TableStep(nullptr, {{{1, 0}, "-5"}, {{2, 0}, ""}})}, {true});
    EXPECT_EQ(run.messages, std::vector<std::string>{
                                "Нет ни одного столбца для записи: параграф \"Температура\" файла "
                                "калибровки не изменён"});
    EXPECT_EQ(Text(file), old);
    EXPECT_EQ(run.edited, std::vector<fs::path>{file});

    TableTexts shown;
    run = PressK(*w, {Count("0"), Count("2"), TableStep(&shown, {{{1, 0}, "20"}, {{2, 0}, "80"}})},
                 {true});
    EXPECT_EQ(run.shown, (std::vector<std::string>{"Укажите число измерений температуры",
                                                   "Укажите число измерений температуры",
                                                   "Данные калибровки"}));
    EXPECT_EQ(shown, (TableTexts{{"Температура, С", "", ""},
                                 {"Пок.приб., ед.ацп", "1000.09997558594", "2345.5"}}));
    EXPECT_EQ(run.messages.size(), 1u) << "the count 0 refused";
    EXPECT_EQ(Text(file),
              Chapter("КЕБ6") + "[Температура]\r\n2 2\r\n" + Chapter("ВЕРОН") +
                  "[ГК]\r\n0 0\r\n[Температура]\r\n20 1000.09997558594\r\n80 2345.5\r\n");
    EXPECT_TRUE(fs::exists(Base("ВЕРОН", 3).string() + "_T.xlsx"));
}

// The dielectric meter's window: a new file of one chapter; a table with no
// valid column keeps the file as it was.
TEST_F(KeyCalibrationTest, DielectricMeterFile) {
    DeviceModelName = "ДИЭЛЬКОМЕТР";
    auto w = OpenWindow("ДИЭЛЬКОМЕТР", 12);
    Signal(*w, "Показания_прибора", {30, 60.5f});
    const fs::path file = File("ДИЭЛЬКОМЕТР", 12);
    const std::string old = Chapter("Старый") + "[Диэлькометр]\r\n1 1\r\n";
    WriteText(file, old);

    KeyRun run = PressK(*w, {Count("2"), TableStep(nullptr, {{{1, 0}, "x"}})}, {true});
    EXPECT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(Text(file), old);

    TableTexts shown;
    run = PressK(*w, {Count("3"), TableStep(&shown, {{{1, 0}, "1"}, {{2, 0}, "80,5"}})}, {true});
    EXPECT_EQ(run.shown,
              (std::vector<std::string>{"Укажите число измерений", "Данные калибровки"}));
    EXPECT_EQ(shown, (TableTexts{{"Диэл.пр.", "", "", ""}, {"Пок.приб.", "30", "60.5", ""}}));
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(Text(file), Chapter("ДИЭЛЬКОМЕТР") + "[Диэлькометр]\r\n1 30\r\n80.5 60.5\r\n");
    EXPECT_TRUE(run.opened.empty()) << "no protocol";
    EXPECT_EQ(run.edited, std::vector<fs::path>{file});
}

// A ВЕРОН key press with all four kinds labelled: pressure, dielectric,
// gamma, temperature; the file the first one makes is not asked about by
// the others; "Отменить" in one goes on with the next.
TEST_F(KeyCalibrationTest, VeronKeyPressRunsItsFourProcedures) {
    DeviceModelName = "ВЕРОН";
    auto w = OpenWindow("ВЕРОН", 9);
    Signal(*w, "P,ед.ацп", {1000, 2000});
    Signal(*w, "Tp,ед.ацп", {9120});
    Signal(*w, "Диэлькометр,ед", {0.25f});
    Signal(*w, "ГК,ед", {100, 400});
    Signal(*w, "T,ед.ацп", {30000});
    const KeyRun run = PressK(
        *w,
        {StepCounts("1", "2"), TableStep(nullptr, {{{1, 0}, "20"}, {{0, 1}, "0"}, {{0, 2}, "10"}}),
         Count("1"), TableStep(nullptr, {{{1, 0}, "1"}}), Count("2"),
         TableStep(nullptr, {}, "CancelBtn"), Count("1"), TableStep(nullptr, {{{1, 0}, "20"}})});
    EXPECT_EQ(run.shown, (std::vector<std::string>{
                             "Параметры калибровки давления", "Данные калибровки",
                             "Укажите число измерений диэлькометра", "Данные калибровки",
                             "Укажите число измерений Гк", "Данные калибровки",
                             "Укажите число измерений температуры", "Данные калибровки"}));
    EXPECT_TRUE(run.questions.empty());
    EXPECT_TRUE(run.messages.empty());
    const fs::path file = File("ВЕРОН", 9);
    EXPECT_EQ(Text(file), Chapter("ВЕРОН") +
                              "[Давление9120ед]\r\n0 1000\r\n10 2000\r\n"
                              "[ТемператураДавления]\r\n20 9120\r\n"
                              "[Диэлькометр]\r\n1 0.25\r\n[Температура]\r\n20 30000\r\n");
    const std::string base = Base("ВЕРОН", 9).string();
    EXPECT_EQ(run.opened,
              (std::vector<fs::path>{base + "_P.xlsx", base + "_E.xlsx", base + "_T.xlsx"}));
    EXPECT_EQ(run.edited, std::vector<fs::path>(3, file));
}

// A file there before the key press is asked about once in it: "Да" holds
// for the procedures after; "Нет", or Enter on the question, leaves one out
// and the next asks again.
TEST_F(KeyCalibrationTest, AKeyPressAsksOnceAboutTheFileItWrites) {
    DeviceModelName = "ВЕРОН";
    auto w = OpenWindow("ВЕРОН", 4);
    Signal(*w, "Диэлькометр,ед", {0.25f});
    Signal(*w, "T,ед.ацп", {30000});
    const fs::path file = File("ВЕРОН", 4);
    WriteText(file, Chapter("ВЕРОН") + "[Старая]\r\n1 1\r\n");
    auto steps = [](const char* dielectric, const char* temperature) {
        return std::vector<DialogScript::Step>{
            Count("1"), TableStep(nullptr, {{{1, 0}, dielectric}}), Count("1"),
            TableStep(nullptr, {{{1, 0}, temperature}})};
    };
    KeyRun run = PressK(*w, steps("1", "20"), {true});
    EXPECT_EQ(run.questions,
              std::vector<std::string>{"Предупреждение: Калибровка уже существует. Продолжить ?"});
    EXPECT_EQ(Text(file), Chapter("ВЕРОН") +
                              "[Старая]\r\n1 1\r\n[Диэлькометр]\r\n1 0.25\r\n"
                              "[Температура]\r\n20 30000\r\n");

    // "Нет" to the dielectric, asked before its count: only the
    // temperature's dialogs follow.
    run = PressK(*w, {Count("1"), TableStep(nullptr, {{{1, 0}, "30"}})}, {false, true});
    EXPECT_EQ(run.questions.size(), 2u);
    EXPECT_EQ(Text(file), Chapter("ВЕРОН") +
                              "[Старая]\r\n1 1\r\n[Диэлькометр]\r\n1 0.25\r\n"
                              "[Температура]\r\n30 30000\r\n");

    // Enter on the real question is "Нет" to both procedures.
    const std::string kept = Text(file);
    {
        // Each question comes before its procedure's dialogs: none follows.
        DialogScript user({EnterOnQuestion("Калибровка уже существует"),
                           EnterOnQuestion("Калибровка уже существует")},
                          kRealQuestions);
        std::vector<fs::path> edited;
        Io().editText = [&](QWidget*, const fs::path& f, bool) {
            edited.push_back(f);
            return true;
        };
        Io().openWithDesktop = [&](const fs::path& f) {
            edited.push_back(f);
            return true;
        };
        w->FormKeyUp('K');
        EXPECT_EQ(user.questions.size(), 2u);
        EXPECT_TRUE(edited.empty());
    }
    EXPECT_EQ(Text(file), kept);
}

// Gamma: a reading below the background is left out and told; a file that
// cannot be written is told, and neither protocol nor editor follows.
TEST_F(KeyCalibrationTest, GammaBelowBackgroundAndAFileThatCannotBeWritten) {
    DeviceModelName = "ВЕРОН";
    auto w = OpenWindow("ВЕРОН", 6);
    Signal(*w, "ГК,ед", {100.8f, 1234.9f, 50});
    const TableEntries doses = {{{1, 0}, "0"}, {{2, 0}, "50"}, {{3, 0}, "100"}};
    KeyRun run = PressK(*w, {Count("3"), TableStep(nullptr, doses)});
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"Показания ниже фона (столбец 1), не записаны столбцы: 3"});
    const fs::path file = File("ВЕРОН", 6);
    EXPECT_EQ(Text(file), Chapter("ВЕРОН") + "[ГК]\r\n0 0\r\n50 1134\r\n");
    const std::string protocol = Base("ВЕРОН", 6).string() + "_ГК.xlsx";
    EXPECT_EQ(run.opened, std::vector<fs::path>{protocol});
    const QJsonObject sheet = ReadSheet(protocol);
    EXPECT_EQ(Value(sheet, "C19"), "1134");
    EXPECT_FALSE(Has(sheet, "A20"));

    fs::remove(file);
    fs::create_directories(file);
    run = PressK(*w, {Count("1"), TableStep(nullptr, doses)}, {true});
    EXPECT_EQ(run.messages,
              std::vector<std::string>{"Не удалось записать файл калибровки " + file.string()});
    EXPECT_TRUE(run.edited.empty());
    EXPECT_TRUE(run.opened.empty());
}

// A file with a zero byte (an editor's UTF-16 save, a damaged file) is read
// only up to it: written in place, the calibration would land where no
// reader looks. It is refused with a word and kept byte for byte.
TEST_F(KeyCalibrationTest, DamagedFileRefusedAndKept) {
    DeviceModelName = "КЕБ6";
    auto w = OpenWindow("КЕБ6", 4);
    Signal(*w, "T,ед.ацп", {1000, 2000});
    const fs::path file = File("КЕБ6", 4);
    const std::string head = grafon::ToCp1251(Chapter("КЕБ6") + "[Температура]\r\n1 1\r\n");
    const std::string bytes = head + std::string(1, '\0') + grafon::ToCp1251("[ГК]\r\n0 0\r\n");
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, bytes);

    const KeyRun run =
        PressK(*w, {Count("2"), TableStep(nullptr, {{{1, 0}, "20"}, {{2, 0}, "80"}})}, {true});
    EXPECT_EQ(run.messages, std::vector<std::string>{
                                "Файл " + file.string() + " повреждён: нулевой байт в позиции " +
                                std::to_string(head.size()) +
                                ", после него калибровки не читаются. Калибровка не записана"});
    EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
    EXPECT_TRUE(run.edited.empty());
    EXPECT_TRUE(run.opened.empty());
}

// Every table of a ВЕРОН key press shows its heads and means whole: the
// temperature table's "Температура, С" and "Пок.приб., ед.ацп", the gamma
// table's "Пок.приб., имп/сек", a mean of 15 digits.
TEST_F(KeyCalibrationTest, TablesShowTheirTextsWhole) {
    DeviceModelName = "ВЕРОН";
    auto w = OpenWindow("ВЕРОН", 5);
    Signal(*w, "P,ед.ацп", {1000.1f, 2000});
    Signal(*w, "Tp,ед.ацп", {9120});
    Signal(*w, "Диэлькометр,ед", {0.1f});
    Signal(*w, "ГК,ед", {100.1f, 400});
    Signal(*w, "T,ед.ацп", {1000.1f, 2345.5f});
    std::vector<std::string> cut;
    const KeyRun run =
        PressK(*w, {StepCounts("1", "2"), NoteCutTexts(cut), Count("1"), NoteCutTexts(cut),
                    Count("2"), NoteCutTexts(cut), Count("2"), NoteCutTexts(cut)});
    EXPECT_EQ(run.shown.size(), 8u);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The key K makes the instrument's folder under "Колибровки" only for a
// file it writes there: not without the raw curves, not for a dialog
// closed with "Отменить", and with the file it writes.
TEST_F(KeyCalibrationTest, FolderOnlyForAFileWritten) {
    DeviceModelName = "КЕБ6";
    const fs::path folder = Base("КЕБ6", 2).parent_path();
    {
        surveytest::Root();
        std::unique_ptr<TREALTIME_SURVEY_TOOL> bare(CreateKeb6SurveyWindow("K", 0));
        bare->SetWindowDeviceNumber(2);
        bare->show();
        const KeyRun run = PressK(*bare, {});
        EXPECT_EQ(run.messages.size(), 1u) << "no raw curves";
        EXPECT_FALSE(fs::exists(folder)) << "no raw curves";
    }
    auto w = OpenWindow("КЕБ6", 2);
    Signal(*w, "T,ед.ацп", {1000, 2000});
    const struct {
        const char* what;
        std::vector<DialogScript::Step> steps;
        bool written;
    } cases[] = {
        {"count cancelled", {Press("CancelBtn")}, false},
        {"table cancelled", {Count("2"), TableStep(nullptr, {}, "CancelBtn")}, false},
        {"written", {Count("2"), TableStep(nullptr, {{{1, 0}, "20"}, {{2, 0}, "80"}})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyRun run = PressK(*w, c.steps);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(fs::exists(folder), c.written);
        EXPECT_EQ(fs::exists(File("КЕБ6", 2)), c.written);
    }
}
