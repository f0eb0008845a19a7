#pragma once
// What the memory reads, the file load and the part save ask of the window
// that runs them: messages and questions for the user, its status line,
// long work run off the window's thread, and the nested dialog that saves
// one recording of a split memory. The record dialog is such a window; a
// test may play one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/windowthread.h"

struct ConversionBuffers;

class RecordHost {
  public:
    virtual ~RecordHost() = default;

    // A message with "OK": captioned "Предупреждение", or "Ошибка".
    virtual void Warn(const std::string& text) = 0;
    virtual void Fail(const std::string& text) = 0;
    // "Предупреждение" with "Да" and "Нет"; true for "Да".
    virtual bool Ask(const std::string& question) = 0;
    // A number the user types (caption, proposed text); nothing when
    // cancelled.
    virtual std::optional<float> AskNumber(const std::string& caption,
                                           const std::string& proposal) = 0;

    // The status line and its bar.
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowPosition(int percent) = 0;
    // Lets ms go by with every window alive and the status showing.
    virtual void Linger(int ms) = 0;

    // An exchange with the instrument: work runs on a worker behind the
    // progress window captioned caption (with "Прервать"), the status line
    // following what it reports. It must not ask the user anything.
    virtual void Exchange(const std::string& caption,
                          const std::function<void(ProgressChannel&)>& work) = 0;
    // Long work that asks the user nothing (a conversion, a file read into
    // curves): on a worker, the status line and its bar following what it
    // reports and cleared afterwards. The windows and series it makes it
    // makes through the channel's OnWindowThread.
    virtual void Run(const std::function<void(WindowChannel&)>& work) = 0;
    // The arrays the conversions it runs walk into, kept from one to the next
    // so that converting record after record reuses their memory; none: each
    // conversion has its own.
    virtual ConversionBuffers* ConversionArrays() { return nullptr; }

    // The record in hand (one recording of a split memory) saved through the
    // nested record dialog of its part kind; "Закрыть" there saves nothing.
    virtual void SavePart(uint8_t kind) = 0;
};
