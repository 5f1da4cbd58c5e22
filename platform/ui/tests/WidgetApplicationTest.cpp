/*
 * Checks what CanShowWindows needs to answer true: a platform named in QT_QPA_PLATFORM or a
 * display in DISPLAY is enough, an empty variable is not. Each variable is changed for one scope
 * and then put back, so the environment of the machine does not sway the result.
 */
#include "platform/ui/WidgetApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qv::platform {
namespace {

// Sets or clears one environment variable for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        // Copied before the variable is changed, because setenv and unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name))
            saved = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as a literal does.
    const char* name;
    // Without a value when the variable was not set, which differs from set but empty.
    std::optional<std::string> saved;
};

TEST(WidgetApplicationTest, WindowsNeedANamedPlatformOrADisplay) {
    ScopedEnv platform("QT_QPA_PLATFORM", nullptr);
    ScopedEnv x11("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    EXPECT_FALSE(CanShowWindows());  // an empty value names nothing
    {
        ScopedEnv display("DISPLAY", ":7");
        EXPECT_TRUE(CanShowWindows());
    }
    {
        ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        EXPECT_TRUE(CanShowWindows());
    }
    EXPECT_FALSE(CanShowWindows());
}

}  // namespace
}  // namespace qv::platform
