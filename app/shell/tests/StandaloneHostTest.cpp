// The standalone host's own rules: the progress texts and percentages, the provider's
// progress, display names and savable names, the command line and list file, and the status
// file with the run sequence around it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/CFileStandaloneImage.h"
#include "app/shell/CFilterProgressRun.h"
#include "app/shell/CImageStandaloneDataProvider.h"
#include "app/shell/CStandaloneImageList.h"
#include "app/shell/ProgressTime.h"
#include "app/shell/RunSequence.h"
#include "app/shell/StandaloneStartup.h"
#include "app/shell/StatusFile.h"
#include "app/shell/tests/StubFunction.h"
#include "app/shell/tests/TestPhotoApplication.h"
#include "foundation/FourCC.h"
#include "foundation/Logger.h"
#include "foundation/TextHelpers.h"
#include "platform/folders/tests/ScopedUserFolders.h"
#include "ui/controls/CGenericDialog.h"

namespace {

namespace fs = std::filesystem;
using shelltest::TestPhotoApplication;

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string Duration(int32_t seconds) {
    std::u16string text = u"at ";
    FormatDuration(text, seconds);
    return text;
}

TEST(ProgressTime, DurationsHaveNoSpacesAndOnlyTheUnitsTheyNeed) {
    struct Case {
        int32_t seconds;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, u"at 0sec."},
        {45, u"at 45sec."},
        {59, u"at 59sec."},
        {60, u"at 1min.0sec."},
        {125, u"at 2min.5sec."},
        {3599, u"at 59min.59sec."},
        {3600, u"at 1hr.0min.0sec."},
        {3725, u"at 1hr.2min.5sec."},
        {90061, u"at 25hr.1min.1sec."},  // 25 h, 1 min, 1 s: hours are not wrapped into days
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Duration(c.seconds), c.text) << c.seconds;
    }
}

TEST(ProgressTime, TicksChangeTheTextsOnceASecondAndEstimateOnlyAboveZero) {
    CProgressClock clock;
    clock.Start(1000);
    // Same second: only the bar could move, and it is at 0 already.
    CProgressClock::Texts texts = clock.Tick(1000);
    EXPECT_FALSE(texts.barPosition);
    EXPECT_FALSE(texts.elapsed);
    // At 0 percent the first tick of a new second shows 1sec. and no time left.
    texts = clock.Tick(1001);
    EXPECT_EQ(texts.elapsed, u"Elapsed time: 1sec.");
    EXPECT_FALSE(texts.remaining);
    // 25 percent after 30 seconds: (100 - 25) x 30 / 25 = 90 seconds left.
    clock.percent = 25;
    texts = clock.Tick(1030);
    EXPECT_EQ(texts.barPosition, 25);
    EXPECT_EQ(texts.elapsed, u"Elapsed time: 30sec.");
    EXPECT_EQ(texts.remaining, u"Estimated time left: 1min.30sec.");
    // 33 percent after 31 seconds: 67 x 31 / 33 = 62 (integer division).
    clock.percent = 33;
    texts = clock.Tick(1031);
    EXPECT_EQ(texts.remaining, u"Estimated time left: 1min.2sec.");
    clock.percent = 100;
    texts = clock.Tick(1032);
    EXPECT_EQ(texts.remaining, u"Estimated time left: 0sec.");
    // Once the run is over the estimate stays as it was.
    clock.running = false;
    texts = clock.Tick(1040);
    EXPECT_TRUE(texts.elapsed);
    EXPECT_FALSE(texts.remaining);
}

TEST(FilterProgressRun, OverallPercentSharesTheRunOutAmongTheImages) {
    struct Case {
        int32_t count, current, percent, overall;
    };
    const Case cases[] = {
        {3, 1, 50, 49},                     // 1 x 100 / 3 + 50 / 3 = 33 + 16
        {3, 1, 100, 66},                    // (100 + 100) / 3
        {3, 0, 0, 0},    {3, 2, 100, 100},  // (100 + 200) / 3
        {5, 4, 99, 99},                     // 80 + 19
        {1, 0, 70, 70},  {0, 0, 40, 40},    // one image or none: the image's own
        {2, 1, 1, 50},                      // 50 + 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverallPercent(c.count, c.current, c.percent), c.overall)
            << c.count << " " << c.current << " " << c.percent;
    }
    EXPECT_EQ(FormatProcessingText(1, 5, u"IMG_0042.jpg"), u"Processing 2 of 5 IMG_0042.jpg...");
}

class RecordingOwner : public CProgressOwner {
public:
    bool IsCancelled() override { return cancelled; }
    void SetProgress(int32_t percent) override { reports.push_back(percent); }
    bool cancelled = false;
    std::vector<int32_t> reports;
};

TEST(CImageStandaloneDataProvider, ProgressIsTheStepAfterThisOneOfTheTotal) {
    struct Case {
        int32_t step, total;
        bool answer;
        int32_t reported;  // -1: nothing reported
    };
    const Case cases[] = {
        {0, 4, true, 25},  {3, 4, true, 100},  {9, 4, true, 100},          {1, 3, true, 66},
        {0, 0, false, -1}, {-1, 4, false, -1}, {2147483647, 2, true, 100},
    };
    CFileStandaloneImage image(u"/x/a.jpg");
    for (const Case& c : cases) {
        RecordingOwner owner;
        CImageStandaloneDataProvider provider(&image, false);
        provider.SetOwner(&owner);
        EXPECT_EQ(provider.ReportProgress(c.step, c.total), c.answer) << c.step << "/" << c.total;
        EXPECT_EQ(owner.reports,
                  c.reported < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.reported});
    }
    // A cancelled run is told to stop and gets no report; no owner: accepted, nothing told.
    RecordingOwner cancelled;
    cancelled.cancelled = true;
    CImageStandaloneDataProvider provider(&image, false);
    provider.SetOwner(&cancelled);
    EXPECT_FALSE(provider.ReportProgress(1, 4));
    EXPECT_TRUE(cancelled.reports.empty());
    provider.SetOwner(nullptr);
    EXPECT_TRUE(provider.ReportProgress(1, 4));
    // Nothing loaded: no size.
    EXPECT_EQ(provider.GetWidth(), 0);
    EXPECT_EQ(provider.GetBitsPerPixel(), 0);
    EXPECT_FALSE(provider.HasAlpha());
}

TEST(CFileStandaloneImage, DisplayNameIsTheTextAfterTheLastSeparator) {
    CFileStandaloneImage image;
    image.SetFilePath(u"/photos/2026/IMG_0042.jpg");
    EXPECT_EQ(image.GetName(), u"IMG_0042.jpg");
    image.SetFilePath(u"C:\\Users\\me\\b.tif");
    EXPECT_EQ(image.GetName(), u"b.tif");
    image.SetFilePath(u"plain.jpeg");
    EXPECT_EQ(image.GetName(), u"plain.jpeg");
    image.SetFilePath(u"");
    EXPECT_EQ(image.GetName(), u"");
    EXPECT_EQ(image.GetFilePath(), u"plain.jpeg");
    // An image that cannot be read says why, and has nothing to save.
    CFileStandaloneImage missing(u"/nonexistent/folder/c.jpg");
    EXPECT_FALSE(missing.LoadImage());
    EXPECT_FALSE(missing.GetInfo().lastError.empty());
    TestPhotoApplication application;
    EXPECT_FALSE(missing.Save(application));
}

TEST(CFileStandaloneImage, OnlyJpegAndTiffNamesCanBeSavedOver) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"a.jpg", true},  {u"a.JPEG", true}, {u"a.jpe", true},  {u"a.jfif", true},
        {u"a.tif", true},  {u"a.TIFF", true}, {u"a.png", false}, {u"a.gif", false},
        {u"a.bmp", false}, {u"a", false},     {u"", false},      {u"jpg", false},
    };
    for (const auto& [path, savable] : cases) {
        EXPECT_EQ(IsSavableImagePath(path), savable) << WideToAnsi(path);
    }
}

// What is found before a run; read-only files and folders are refused by the program's own
// tests, run as a user the permissions apply to.
TEST(CFileStandaloneImage, PhotosThatCannotBeSavedOverAreFoundBeforeTheRun) {
    qv::testing::ScopedUserFolders folders;
    WriteBytes(folders.root() / "a.jpg", "\xFF\xD8\xFF");  // a JPEG's first bytes
    WriteBytes(folders.root() / "a.jpg.png", "\x89PNG\r\n\x1A\n");
    const std::u16string root = AnsiToWide(folders.root().string());
    EXPECT_EQ(WhyNotSavable(root + u"/a.jpg"), "");
    EXPECT_EQ(WhyNotSavable(root + u"/a.jpg.png"),
              "only JPEG and TIFF files can be saved over, so it is not opened");
    EXPECT_EQ(WhyNotSavable(root + u"/b.jpg"), "there is no such file");
    EXPECT_EQ(WhyNotSavable(root + u"/missing/b.tif"), "there is no such file");
}

TEST(CStandaloneImageList, PathsAlreadyOpenAreNotAddedAgain) {
    CStandaloneImageList list;
    list.Append(u"/p/a.jpg");
    EXPECT_EQ(list.AppendNew({u"/p//a.jpg", u"/p/b.jpg", u"/p/./c.jpg", u"/p/b.jpg"}), 2u);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.At(1)->GetFilePath(), u"/p/b.jpg");
    EXPECT_EQ(list.At(2)->GetFilePath(), u"/p/./c.jpg");
    EXPECT_EQ(list.At(3), nullptr);
}

// A file is open once whatever names it: a link, a hard link, another spelling of its path;
// a copy is another file.
TEST(CStandaloneImageList, FilesAlreadyOpenThroughAnotherPathAreNotAddedAgain) {
    qv::testing::ScopedUserFolders folders;
    const fs::path file = folders.root() / "a.jpg";
    WriteBytes(file, "x");
    fs::create_symlink(file, folders.root() / "link.jpg");
    fs::create_hard_link(file, folders.root() / "hard.jpg");
    CStandaloneImageList list;
    list.Append(AnsiToWide(file.string()));
    const std::u16string root = AnsiToWide(folders.root().string());
    EXPECT_EQ(list.AppendNew({root + u"/link.jpg", root + u"/hard.jpg", root + u"/./a.jpg"}), 0u);
    fs::copy_file(file, folders.root() / "copy.jpg");
    EXPECT_EQ(list.AppendNew({root + u"/copy.jpg", root + u"/link.jpg"}), 1u);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list.At(1)->GetFilePath(), root + u"/copy.jpg");
    // A save puts a new file in the old one's place: its path still names the open image.
    WriteBytes(folders.root() / "saved.tmp", "y");
    fs::rename(folders.root() / "saved.tmp", file);
    EXPECT_EQ(list.AppendNew({root + u"/link.jpg", root + u"/sub/../a.jpg"}), 0u);
}

CommandLine Parse(std::vector<std::u16string> arguments) {
    arguments.insert(arguments.begin(), u"Kelvadi3");
    return ParseCommandLine(arguments);
}

TEST(CommandLine, OptionsComeBeforeThePaths) {
    using Paths = std::vector<std::u16string>;
    struct Case {
        Paths arguments;
        bool noUI;
        int32_t presetId;
        Paths paths;
        const char16_t* listFile;  // -l, or null
    };
    const Case cases[] = {
        {{u"-p", u"5", u"a.jpg", u"b.tif"}, false, 5, {u"a.jpg", u"b.tif"}, nullptr},
        {{u"-h", u"-l", u"list.txt", u"c.jpg"}, true, -1, {}, u"list.txt"},  // nothing after -l
        {{u"a.jpg", u"-h"}, false, -1, {u"a.jpg", u"-h"}, nullptr},  // the first path ends them
        {{u"-h", u"-p", u"-7", u"a.jpg"}, true, -7, {u"a.jpg"}, nullptr},
        {{u"--", u"-h.jpg"}, false, -1, {u"-h.jpg"}, nullptr},  // -- ends them too
        {{u"-h", u"--", u"a.jpg", u"--"}, true, -1, {u"a.jpg", u"--"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.arguments.front()) + " ... " + WideToAnsi(c.arguments.back()));
        const CommandLine line = Parse(c.arguments);
        EXPECT_TRUE(line.valid);
        EXPECT_TRUE(line.error.empty());
        EXPECT_FALSE(line.help);
        EXPECT_EQ(line.noUI, c.noUI);
        EXPECT_EQ(line.presetId, c.presetId);
        EXPECT_EQ(line.paths, c.paths);
        EXPECT_EQ(line.fromList, c.listFile != nullptr);
        EXPECT_EQ(line.listFile, c.listFile ? c.listFile : u"");
    }
    EXPECT_EQ(Parse({u"-p", u"abc", u"a.jpg"}).presetText, u"abc");  // named as given
    EXPECT_TRUE(Parse({u"--help"}).help);
    EXPECT_TRUE(Parse({u"-h", u"--help", u"a.jpg"}).help);
}

// Anything else that begins with "-" is named as an unknown option, and nothing is to be
// opened: a longer word ("-help" once acted as -h), and letters whose UTF-16 unit only ends
// in the byte of an option letter (U+1E68 in "h", U+016C in "l", U+0170 in "p").
TEST(CommandLine, UnknownOptionsAndMissingOperandsAreNamed) {
    const std::pair<std::vector<std::u16string>, const char16_t*> cases[] = {
        {{u"-x", u"a.jpg"}, u"unknown option -x"},
        {{u"-help", u"a.jpg"}, u"unknown option -help"},
        {{u"-hx", u"a.jpg"}, u"unknown option -hx"},
        {{u"-", u"a.jpg"}, u"unknown option -"},
        {{u"-\u1E68", u"a.jpg"}, u"unknown option -\u1E68"},
        {{u"-\u016C", u"list.txt"}, u"unknown option -\u016C"},
        {{u"-\u0170", u"5", u"a.jpg"}, u"unknown option -\u0170"},
        {{u"-p"}, u"option -p needs a preset id"},
        {{u"-l"}, u"option -l needs a list file"},
    };
    for (const auto& [arguments, error] : cases) {
        const CommandLine line = Parse(arguments);
        EXPECT_FALSE(line.valid) << WideToAnsi(error);
        EXPECT_EQ(line.error, error);
        EXPECT_FALSE(line.noUI) << WideToAnsi(error);
        EXPECT_FALSE(line.fromList) << WideToAnsi(error);
    }
    for (const auto& arguments : std::vector<std::vector<std::u16string>>{
             {}, {u"-h"}, {u"-p", u"3"}, {u"--"}, {u"-h", u"--"}}) {
        const CommandLine line = Parse(arguments);
        EXPECT_FALSE(line.valid) << arguments.size();
        EXPECT_TRUE(line.error.empty());
    }
}

TEST(CommandLine, PresetIdsAreTheLeadingInteger) {
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"5", 5},
        {u"-12", -12},
        {u"+3", 3},
        {u"42abc", 42},
        {u"abc", 0},
        {u"", 0},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"99999999999", 0},  // out of range: no number
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseIntegerPrefix(text), value) << WideToAnsi(text);
    }
}

TEST(ListFile, LinesOfAnyLengthWithTheirPathAfterTheFirstTab) {
    qv::testing::ScopedUserFolders folders;
    const fs::path file = folders.root() / "list.txt";
    const std::string longPath = "/photos/" + std::string(3000, 'x') + ".jpg";
    WriteBytes(file, "Label\t/a/b.jpg\r\n/c.tif\n\nfirst\tsecond\t/d.jpg\n" + longPath +
                         "\n/caf\xC3\xA9.jpg");
    const auto paths = ReadListFile(AnsiToWide(file.string()));
    ASSERT_TRUE(paths);
    const std::vector<std::u16string> expected = {
        u"/a/b.jpg",
        u"/c.tif",  // CR LF: the CR is no part of the path
        u"second\t/d.jpg",
        AnsiToWide(longPath),  // one path, not pieces of 1023 bytes
        u"/caf\u00e9.jpg",     // the last line needs no line end
    };
    EXPECT_EQ(*paths, expected);

    WriteBytes(file, "");
    ASSERT_TRUE(ReadListFile(AnsiToWide(file.string())));
    EXPECT_TRUE(ReadListFile(AnsiToWide(file.string()))->empty());
    EXPECT_FALSE(ReadListFile(AnsiToWide((folders.root() / "missing.txt").string())));
}

// Notes and blank lines name no file: empty lines, white space only (also before a CR),
// lines beginning with "#", and a label whose TAB has nothing after it. A "#" later in a line
// is part of the path.
TEST(ListFile, BlankLinesAndNotesGiveNoPath) {
    qv::testing::ScopedUserFolders folders;
    const fs::path file = folders.root() / "list.txt";
    WriteBytes(file,
               "# photos of the trip\n\n   \n\t\r\n/a.jpg\n#/b.jpg\n  # indented note?\n"
               "label\t\n/c#1.jpg\r\n\r\n");
    const auto paths = ReadListFile(AnsiToWide(file.string()));
    ASSERT_TRUE(paths);
    const std::vector<std::u16string> expected = {u"/a.jpg", u"  # indented note?", u"/c#1.jpg"};
    EXPECT_EQ(*paths, expected);
}

TEST(StatusFile, TextIsADecimalNumberInUtf16) {
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"100", 100}, {u"1", 1},   {u"0", 0}, {u"  \t-5", -5},
        {u"12x", 12},  {u"abc", 0}, {u"", 0},  {u"-", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseStatusText(text), value) << WideToAnsi(text);
    }
    qv::testing::ScopedUserFolders folders;
    const fs::path path = GetStatusFilePath(shelltest::kTestProduct);
    EXPECT_EQ(path, folders.config() / "Qorvane/KD/3.0/Settings/status.status");
    EXPECT_FALSE(ReadStatusFile(path));
    ASSERT_TRUE(WriteStatusFile(path, -12));
    EXPECT_EQ(Bytes(path), (std::vector<uint8_t>{'-', 0, '1', 0, '2', 0}));
    EXPECT_EQ(ReadStatusFile(path), -12);
    WriteBytes(path, std::string("1\0\x30", 3));  // an odd number of bytes reads as empty
    EXPECT_FALSE(ReadStatusFile(path));
}

// The steps a test run answers, and what the run asked of them.
class FakeSteps : public CRunSteps {
public:
    bool AcceptLicenseAgreement(CPhotoApplication&) override {
        ++licenceQuestions;
        return accept;
    }
    bool RunMainWindow(CPhotoApplication&, CGenericDialog*, bool maximised) override {
        ++windows;
        lastMaximised = maximised;
        return windowAnswer;
    }
    void ShowRunMessage(CPhotoApplication&, const std::u16string& message) override {
        messages.push_back(message);
    }
    bool AskDataCollection(CPhotoApplication&, bool& askAgain) override {
        ++questions;
        askAgain = checkBox;
        return yes;
    }
    void StartLogUpload(CPhotoApplication& application, const std::vector<fs::path>& files,
                        std::string_view productCode) override {
        ++uploads;
        CRunSteps::StartLogUpload(application, files, productCode);
    }
    void ShowAbout(CPhotoApplication&, bool main) override { abouts.push_back(main); }

    bool accept = true;
    bool windowAnswer = true;
    bool yes = false;
    bool checkBox = true;
    bool lastMaximised = false;
    int windows = 0;
    int questions = 0;
    int uploads = 0;
    int licenceQuestions = 0;
    std::vector<std::u16string> messages;
    std::vector<bool> abouts;
};

class RunApplication : public TestPhotoApplication {
public:
    bool RunFinal() override {
        ++finalRuns;
        return TestPhotoApplication::RunFinal();
    }
    int finalRuns = 0;
};

class RunSequenceTest : public ::testing::Test {
protected:
    std::optional<int32_t> Status() {
        return ReadStatusFile(GetStatusFilePath(application.GetProduct()));
    }
    // The events of this run's log, in order.
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        for (const auto& entry : fs::directory_iterator(helper::Logger::get_log_folder())) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                for (const char* event : {"run", "noui", "ok", "cancel", "done"}) {
                    if (line.rfind(std::string("- ") + event + ": ", 0) == 0) {
                        events.push_back(event);
                    }
                }
            }
        }
        return events;
    }

    qv::testing::ScopedUserFolders folders;
    RunApplication application;
    FakeSteps steps;
};

TEST_F(RunSequenceTest, NoWindowRunLeavesTheStatusFileAndRunsTheFinalRun) {
    WriteStatusFile(GetStatusFilePath(application.GetProduct()), 1);
    application.SetNoUI(true);
    EXPECT_TRUE(::Run(application, steps));
    EXPECT_EQ(steps.windows, 0);
    EXPECT_EQ(application.finalRuns, 1);
    EXPECT_EQ(application.GetStatus(), -1);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"run", "noui", "done"}));
}

TEST_F(RunSequenceTest, DeclinedLicenceEndsTheRunAsCancelledBeforeTheWindow) {
    steps.accept = false;
    WriteStatusFile(GetStatusFilePath(application.GetProduct()), 1);
    EXPECT_FALSE(::Run(application, steps));
    EXPECT_EQ(steps.licenceQuestions, 1);
    EXPECT_EQ(steps.windows, 0);
    EXPECT_EQ(application.finalRuns, 0);
    EXPECT_EQ(application.GetStatus(), 0);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"run", "cancel"}));
}

TEST_F(RunSequenceTest, NoWindowRunIsNotAskedForTheLicence) {
    steps.accept = false;
    application.SetNoUI(true);
    EXPECT_TRUE(::Run(application, steps));
    EXPECT_EQ(steps.licenceQuestions, 0);
    EXPECT_EQ(application.finalRuns, 1);
}

TEST_F(RunSequenceTest, AboutCommandShowsTheDialogThroughTheRunsStepsOnlyDuringTheRun) {
    application.ShowAbout(true);  // no steps yet: nothing to show it with
    EXPECT_TRUE(steps.abouts.empty());
    class AboutInWindow : public FakeSteps {
    public:
        bool RunMainWindow(CPhotoApplication& application, CGenericDialog*, bool) override {
            application.ShowAbout(false);
            application.ShowAbout(true);
            return true;
        }
    } inWindow;
    EXPECT_TRUE(::Run(application, inWindow));
    EXPECT_EQ(inWindow.abouts, (std::vector<bool>{false, true}));
    EXPECT_EQ(application.GetRunSteps(), nullptr);
}

TEST_F(RunSequenceTest, FirstWindowRunEverWritesOnlyTheFinalStatus) {
    EXPECT_TRUE(::Run(application, steps));
    EXPECT_EQ(steps.windows, 1);
    EXPECT_EQ(application.finalRuns, 1);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"run", "ok", "done"}));
}

TEST_F(RunSequenceTest, CancelledWindowWritesZeroAndMakesNoFinalRun) {
    steps.windowAnswer = false;
    WriteStatusFile(GetStatusFilePath(application.GetProduct()), 100);
    EXPECT_FALSE(::Run(application, steps));
    EXPECT_EQ(application.finalRuns, 0);
    EXPECT_EQ(application.GetStatus(), 0);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"run", "cancel"}));
}

// A function object whose filter windows count their own end.
class WindowFunction : public shelltest::StubFunction {
public:
    class CountedWindow : public CGenericDialog {
    public:
        CountedWindow(CPhotoApplication* application, int& freed)
            : CGenericDialog(application), freed(freed) {}
        ~CountedWindow() override { ++freed; }
        void CreateControls() override {}
        int& freed;
    };
    WindowFunction(CPhotoApplication* application, int& freed)
        : StubFunction(application), freed(freed) {}
    CGenericDialog* CreateFilterWindow() override { return new CountedWindow(application, freed); }

    int& freed;
};

// The filter window is the current window while it runs and is freed once its run has
// ended, with OK or Cancel: the final run and the program's end find no window left over.
TEST_F(RunSequenceTest, FilterWindowIsFreedOnceItsRunEnds) {
    class WindowSteps : public FakeSteps {
    public:
        bool RunMainWindow(CPhotoApplication& application, CGenericDialog* window, bool) override {
            current = application.GetCurrentWindow() == window && window != nullptr;
            freedMeanwhile = freed;
            return windowAnswer;
        }
        bool current = false;
        int freedMeanwhile = -1;
        int freed = 0;
    };
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        RunApplication run;
        WindowSteps windowSteps;
        windowSteps.windowAnswer = ok;
        run.SetFunction(new WindowFunction(&run, windowSteps.freed));
        EXPECT_EQ(::Run(run, windowSteps), ok);
        EXPECT_TRUE(windowSteps.current);
        EXPECT_EQ(windowSteps.freedMeanwhile, 0);
        EXPECT_EQ(windowSteps.freed, 1);
        EXPECT_EQ(run.GetCurrentWindow(), nullptr);
        EXPECT_EQ(run.finalRuns, ok ? 1 : 0);
    }
}

TEST_F(RunSequenceTest, StatusFoundAtStartIsKeptDuringTheRunAndMarkedInProgress) {
    const fs::path path = GetStatusFilePath(application.GetProduct());
    WriteStatusFile(path, 100);  // the last run did not reach its end
    CheckStatusFile(application);
    EXPECT_EQ(application.GetStatus(), 100);
    EXPECT_EQ(Status(), 100);
    WriteStatusFile(path, 0);
    CheckStatusFile(application);
    EXPECT_EQ(application.GetStatus(), 0);
    EXPECT_EQ(Status(), 100);
    fs::remove(path);
    CheckStatusFile(application);  // first start: nothing written
    EXPECT_EQ(application.GetStatus(), -1);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(RunSequenceTest, CancelledSessionCountsAsConfirmedWithoutAWindow) {
    application.SetCancelled(true);
    EXPECT_TRUE(::Run(application, steps));
    EXPECT_EQ(steps.windows, 0);
    EXPECT_EQ(application.finalRuns, 1);
    EXPECT_EQ(Status(), 1);
}

TEST_F(RunSequenceTest, DataCollectionIsAskedOnlyWhileAllowedAndNotYetAccepted) {
    auto preference = [](int64_t key, int32_t value) {
        return CValue(key, u"p", u"p", u"p", -1, 1, value, 1, 100, 0, 0, -1, -1, u"", false);
    };
    PromptDataCollection(nullptr, steps);
    PromptDataCollection(&application, steps);  // neither preference declared
    application.AddPreference(preference(qv::FourCC("prDa"), 1));
    PromptDataCollection(&application, steps);  // no 'prDc'
    EXPECT_EQ(steps.questions, 0);
    application.AddPreference(preference(qv::FourCC("prDc"), 0));
    steps.yes = false;
    steps.checkBox = false;
    PromptDataCollection(&application, steps);
    EXPECT_EQ(steps.questions, 1);
    const CValue* sharing = application.GetPreferences()->Find(qv::FourCC("prDc"));
    const CValue* ask = application.GetPreferences()->Find(qv::FourCC("prDa"));
    EXPECT_EQ(sharing->GetValue(-1), 0);
    EXPECT_EQ(ask->GetValue(-1), 0);
    PromptDataCollection(&application, steps);  // the box was cleared: not asked again
    EXPECT_EQ(steps.questions, 1);
}

}  // namespace
