// The device-data viewer drawn offscreen: curves of known values on the
// canvas, the picture on the clipboard, the scroll bar, and the dates of
// ТЕВО-42's time axis.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "grafon/canvaswidget.h"
#include "grafon/planshetwindows98hnd.h"
#include "viewer_support.h"

using namespace viewertest;

namespace {

// Colour 0x00BBGGRR as the image's 0xRRGGBB.
unsigned Rgb(uint32_t gdi) {
    return ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
}

// The row holding most pixels of the colour, and how many it holds.
std::pair<int, int> BusiestRow(const QImage& image, unsigned rgb) {
    std::pair<int, int> best{-1, 0};
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == rgb;
        if (n > best.second) best = {y, n};
    }
    return best;
}

// A КЕБ "/all" viewer shown at a known size, its curves holding 101 points
// at minutes 0..100: P at 11.25, TP at 23.75, TPАЦП at 36.25, all on one
// ordinate frame, so their lines lie at equal steps above each other, and
// off the grid lines, which would mix with their colours.
QPointer<TDATADEVVIS> ShownWithLevels() {
    QPointer<TDATADEVVIS> v = MakeViewer("КЕБ", true);
    v->setWindowState(Qt::WindowNoState);
    v->resize(900, 600);
    v->show();
    QApplication::processEvents();
    const std::map<std::string, float> levels = {
        {"Время", 0}, {"P", 11.25f}, {"TP", 23.75f}, {"TPАЦП", 36.25f}};
    for (const auto& [name, level] : levels) {
        DATAFLOAT* c = v->Curve(name);
        for (int i = 0; i <= 100; ++i) {
            const float value = name == "Время" ? float(i) : level;
            c->SetData(&value, float(i));
        }
        DrawBlockFlt* b = c->Block();
        b->BEGGRENA = 0;
        b->SCALEA = 1.0f;  // minutes per millimetre
        b->BEGGRENO = 0;
        b->SCALEO = 0.5f;
    }
    v->FullRedraw();
    return v;
}

const unsigned kP = Rgb(0xFF0000), kTP = Rgb(0xFF00FF), kTPCode = Rgb(0x007F00);

}  // namespace

TEST(DeviceDataViewerPaint, CurvesOfKnownValuesAtEqualSteps) {
    QPointer<TDATADEVVIS> v = ShownWithLevels();
    const QImage& img = v->DVBOX->Canvas()->Image();
    ASSERT_GT(img.width(), 400);
    const auto [yP, nP] = BusiestRow(img, kP);
    const auto [yTP, nTP] = BusiestRow(img, kTP);
    const auto [yCode, nCode] = BusiestRow(img, kTPCode);
    // Each curve is a horizontal line of 100 minutes at 1 minute a millimetre.
    for (int n : {nP, nTP, nCode}) EXPECT_GT(n, 300);
    EXPECT_GT(yP, yTP);
    EXPECT_GT(yTP, yCode);
    EXPECT_NEAR(yP - yTP, yTP - yCode, 1);
    EXPECT_GT(yP - yTP, 10);
    EXPECT_FALSE(v->RedrawRequested());
    EXPECT_EQ(v->PaintEnabled(), 1);
    EXPECT_EQ(v->IndexMax(), 100.0f);
    EXPECT_EQ(v->IndexMin(), 0.0f);
    CloseViewer(v);
}

TEST(DeviceDataViewerPaint, CopyPutsThePictureOnTheClipboard) {
    QPointer<TDATADEVVIS> v = ShownWithLevels();
    QGuiApplication::clipboard()->clear();
    v->COPY->click();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    const REGIONPOINT r = v->ViewPlanshet()->AbsRegion();
    EXPECT_EQ(copied.size(), QSize(r.x2 - r.x1, r.y2 - r.y1));
    const QImage shown = v->DVBOX->Canvas()->Image().copy(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
              shown.convertToFormat(QImage::Format_RGB32));
    EXPECT_GT(BusiestRow(copied, kP).second, 300);
    CloseViewer(v);
}

TEST(DeviceDataViewerPaint, ScrollToTheEndAndBack) {
    QPointer<TDATADEVVIS> v = ShownWithLevels();
    const QImage before = v->DVBOX->Canvas()->Image();
    v->ScrollDatVis->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(v->ScrollDatVis->value(), 32767);
    EXPECT_EQ(v->ScrollPosition(), v->IndexMax() - v->IndexMin());
    EXPECT_EQ(v->PaintedScrollPosition(), v->ScrollPosition());
    // The curves end where the view now begins.
    EXPECT_LT(BusiestRow(v->DVBOX->Canvas()->Image(), kP).second, 20);
    v->ScrollDatVis->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(v->ScrollPosition(), 0.0f);
    EXPECT_EQ(v->ViewPlanshet()->ScrollOffsetA(), 0);
    EXPECT_EQ(v->DVBOX->Canvas()->Image(), before);
    CloseViewer(v);
}

// ТЕВО-42's time axis reads the record's calendar dates (its curves start at
// minutes of C time); the other models' the time since the start.
TEST(DeviceDataViewerPaint, OnlyTevoDatesItsTimeAxis) {
    const long double start = 29953800;  // minutes of C time, December 2026
    const std::time_t seconds = std::time_t(start * 60);
    std::tm tm{};
    ASSERT_NE(localtime_r(&seconds, &tm), nullptr);
    char date[32];
    std::snprintf(date, sizeof date, " %02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900);
    for (const char* model : {"ТЕВО-42", "ГК"}) {
        SCOPED_TRACE(model);
        QPointer<TDATADEVVIS> v = MakeViewer(model, false);
        v->setWindowState(Qt::WindowNoState);
        v->resize(900, 600);
        v->show();
        QApplication::processEvents();
        DATAFLOAT* time = v->Curve("Время");
        for (int i = 0; i <= 100; ++i) {
            const float minutes = float(i);
            time->SetData(&minutes, minutes);
        }
        time->SetStartIndex(start);
        time->Block()->BEGGRENA = 0;
        time->Block()->SCALEA = 1.0f;
        std::vector<PLANSHETWINDOWS98HND::PrintedText> texts;
        v->ViewPlanshet()->RecordTexts(&texts);
        v->FullRedraw();
        v->ViewPlanshet()->RecordTexts(nullptr);
        const bool dated =
            std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == date; });
        EXPECT_EQ(dated, std::string(model) == "ТЕВО-42");
        EXPECT_FALSE(texts.empty());
        CloseViewer(v);
    }
}

// A curve that never reports itself drawn (here: it has no pen) must not keep
// the paint from ending and the picture from being shown.
TEST(DeviceDataViewerPaint, CurveNeverDrawnEndsThePaint) {
    QPointer<TDATADEVVIS> v = ShownWithLevels();
    DATAFLOAT* mute = new_DATAFLOAT("Немой&" + v->ViewPrefix(), 64, nullptr);
    mute->PlanshetCurrent(v->ViewPlanshet());
    for (float x : {1.0f, 2.0f}) mute->SetData(&x, x);
    const std::string prefix = v->ViewPrefix();
    v->FullRedraw();
    EXPECT_EQ(v->PaintEnabled(), 1);
    EXPECT_GT(BusiestRow(v->DVBOX->Canvas()->Image(), kP).second, 300);
    CloseViewer(v);
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("Немой&" + prefix), nullptr);
}
