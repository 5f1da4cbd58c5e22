/*
 * Turns a percentage and times in whole seconds into a bar position and two lines of text. Start
 * sets the base that Tick measures from, and Tick fills just the fields that are due, so an empty
 * field leaves the display as it is.
 */
#include "app/shell/ProgressTime.h"

#include "foundation/TextHelpers.h"

namespace {

void AppendNumber(std::u16string& text, int32_t value, std::u16string_view unit) {
    text += AnsiToWide(std::to_string(value));
    text += unit;
}

}  // namespace

void FormatDuration(std::u16string& text, int32_t seconds) {
    int32_t minutes = seconds / 60;
    if (minutes == 0) {
        AppendNumber(text, seconds, u"sec.");
        return;
    }
    if (seconds / 3600 != 0) {
        AppendNumber(text, seconds / 3600, u"hr.");
        // For 3725 seconds minutes is 62 here, and 2 remain beside the hour.
        minutes %= 60;
    }
    AppendNumber(text, minutes, u"min.");
    AppendNumber(text, seconds % 60, u"sec.");
}

// barPosition is kept, so the first Tick of a new run moves the bar back to 0.
void CProgressClock::Start(int32_t now) {
    running = true;
    percent = 0;
    startTime = now;
    lastTime = now;
}

CProgressClock::Texts CProgressClock::Tick(int32_t now) {
    Texts texts;
    if (percent != barPosition) {
        barPosition = percent;
        texts.barPosition = percent;
    }
    if (now == lastTime) {
        return texts;
    }
    lastTime = now;
    const int32_t elapsed = now - startTime;
    texts.elapsed = u"Elapsed time: ";
    FormatDuration(*texts.elapsed, elapsed);
    if (percent != 0 && running) {
        // 64-bit: a long run times 100 stays in range.
        const auto left = static_cast<int32_t>(int64_t{100 - percent} * elapsed / percent);
        texts.remaining = u"Estimated time left: ";
        FormatDuration(*texts.remaining, left);
    }
    return texts;
}
