#pragma once
// The time lines of the progress dialog: elapsed time and the estimate of the time left,
// made from a percentage that somebody else stores and the passing seconds. Kept apart from
// the window so that a run without one shows the same texts.

#include <cstdint>
#include <optional>
#include <string>

// Appends a duration without spaces: 45 -> "45sec.", 125 -> "2min.5sec.",
// 3725 -> "1hr.2min.5sec.", 3600 -> "1hr.0min.0sec.".
void FormatDuration(std::u16string& text, int32_t seconds);

// The half-second tick's state.
class CProgressClock {
public:
    struct Texts {
        std::optional<int32_t> barPosition;       // the bar moves there
        std::optional<std::u16string> elapsed;    // "Elapsed time: ..."
        std::optional<std::u16string> remaining;  // "Estimated time left: ..."
    };

    // Starts at 0 percent at the second now.
    void Start(int32_t now);
    // One tick at the second now: the bar follows the percentage; the texts change at most
    // once a second, and the time left only while running and above 0 percent:
    // (100 - percent) x elapsed / percent.
    Texts Tick(int32_t now);

    int32_t percent = 0;
    bool running = false;

private:
    int32_t barPosition = 0;
    int32_t startTime = 0;
    int32_t lastTime = 0;
};
