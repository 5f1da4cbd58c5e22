#pragma once
// A standalone program's start with its filter window, end to end in this process: the
// program's own start (RunStandaloneProgram) runs on the test's command line with the
// widget application of the test's platform (offscreen under ctest), and the test acts on
// the filter window once it shows, as the user does, with keys. The checks every product's
// windowed start must pass are methods its tests call: OK saves each photo in place with
// exactly the bytes the engine gives and every metadata block; Cancel, the close box and a
// declined licence agreement leave every file byte for byte.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/presets/LicenseAcceptance.h"
#include "app/shell/CStandalonePluginApplication.h"
#include "app/shell/StandaloneStartup.h"
#include "app/shell/StatusFile.h"
#include "app/shell/tests/StandaloneProgramTest.h"
#include "platform/loop/UiLoop.h"
#include "platform/ui/NativeWindow.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetApplication.h"
#include "platform/ui/WindowMessages.h"
#include "ui/controls/CGenericDialog.h"

namespace programtest {

// What the test does with the filter window once it shows; it must end the window.
using WindowAction = std::function<void(CPhotoApplication&, CGenericDialog&)>;

struct WindowedResult : ProgramResult {
    bool windowShown = false;
};

class WindowedProgramTest : public StandaloneProgramTest {
protected:
    WindowedProgramTest(ProgramUnderTest program, StandaloneProduct product)
        : StandaloneProgramTest(std::move(program)), product(std::move(product)) {}

    void SetUp() override {
        StandaloneProgramTest::SetUp();
        // The program's lock and hand-over socket go to the test's private runtime folder.
        if (const char* previous = getenv("XDG_RUNTIME_DIR")) {
            savedRuntime = previous;
        }
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(qv::platform::EnsureWidgetApplication());
    }
    void TearDown() override {
        if (savedRuntime) {
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // The licence agreement as accepted at an earlier start, so that the window opens at once.
    void AcceptLicence() {
        CStandalonePluginApplication probe(product.info, product.kernels, nullptr, -1, true);
        ASSERT_TRUE(static_cast<bool>(SaveLicenseAcceptance(probe)));
    }

    // Runs the program's start on the arguments (the program's name comes first by itself).
    // act is called once, on the UI thread, when the application's current window is the
    // filter window and shows; until the filter window is made, every tick presses licenceKey
    // (when one is given) in the licence agreement, if that is what runs.
    WindowedResult RunWithWindow(const std::vector<std::string>& arguments, WindowAction act,
                                 std::optional<int32_t> licenceKey = std::nullopt) {
        StandaloneProduct watched = product;
        CPhotoApplication* application = nullptr;
        watched.makeFunction = [&](CPhotoApplication* made) {
            application = made;
            return product.makeFunction(made);
        };
        WindowedResult result;
        bool acted = false;
        Tick() = [&] {
            CGenericDialog* window = application ? application->GetCurrentWindow() : nullptr;
            const bool shown = window != nullptr && window->GetDialogWindow() != nullptr &&
                               qv::platform::IsWindowVisible(window->GetDialogWindow());
            if (shown && !acted) {
                acted = true;
                result.windowShown = true;
                act(*application, *window);
            } else if (licenceKey && !acted && application != nullptr && window == nullptr) {
                // Before the filter window is made, a modal loop can only be the licence
                // agreement's; without one the key goes nowhere.
                qv::platform::SendKey(Stray(), *licenceKey, true);
            }
        };
        const int32_t timer = qv::platform::StartUiTimer(50, [](int32_t) { Tick()(); });
        std::vector<std::u16string> line = {AnsiToWide(program.path)};
        for (const std::string& argument : arguments) {
            line.push_back(AnsiToWide(argument));
        }
        std::ostringstream out, err;
        result.exitCode = RunStandaloneProgram(line, watched, out, err);
        qv::platform::KillUiTimer(timer);
        Tick() = [] {};
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // The key pressed in the filter window, as the user presses it.
    static WindowAction PressInWindow(int32_t key) {
        return [key](CPhotoApplication&, CGenericDialog& window) {
            qv::platform::SendKey(window.GetDialogWindow(), key, true);
        };
    }

    std::optional<int32_t> Status() { return ReadStatusFile(SettingsFolder() / "status.status"); }

    // OK in the window: every photo (JPEG and TIFF, 8 and 16 bits) is saved over with exactly
    // the bytes the engine's result gives with the window's (default) settings, and keeps its
    // metadata, profile and resolution; the status file says the run was confirmed.
    void CheckOkSavesEachPhotoInPlaceWithItsMetadata() {
        const FilterCases photos = WriteFilterCases();
        AcceptLicence();
        const WindowedResult result =
            RunWithWindow(photos.paths, PressInWindow(qv::platform::kKeyEnter));
        EXPECT_TRUE(result.windowShown);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("3 of 3 images saved"), std::string::npos) << result.out;
        ExpectSavedAsTheEngineGivesThem(photos);
        EXPECT_EQ(Status(), 1);
    }

    // Cancel (Escape), and the window's close box, leave every file byte for byte, end with 1
    // and say that the run was cancelled; the status file says so for the next start.
    void CheckCancelLeavesEveryFileByteForByte() {
        WritePhoto(Photo("photo.jpg"), 400, 336, 8);
        WritePhoto(Photo("photo.tif"), 400, 336, 16);
        const std::vector<uint8_t> jpeg = Bytes(Photo("photo.jpg"));
        const std::vector<uint8_t> tiff = Bytes(Photo("photo.tif"));
        AcceptLicence();
        const std::vector<std::pair<const char*, WindowAction>> endings = {
            {"Escape", PressInWindow(qv::platform::kKeyEscape)},
            {"close box", [](CPhotoApplication&, CGenericDialog& window) {
                 qv::platform::SendCloseRequest(window.GetDialogWindow());
             }}};
        for (const auto& [name, ending] : endings) {
            SCOPED_TRACE(name);
            const WindowedResult result =
                RunWithWindow({Photo("photo.jpg").string(), Photo("photo.tif").string()}, ending);
            EXPECT_TRUE(result.windowShown);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.out.find("the run was cancelled: 0 of 2 images saved"),
                      std::string::npos)
                << result.out;
            EXPECT_TRUE(Bytes(Photo("photo.jpg")) == jpeg);
            EXPECT_TRUE(Bytes(Photo("photo.tif")) == tiff);
            EXPECT_EQ(Status(), 0);
        }
    }

    // At the first start the licence agreement comes before the window: declined, the window
    // never opens and the photo stays byte for byte; accepted, the window opens, and the
    // acceptance is kept for the next start.
    void CheckLicenceComesFirstAndADeclineTouchesNothing() {
        WritePhoto(Photo("photo.jpg"), 400, 336, 8);
        const std::vector<uint8_t> before = Bytes(Photo("photo.jpg"));
        const WindowedResult declined =
            RunWithWindow({Photo("photo.jpg").string()}, PressInWindow(qv::platform::kKeyEscape),
                          qv::platform::kKeyEscape);
        EXPECT_FALSE(declined.windowShown);
        EXPECT_EQ(declined.exitCode, 1);
        EXPECT_NE(declined.out.find("the run was cancelled: 0 of 1 images saved"),
                  std::string::npos)
            << declined.out;
        EXPECT_TRUE(Bytes(Photo("photo.jpg")) == before);
        const WindowedResult accepted =
            RunWithWindow({Photo("photo.jpg").string()}, PressInWindow(qv::platform::kKeyEscape),
                          qv::platform::kKeyEnter);
        EXPECT_TRUE(accepted.windowShown);
        EXPECT_TRUE(Bytes(Photo("photo.jpg")) == before);
        CStandalonePluginApplication probe(product.info, product.kernels, nullptr, -1, true);
        EXPECT_TRUE(IsLicenseAccepted(probe));
    }

    StandaloneProduct product;

private:
    // What the run's timer does at each tick (the loop's timers take plain procedures).
    static std::function<void()>& Tick() {
        static std::function<void()> tick = [] {};
        return tick;
    }
    // A window of no dialog: a key pressed in it goes to the dialog whose modal loop runs.
    static qv::platform::NativeWindow* Stray() {
        static qv::platform::NativeWindow* stray =
            qv::platform::CreateTopLevelWindow(nullptr, nullptr, 0, 0, 20, 20);
        return stray;
    }

    std::optional<std::string> savedRuntime;
};

}  // namespace programtest
