#pragma once
// What every test of the record dialog sets up and puts back: a work folder
// of its own, no start-up or status delays, "/all", the user's questions and
// messages taken by the test, a timer that lets the test answer the dialogs
// that open (Drive), and afterwards the port, the instrument's tables and
// the hooks as they were.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/instruments.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "recorddialog/savedatsetup.h"
#include "records/bytememoryread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"

class RecordDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!GetHeadObj()) new OBJ("PARENT", nullptr);
        DataFolder = dir_ / "Данные";
        KlbBaseFolder = dir_ / "klb";
        std::filesystem::create_directories(DataFolder / "База");
        CommandLineOptions = "/all";
        RecordDialogStartDelayMs = 0;
        ByteReadStatusShowMs = 0;
        Io().askYesNo = [this](QWidget*, const std::string& caption, const std::string& text) {
            questions.push_back(Question(caption, text));
            return answer;
        };
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            messages.push_back(text);
            Told();
        };
        driver_.setInterval(5);
        QObject::connect(&driver_, &QTimer::timeout, [this] { Drive(); });
        driver_.start();
    }
    void TearDown() override {
        driver_.stop();
        CloseWindows();
        DeleteDevReadTables();
        ResetIo();
        PortClose();
    }

    // Answers the dialogs open now; called every few milliseconds.
    virtual void Drive() = 0;
    // The windows the test opened, closed before the rest is put back.
    virtual void CloseWindows() {}
    // How a question is noted.
    virtual std::string Question(const std::string&, const std::string& text) { return text; }
    // Called after each message is noted.
    virtual void Told() {}

    // Shows the dialog as the current one and waits for its start-up.
    void StartDialog(TSAVEDATSETUP& d) {
        SAVEDATSETUP = &d;
        d.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.StartUpDone(); }, 30000));
    }

    // What the search leaves for a model (its record size from the table of
    // instruments), then "Чтение из прибора" with the place А/С/r1: the path
    // the dialog hands back. The dialog's last status is kept in readStatus.
    std::string Read(const std::string& model) {
        DeviceModelName = model;
        const Instrument* row = FindInstrument(model);
        DeviceRecordSize = row && row->recordSize ? *row->recordSize : 0;
        RecordSource = kRecordFromDevice;
        TSAVEDATSETUP d(kRecordModeReadDevice);
        testsupport::Restore<TSAVEDATSETUP*> dialog(SAVEDATSETUP);
        StartDialog(d);
        d.AREA->setText("А");
        d.BOREHOLE->setText("С");
        d.RECORD->setText("r1");
        d.OKBtnClick();
        EXPECT_FALSE(d.isVisible());
        readStatus = d.PERCENTSAVE->text().toStdString();
        return d.ResultPath();
    }

    // "Чтение из файла" of the file; whether the dialog closed.
    bool LoadFile(const std::filesystem::path& file) {
        RecordSource = kRecordFromFile;
        TSAVEDATSETUP d(kRecordModeLoadFile);
        testsupport::Restore<TSAVEDATSETUP*> dialog(SAVEDATSETUP);
        StartDialog(d);
        d.RadioButtonFile->click();
        d.PATHOFFILE->setText(QString::fromStdString(file.string()));
        d.OKBtnClick();
        return !d.isVisible();
    }

    testsupport::TempDir dir_;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    bool answer = false;
    std::string readStatus;

  private:
    // The settings the set-up changes, put back after the tear-down.
    testsupport::Restore<std::filesystem::path> data_{DataFolder};
    testsupport::Restore<std::filesystem::path> klbBase_{KlbBaseFolder};
    testsupport::Restore<std::string> options_{CommandLineOptions};
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<int> show_{ByteReadStatusShowMs};
    QTimer driver_;
};
