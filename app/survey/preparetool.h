#pragma once
// "Подготовка к работе в автономном режиме": ends the live survey (asking
// first when samples are not saved), clears the instrument's memory through
// its command register when the user agrees, opens the model's set-up window
// and closes the survey window.

#include <chrono>
#include <stop_token>

class SurveyWindowParts;
class ProgressChannel;

enum class ToolClearOutcome {
    Cleared,
    Failed,    // the final status read failed or reported the command failed (bit 0x08)
    NotReady,  // the instrument stayed busy or silent past the bound, or a break
};

// How long each wait for the instrument's readiness lasts. Settable for tests.
inline std::chrono::milliseconds ToolReadyBound{15000};

// The memory clear through register 0x0600 on the open port: wait until
// ready, command 0x0001, wait until ready, read the outcome.
ToolClearOutcome ClearToolMemory(ProgressChannel* progress = nullptr);

// The whole button.
void PrepareToolForRun(SurveyWindowParts& window);
