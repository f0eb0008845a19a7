#pragma once
// The poll thread of one live survey window and what the window's thread does
// with its samples. The session belongs to the window: the window starts it
// when the survey begins and stops it when it closes, before any of its
// objects is deleted. The thread queues its samples (and its requests for a
// table snapshot) under a lock; a timer of the window's thread takes them and
// appends them there. Samples still queued when the session stopped are
// dropped.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "survey/surveypoll.h"

class SurveyWindowParts;

// Appends samples to the series of the window's plans and writes their rows
// into the value list. The series are looked up in the object tree once, at
// the first sample, and each is checked once per call. Runs on the window's
// thread.
void ApplySurveySamples(SurveyWindowParts& window, std::span<const SurveySample> samples);
void ApplySurveySample(SurveyWindowParts& window, const SurveySample& sample);

// A snapshot of ВЕРОН's calibration tables of the window (those it has).
std::shared_ptr<const SurveyTables> TakeSurveyTables(const SurveyWindowParts& window);

class SurveyPollSession : public QObject {
  public:
    // The session is a child of the window's widget.
    explicit SurveyPollSession(SurveyWindowParts* window);
    ~SurveyPollSession() override;

    // Starts the family's thread (SurveyStop := 0 first).
    void Start();
    // Sets SurveyStop and the stop token and joins the thread. Every wait of
    // the thread observes the stop, so this returns within about one Modbus
    // try. Returns the time it took.
    std::chrono::milliseconds Stop();
    bool Running() const { return thread_.joinable(); }
    // Samples applied so far.
    size_t SamplesApplied() const { return applied_; }
    // Samples the thread queued that the window's thread has not taken yet.
    size_t SamplesWaiting() const;
    // Applies the queued samples now, unless a hold keeps them queued: a
    // close asks about them before they are dropped.
    void TakeQueued();
    // Times the window's thread has looked for what the thread queued.
    size_t HandOvers() const { return handOvers_; }
    // Cycles the thread has begun, and the times it woke up and stayed off
    // the port because a pause was set (about every 50 ms of a pause).
    uint64_t Cycles() const { return turns_.cycles; }
    uint64_t HeldTurns() const { return turns_.held; }

    // While a hold lives, the hand-over leaves the thread's samples queued
    // (requests for tables are still answered), so the window's series stay
    // as they were when the hold began: a save reads them at one moment,
    // however many events it processes. The samples go in at the first
    // hand-over after the last hold has ended.
    class Hold {
      public:
        explicit Hold(SurveyPollSession& session);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        QPointer<SurveyPollSession> session_;
    };

    // How long the thread waits for a table snapshot from the window's thread.
    static inline std::chrono::milliseconds TablesBound{2000};
    // How often the window's thread looks for what the thread queued.
    static constexpr int kHandOverMs = 20;

  private:
    struct Shared;
    // Applies the queued samples and answers a request for tables.
    void HandOver();

    SurveyWindowParts* window_;
    std::shared_ptr<Shared> shared_;
    SurveyTurns turns_;
    QTimer handOver_;
    std::jthread thread_;
    size_t applied_ = 0;
    size_t handOvers_ = 0;
    int holds_ = 0;
};
