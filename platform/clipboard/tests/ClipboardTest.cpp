/*
 * Tests text round trips and the refusals: no application, another thread, an image in place of
 * text. Tests that need an application make a GuiApplication as a local, so it is gone again when
 * the test ends.
 */
#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstdlib>
#include <thread>

namespace {

using qv::platform::ReadClipboardText;
using qv::platform::WriteClipboardText;

// A GUI application on the offscreen platform for the length of one test.
class GuiApplication {
public:
    GuiApplication() : app_(OffscreenArgc(argc_), argv_) {}

private:
    // Runs before the application exists, so a run outside CTest needs no display either.
    static int& OffscreenArgc(int& argc) {
        // The 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return argc;
    }

    int argc_ = 1;
    char name_[8] = "clip";
    char* argv_[2] = {name_, nullptr};
    // Declared last: Qt goes on using argc_ and argv_, so they must be initialised before it and
    // outlive it.
    QGuiApplication app_;
};

TEST(Clipboard, FailsWithoutAGuiApplication) {
    EXPECT_FALSE(WriteClipboardText(u"text"));
    EXPECT_EQ(ReadClipboardText(), u"");
}

TEST(Clipboard, TextRoundTripsOnTheGuiThread) {
    GuiApplication app;
    ASSERT_TRUE(WriteClipboardText(u"Gr\u00fc\u00dfe \u65e5\u672c"));
    EXPECT_EQ(ReadClipboardText(), u"Gr\u00fc\u00dfe \u65e5\u672c");
}

TEST(Clipboard, ImageOnlyReadsAsEmptyText) {
    GuiApplication app;
    // Text goes in first, so the empty read shows that the image replaced it.
    ASSERT_TRUE(WriteClipboardText(u"old text"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_EQ(ReadClipboardText(), u"");
}

TEST(Clipboard, FailsOnAnotherThread) {
    GuiApplication app;
    // Both start with values the checks reject, so a worker that did nothing would fail the test.
    bool written = true;
    std::u16string read = u"unset";
    std::thread worker([&] {
        written = WriteClipboardText(u"from a worker");
        read = ReadClipboardText();
    });
    worker.join();
    EXPECT_FALSE(written);
    EXPECT_EQ(read, u"");
}

}  // namespace
