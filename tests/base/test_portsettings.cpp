// orvik.ini: the line of the remembered port, and the file written byte
// for byte and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/globals.h"
#include "base/portsettings.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "link/comport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(PortSettingsLine, ParsesOnlyWellFormedLines) {
    struct Case {
        std::string text;
        bool ok;
        const char* name = "";
        const char* dcb = "";
    };
    const Case cases[] = {
        {"COM3=baud=460800,parity=N,data=8,stop=1\r\n", true, "COM3",
         "baud=460800 parity=N data=8 stop=1"},
        {"/dev/ttyUSB0=baud=1500000,parity=E,data=8,stop=1\r\n", true, "/dev/ttyUSB0",
         "baud=1500000 parity=E data=8 stop=1"},
        {"", false},
        {"COM3", false},
        {"=baud=460800,parity=N,data=8,stop=1", false},
        {"COM3=", false},
        {"COM3=speed=fast", false},
        {"COM3=baud=460800,parity=Q,data=8,stop=1", false},
        {"COM 3=baud=460800,parity=N,data=8,stop=1", false},
        // Longer than the 127 characters the format allows, even if sensible.
        {"/dev/" + std::string(100, 'x') + "=baud=460800,parity=N,data=8,stop=1", false},
        // A rate beyond any number.
        {"COM3=baud=" + std::string(60, '9') + ",parity=N,data=8,stop=1", false},
    };
    for (const Case& c : cases) {
        auto line = ParsePortSettingsLine(c.text);
        ASSERT_EQ(line.has_value(), c.ok) << c.text;
        if (!line) continue;
        EXPECT_EQ(line->portName, c.name);
        EXPECT_EQ(line->dcbText, c.dcb);
        EXPECT_EQ(FormatPortSettingsLine(line->portName, line->dcbText) + "\r\n", c.text);
    }
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        keep_ = SettingsFolder;
        keepName_ = PortName;
        keepDcb_ = PortDcbText;
        SettingsFolder = dir_.path();
    }
    void TearDown() override {
        SettingsFolder = keep_;
        PortName = keepName_;
        PortDcbText = keepDcb_;
    }
    std::string File() const { return (dir_ / "orvik.ini").string(); }
    static std::string Cp(const std::string& utf8) { return grafon::ToCp1251(utf8); }

    TempDir dir_;
    std::filesystem::path keep_;
    std::string keepName_, keepDcb_;
};

TEST_F(SettingsFile, WrittenByteExactAndReadBack) {
    // Another chapter before, and an old port line that is replaced.
    WriteFileBytes(File(), Cp("################Другое################\r\n[Абзац]\r\nтекст\r\n"
                              "################Параметры связи################\r\n"
                              "[Порт и параметры]\r\nCOM3=baud=9600,parity=N,data=8,stop=1\r\n"));
    PortName = "/dev/ttyUSB1";
    PortDcbText = "baud=460800 parity=N data=8 stop=1";
    EXPECT_EQ(SavePortSettings(), "");
    EXPECT_EQ(ReadFileBytes(File()),
              Cp("################Другое################\r\n[Абзац]\r\nтекст\r\n"
                 "################Параметры связи################\r\n[Порт и параметры]\r\n"
                 "/dev/ttyUSB1=baud=460800,parity=N,data=8,stop=1\r\n"));

    PortName = "other";
    PortDcbText = "baud=9600 parity=E data=8 stop=1";
    EXPECT_EQ(ReadPortSettings(), "");
    EXPECT_EQ(PortName, "/dev/ttyUSB1");
    EXPECT_EQ(PortDcbText, "baud=460800 parity=N data=8 stop=1");
}

TEST_F(SettingsFile, WithoutAUsableLineTheDefaultFormatAndTheOldPortStay) {
    const std::string defaultDcb = "baud=460800 parity=N data=8 stop=1";
    struct Case {
        const char* what;
        std::string content;  // nothing: no file at all
        bool exists;
        std::string dcbAfter;
    };
    const std::string chapter = "################Параметры связи################\r\n";
    const Case cases[] = {
        {"no file", "", false, defaultDcb},
        {"empty file", "", true, defaultDcb},
        {"malformed line", chapter + "[Порт и параметры]\r\nCOM3 baud 9600\r\n", true, defaultDcb},
        {"overlong line",
         chapter + "[Порт и параметры]\r\nCOM3=baud=9600,parity=N,data=8,stop=1" +
             std::string(200, ',') + "\r\n",
         true, defaultDcb},
        // A chapter without the paragraph leaves the format as it was.
        {"no paragraph", chapter + "[Другое]\r\nx\r\n", true, "baud=57600 parity=E data=8 stop=1"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(File());
        if (c.exists) WriteFileBytes(File(), Cp(c.content));
        PortName = "/dev/ttyS7";
        PortDcbText = "baud=57600 parity=E data=8 stop=1";
        EXPECT_EQ(ReadPortSettings(), "") << c.what;
        EXPECT_EQ(PortName, "/dev/ttyS7") << c.what;
        EXPECT_EQ(PortDcbText, c.dcbAfter) << c.what;
    }
}

TEST_F(SettingsFile, UnwritableFileIsReported) {
    SettingsFolder = dir_ / "missing-folder";
    PortName = "/dev/ttyUSB0";
    EXPECT_NE(SavePortSettings(), "");
}

}  // namespace
