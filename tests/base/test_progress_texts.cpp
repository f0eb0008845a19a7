// The progress window shows every line of every text a memory clear puts in
// it whole, at the least size the window lets the user make it: the texts
// are gathered from real clears on the virtual line (a silent instrument, one
// that erases for a while, one that starts erasing), as they stood at each
// read of the line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QTest>
#include <set>
#include <string>
#include <utility>

#include "base/progressform.h"
#include "devsim/guide.h"
#include "devsim/virtualline.h"
#include "link/deviceexchanges.h"
#include "link/progresschannel.h"

namespace {

using Shown = std::pair<std::string, std::string>;  // text, note

// A line that notes what the progress channel says whenever the exchange
// reads or waits, which it does after every change of its texts.
class WatchedLine final : public Line {
  public:
    WatchedLine(Line& line, const ProgressChannel& channel, std::set<Shown>& seen)
        : line_(line), channel_(channel), seen_(seen) {}
    Clock::time_point Now() override { return line_.Now(); }
    void Sleep(int ms) override {
        Note();
        line_.Sleep(ms);
    }
    int Write(const void* data, size_t count, int timeoutMs) override {
        return line_.Write(data, count, timeoutMs);
    }
    int Read(void* buffer, size_t count, int timeoutMs) override {
        Note();
        return line_.Read(buffer, count, timeoutMs);
    }
    void Purge() override { line_.Purge(); }
    bool Open() override { return line_.Open(); }
    void Close() override { line_.Close(); }
    int Setup(const std::string& format, uint8_t handshake) override {
        return line_.Setup(format, handshake);
    }
    bool IsOpen() override { return line_.IsOpen(); }

  private:
    void Note() { seen_.insert({channel_.Text(), channel_.Note()}); }
    Line& line_;
    const ProgressChannel& channel_;
    std::set<Shown>& seen_;
};

std::set<Shown> ClearTexts() {
    devsim::RegisterEveryModel();
    std::set<Shown> seen;
    const ClearTiming timing = DefectoscopeClearTiming(300000);
    const devsim::ClearStart starts[] = {devsim::ClearStart::Idle, devsim::ClearStart::Erasing};
    for (const char* model : {"", "keb4-memory"})
        for (const devsim::ClearStart start : starts) {
            std::unique_ptr<devsim::VirtualLine> line = devsim::OpenRow(
                {.model = model, .lineFormat = "baud=9600 parity=N data=8 stop=1", .start = start});
            devsim::VirtualLine silent("");
            silent.Open();
            silent.Setup("baud=9600 parity=N data=8 stop=1", 1);
            Line& under = line ? static_cast<Line&>(*line) : silent;
            ProgressChannel channel;
            // What the callers show before the clear begins.
            channel.SetText("Очистка памяти... ");
            WatchedLine watched(under, channel, seen);
            ClearMemoryExchange(watched, 2, timing, &channel);
        }
    return seen;
}

// Whether every line of label's text fits the label as laid out.
bool Whole(const QLabel& label) {
    if (!label.isVisible()) return true;
    const QFontMetrics fm(label.font());
    const QStringList lines = label.text().split('\n');
    int widest = 0;
    for (const QString& l : lines) widest = std::max(widest, fm.horizontalAdvance(l));
    return label.contentsRect().width() >= widest &&
           label.contentsRect().height() >= int(lines.size()) * fm.lineSpacing() - fm.leading();
}

TEST(ProgressTexts, EveryClearTextShowsWholeAtTheLeastSize) {
    const std::set<Shown> texts = ClearTexts();
    // The countdown of a wait of minutes, the wait without an echo, and the
    // note that breaking off loses nothing are all among them.
    const auto has = [&](const std::string& part) {
        for (const auto& [text, note] : texts)
            if (text.find(part) != std::string::npos || note.find(part) != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(has("ожидание ответа о её окончании"));
    ASSERT_TRUE(has("ещё не более 5 мин"));
    ASSERT_TRUE(has("«Прервать» ничего не теряет"));
    ASSERT_GT(texts.size(), 10u);

    TProgressForm form;
    form.setWindowTitle(QString::fromUtf8("Проверка и калибровка прибора"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int checked = 0;
    for (const auto& [text, note] : texts) {
        form.Channel()->SetNote(note);
        form.SetText(text);
        // The least size the window lets the user drag it to.
        form.resize(form.minimumSize());
        form.layout()->activate();
        EXPECT_TRUE(Whole(*form.TextProgBar)) << text << " in " << form.width() << " px";
        EXPECT_TRUE(Whole(*form.TextNote)) << note << " in " << form.width() << " px";
        ++checked;
    }
    EXPECT_EQ(checked, int(texts.size()));
}

}  // namespace
