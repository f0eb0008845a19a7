#pragma once
// What every test of the record dialog sets up and puts back: a work folder
// of its own, no start-up or status delays, "/all", the user's questions and
// messages taken by the test, a timer that lets the test answer the dialogs
// that open (Drive), and afterwards the port, the instrument's tables and
// the hooks as they were.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
#include "grafon/obj.h"
#include "link/comport.h"
#include "records/bytememoryread.h"
#include "records/devreadtables.h"
#include "records/recordglobals.h"
#include "records/savedatsetup.h"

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

    testsupport::TempDir dir_;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    bool answer = false;

  private:
    // The settings the set-up changes, put back after the tear-down.
    testsupport::Restore<std::filesystem::path> data_{DataFolder};
    testsupport::Restore<std::filesystem::path> klbBase_{KlbBaseFolder};
    testsupport::Restore<std::string> options_{CommandLineOptions};
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<int> show_{ByteReadStatusShowMs};
    QTimer driver_;
};
