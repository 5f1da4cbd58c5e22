#pragma once
// Checks that the texts a dialog draws fit the rectangles they are drawn in and the controls
// they are drawn on, as measured in the fonts they are drawn in: a text drawn beyond its
// rectangle is cut off there. And the display scales a test can be run again at, each in a
// child process of its own, since the screen's dots per inch are read as the process starts.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/TextConversion.h"
#include "ui/controls/DisplayScale.h"
#include "ui/controls/WinControlDC.h"

extern char** environ;

namespace qv::controls::test {

// Measures every text drawn while it lives.
class TextFitCheck {
public:
    TextFitCheck() {
        ObserveDrawnTexts([this](const DrawnText& text) { Check(text); });
    }
    ~TextFitCheck() { ObserveDrawnTexts({}); }
    TextFitCheck(const TextFitCheck&) = delete;
    TextFitCheck& operator=(const TextFitCheck&) = delete;

    // The texts that did not fit, one a line; empty when all did.
    const std::string& Clipped() const { return clipped_; }
    int Measured() const { return measured_; }

private:
    void Check(const DrawnText& t) {
        ++measured_;
        if (t.text.empty())
            return;
        // Where the text lies: aligned across the rectangle, a single line centred down it,
        // wrapped lines from its top.
        const float rectWidth = static_cast<float>(t.rect.right - t.rect.left);
        const float left = t.alignment == 0   ? static_cast<float>(t.rect.left)
                           : t.alignment == 1 ? t.rect.left + (rectWidth - t.width) / 2.0f
                                              : static_cast<float>(t.rect.right - t.width);
        const float top = t.wordWrap ? static_cast<float>(t.rect.top)
                                     : t.rect.top + (t.rect.bottom - t.rect.top - t.height) / 2.0f;
        // What the text may take: its rectangle, on its control.
        const float roomLeft = static_cast<float>(std::max(t.rect.left, 0));
        const float roomTop = static_cast<float>(std::max(t.rect.top, 0));
        const float roomRight = static_cast<float>(std::min(t.rect.right, t.surfaceWidth));
        const float roomBottom = static_cast<float>(std::min(t.rect.bottom, t.surfaceHeight));
        constexpr float kRounding = 0.5f;
        if (left < roomLeft - kRounding || top < roomTop - kRounding ||
            left + t.width > roomRight + kRounding || top + t.height > roomBottom + kRounding) {
            // Once each, however often it is painted.
            const std::string line = "\"" + qv::platform::Utf16ToUtf8(t.text) +
                                     "\": " + std::to_string(t.width) + " x " +
                                     std::to_string(t.height) + " in " +
                                     std::to_string(int(roomRight - roomLeft)) + " x " +
                                     std::to_string(int(roomBottom - roomTop)) + "\n";
            if (clipped_.find(line) == std::string::npos)
                clipped_ += line;
        }
    }

    std::string clipped_;
    int measured_ = 0;
};

// The display scale a run takes from the screen: dots per inch over 96.
inline constexpr const char* kDotsPerInchVariable = "QT_FONT_DPI";
inline constexpr const char* kScaledRunVariable = "QV_SCALED_RUN";

// Runs the current test again in a child process whose screen has dotsPerInch dots per inch
// and fails when the child fails. Nothing inside such a child.
inline void ExpectPassesAtDotsPerInch(int dotsPerInch) {
    if (std::getenv(kScaledRunVariable) != nullptr)
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> variables{
        std::string(kDotsPerInchVariable) + "=" + std::to_string(dotsPerInch),
        std::string(kScaledRunVariable) + "=1"};
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    for (char** at = environ; *at != nullptr; ++at) {
        const std::string_view entry(*at);
        if (!entry.starts_with(std::string(kDotsPerInchVariable) + "="))
            environment.push_back(*at);
    }
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filterArgument = filter;
    char* arguments[] = {program.data(), filterArgument.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(
        ::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << info->name() << " fails at " << dotsPerInch << " dots per inch";
}

// The scales the dialogs are looked at: 1.25, 1.5 and 2 (the run itself is at 1). Inside
// such a run, after a dialog ran: its scale is the one the run was made for. Not under the
// thread sanitizer, where each child takes tens of seconds and the layouts are the same.
inline void ExpectPassesAtOtherScales() {
#if defined(__SANITIZE_THREAD__)
    return;
#endif
    if (const char* dotsPerInch = std::getenv(kDotsPerInchVariable);
        dotsPerInch != nullptr && std::getenv(kScaledRunVariable) != nullptr) {
        EXPECT_FLOAT_EQ(GetDisplayScale().x, static_cast<float>(std::atoi(dotsPerInch)) / 96.0f);
        return;
    }
    for (int dotsPerInch : {120, 144, 192})
        ExpectPassesAtDotsPerInch(dotsPerInch);
}

}  // namespace qv::controls::test
