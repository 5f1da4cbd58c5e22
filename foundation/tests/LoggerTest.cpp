/*
 * Runs Logger against real files in user folders owned by the fixture and reads back what reached
 * the disk. Logger is called through its class, not an object, so its state outlives a single test
 * and each test begins its logging with start. After a start that works, the file holds the "---"
 * marker and a header, which puts the first line of a test at index 2. After a failed start the
 * log folder is an empty path, which the tests use as the sign that logging is off.
 */
#include "foundation/Logger.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "foundation/LogText.h"
#include "foundation/SystemSnapshot.h"
#include "platform/folders/tests/ScopedUserFolders.h"

namespace {

namespace fs = std::filesystem;
using helper::Logger;

// Stricter than what Logger itself counts as a log file: LOG_X.YAML further down is collected too
// but does not match here.
const std::regex kLogFileName("log_[0-9]{12}\\.yaml");
// Checks just the shape of the time, because the moment of the call is not known to the test.
const std::regex kTimedEvent("- run: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");

class LoggerTest : public ::testing::Test {
protected:
    fs::path LogFolder() const { return folders_.cache() / "Qorvane" / "Logs" / "KDLR"; }

    // The one log file of this test's folder.
    fs::path CurrentFile() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(LogFolder()))
            if (std::regex_match(entry.path().filename().string(), kLogFileName))
                files.push_back(entry.path());
        // Holds only while no old logs lie beside the current file, as their names match too.
        // Tests that add old logs therefore fetch the current path first.
        EXPECT_EQ(files.size(), 1u);
        // A failed EXPECT does not stop the function, so an empty list must not reach front().
        return files.empty() ? fs::path() : files.front();
    }

    // The current file's lines; each must end in CR LF.
    std::vector<std::string> Lines() const {
        std::ifstream in(CurrentFile(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find('\n', start);
            EXPECT_NE(end, std::string::npos) << "unterminated last line";
            EXPECT_TRUE(end > start && bytes[end - 1] == '\r') << "line without CR LF";
            // Without a line feed there is no next start to go to, so the loop has to end here
            // after the failure is reported.
            if (end == std::string::npos || end == start)
                break;
            // Leaves out the CR before the line feed: for "---" the feed is at 4, so the length is
            // 4 - 1 - 0 = 3.
            lines.push_back(bytes.substr(start, end - 1 - start));
            start = end + 1;
        }
        return lines;
    }

    // Old log files named so that they sort in creation order: log_230101000000.yaml ...
    std::vector<fs::path> PutOldLogs(int count) const {
        std::vector<fs::path> files;
        for (int i = 0; i < count; ++i) {
            // The zero padding makes name order equal number order: 9 gives 00000009 and sorts
            // before 00000010. With 2301 in front the name has the twelve digits of a real log
            // name.
            files.push_back(LogFolder() / fmt::format("log_2301{:08d}.yaml", i));
            std::ofstream(files.back()) << "---\n";
        }
        return files;
    }

    // Returns everything in the folder except the current file, whatever its name or type, so a
    // test also sees entries that pruning must leave alone. A directory iterator gives no fixed
    // order, hence the sort.
    static std::vector<fs::path> OldLogsIn(const fs::path& folder, const fs::path& current) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != current)
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    qv::testing::ScopedUserFolders folders_;
};

// Repeats only the space rule of the log's quoting. Texts with quotes or backslashes would need
// escapes as well, which this helper does not add.
std::string Quoted(const std::string& text) {
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

TEST_F(LoggerTest, StartWritesTheMarkerAndTheHeaderLine) {
    Logger::start("KDLR", {"KDLR", "3.0 beta"});
    EXPECT_EQ(Logger::get_log_folder(), LogFolder());

    // Asks for the machine data a second time instead of using fixed texts, since the header
    // differs from one computer to the next. The comparison needs both calls to give the same
    // answers.
    SystemSnapshot machine = collect_system_info();
    std::string header = "- KDLR: [KDLR,\"3.0 beta\"," + Quoted(machine.osDescription) + "," +
                         Quoted(machine.processorName) + "," +
                         std::to_string(machine.logicalProcessors) + "," +
                         Quoted(machine.memoryText);
    // The number of controllers varies, so they come last, as further items of the same list.
    for (const auto& controller : machine.videoControllers)
        header += fmt::format(",{}", Quoted(controller));
    header += "]";
    EXPECT_EQ(Lines(), (std::vector<std::string>{"---", header}));
}

TEST_F(LoggerTest, LogFolderIsPrivateAtEveryLevel) {
    Logger::start("KDLR", {});
    // The levels are Qorvane, Logs and KDLR; a check of the last one alone would not notice open
    // parents.
    for (const fs::path& level :
         {LogFolder().parent_path().parent_path(), LogFolder().parent_path(), LogFolder()}) {
        // lstat describes the entry itself, so a link in a folder's place would not pass with the
        // mode of its target. The mask 07777 also covers the set-id and sticky bits.
        struct stat status {};
        ASSERT_EQ(lstat(level.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << level;
    }
}

TEST_F(LoggerTest, EventAndEntryLines) {
    Logger::start("KDLR", {});
    // The second argument picks the form: 1 writes the UTC time after the name, while 0 and 2
    // write the name alone here.
    Logger::write_event("run", 1);
    Logger::write_event("image opened", 0);
    Logger::write_event("ok", 2);
    Logger::flush();  // nothing pending: no line
    Logger::append({{"w", 6000}});
    Logger::flush();
    Logger::append({{"w", 6000}, {"h", 4000}});
    // Entries gather over several append calls until flush writes them as one line, here three
    // entries from two calls.
    Logger::append({{"bpp", 8}});
    Logger::flush();
    Logger::append({{"path", "C:\\My \"Photos\""}, {"gamma", 2.2f}});
    Logger::flush();

    std::vector<std::string> lines = Lines();
    // Two opening lines, three events and three flushes with entries make 8. The flush with
    // nothing pending adds none.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(std::regex_match(lines[2], kTimedEvent)) << lines[2];
    EXPECT_EQ(lines[3], "- \"image opened\"");
    EXPECT_EQ(lines[4], "- ok");
    EXPECT_EQ(lines[5], "- w: 6000");
    EXPECT_EQ(lines[6], "- {w: 6000,h: 4000,bpp: 8}");
    EXPECT_EQ(lines[7], "- {path: \"C:\\\\My \\\"Photos\\\"\",gamma: 2.200000}");
}

TEST_F(LoggerTest, LinesOfTwoThreadsNeverInterleave) {
    Logger::start("KDLR", {});
    // Each name contains a space, so every line is quoted and has a clear start and end. A torn or
    // mixed line then fails the pattern below.
    auto writer = [](const std::string& name) {
        for (int i = 0; i < 200; ++i)
            Logger::write_event(name + " " + std::to_string(i), 0);
    };
    std::thread first(writer, "first"), second(writer, "second");
    first.join();
    second.join();
    std::vector<std::string> lines = Lines();
    // 2 opening lines + 2 threads x 200 events = 402, so a lost line shows as well as a mixed one.
    ASSERT_EQ(lines.size(), 402u);
    const std::regex whole("- \"(first|second) [0-9]+\"");
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

TEST_F(LoggerTest, PruningKeepsTheNewestFifty) {
    Logger::start("KDLR", {});
    fs::path current = CurrentFile();
    std::vector<fs::path> old = PutOldLogs(60);
    // The current file is not counted among the fifty: of 60 old files 60 - 50 = 10 go, and 51
    // logs remain in all.
    Logger::clean_log_folder(false);
    // The ten smallest names are the oldest and go; the current file stays.
    EXPECT_EQ(OldLogsIn(LogFolder(), current), std::vector<fs::path>(old.begin() + 10, old.end()));
    EXPECT_TRUE(fs::exists(current));
    Logger::clean_log_folder(false);  // 50 left: nothing more goes
    EXPECT_EQ(OldLogsIn(LogFolder(), current).size(), 50u);
}

TEST_F(LoggerTest, PruningOfMoreThanTwoHundredRemovesOnlyTheOldest) {
    Logger::start("KDLR", {});
    fs::path current = CurrentFile();
    std::vector<fs::path> old = PutOldLogs(250);
    // The 50 newest files are outside the 200 looked at, so 50 + 50 = 100 old files remain after
    // this call.
    Logger::clean_log_folder(false);
    // One call looks at the 200 oldest and keeps the newest 50 of those: the 150 oldest go.
    EXPECT_EQ(OldLogsIn(LogFolder(), current), std::vector<fs::path>(old.begin() + 150, old.end()));
}

TEST_F(LoggerTest, OnlyOtherRunsLogFilesCount) {
    Logger::start("KDLR", {});
    fs::path current = CurrentFile();
    // Letter case and the missing digits do not matter: a name that starts with log_ and ends in
    // .yaml counts.
    std::ofstream(LogFolder() / "LOG_X.YAML");
    for (const char* other : {"log.yaml", "mylog_1.yaml", "log_1.yml", "notes.txt"})
        std::ofstream(LogFolder() / other);
    // A folder with a fitting name is no log file. The test needs a file system that tells letter
    // case apart, since otherwise this name is already taken by LOG_X.YAML.
    fs::create_directories(LogFolder() / "log_x.yaml");

    EXPECT_EQ(Logger::collect_files(), std::vector<fs::path>{LogFolder() / "LOG_X.YAML"});
    // With true nothing is kept for being new: the single old log goes, although false would keep
    // up to fifty.
    Logger::clean_log_folder(true);
    EXPECT_EQ(OldLogsIn(LogFolder(), current),
              (std::vector<fs::path>{LogFolder() / "log.yaml", LogFolder() / "log_1.yml",
                                     LogFolder() / "log_x.yaml", LogFolder() / "mylog_1.yaml",
                                     LogFolder() / "notes.txt"}));
    EXPECT_TRUE(fs::exists(current));
}

TEST_F(LoggerTest, CollectFilesGivesTheThreeOldest) {
    Logger::start("KDLR", {});
    std::vector<fs::path> two = PutOldLogs(2);
    EXPECT_EQ(Logger::collect_files(), two);
    // Writes the first two names again and adds ten, so the folder holds twelve old logs, not
    // fourteen.
    std::vector<fs::path> twelve = PutOldLogs(12);
    EXPECT_EQ(Logger::collect_files(), std::vector<fs::path>(twelve.begin(), twelve.begin() + 3));
}

TEST_F(LoggerTest, LinkedLogFolderTurnsLoggingOffAndIsNeverFollowed) {
    fs::path elsewhere = folders_.root() / "elsewhere";
    fs::create_directories(elsewhere / "KDLR");
    // Bait for the cleaning below: the path through the link leads to this file, and its name
    // would make it a log to delete.
    std::ofstream(elsewhere / "KDLR" / "log_230101000000.yaml") << "someone else's file";
    fs::create_directories(folders_.cache() / "Qorvane");
    fs::create_directory_symlink(elsewhere, folders_.cache() / "Qorvane" / "Logs");

    Logger::start("KDLR", {"KDLR"});
    Logger::write_event("run", 1);
    Logger::append({{"w", 1}});
    Logger::flush();
    Logger::clean_log_folder(true);
    EXPECT_TRUE(Logger::collect_files().empty());
    EXPECT_EQ(Logger::get_log_folder(), fs::path());
    // This one name shows two things at once: the file was not deleted, and no new log was created
    // behind the link.
    std::vector<fs::path> there(fs::directory_iterator(elsewhere / "KDLR"), {});
    EXPECT_EQ(there, std::vector<fs::path>{elsewhere / "KDLR" / "log_230101000000.yaml"});
}

TEST_F(LoggerTest, LogFolderThatCannotBeMadeTurnsLoggingOff) {
    fs::create_directories(LogFolder().parent_path());
    std::ofstream(LogFolder()) << "a file in the folder's place";
    Logger::start("KDLR", {});
    Logger::write_event("run", 1);
    EXPECT_EQ(Logger::get_log_folder(), fs::path());
}

TEST_F(LoggerTest, LogFileThatCannotBeWrittenTurnsLoggingOff) {
    // Folders in the place of the file names the next seconds give; this holds for root,
    // which permission bits do not stop.
    fs::create_directories(LogFolder());
    auto now = std::chrono::system_clock::now();
    // The log name depends on the second in which start runs, so ten names in a row are blocked.
    // The test needs start to run within that time.
    for (int second = 0; second < 10; ++second)
        fs::create_directories(LogFolder() /
                               helper::log_file_name(now + std::chrono::seconds(second)));
    Logger::start("KDLR", {});
    EXPECT_EQ(Logger::get_log_folder(), fs::path());
}

TEST_F(LoggerTest, ReadOnlyLogFolderTurnsLoggingOff) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders; the test above covers root";
    fs::create_directories(LogFolder());
    // Read and execute rights still let the folder be listed and entered, but no file can be
    // created in it.
    fs::permissions(LogFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    Logger::start("KDLR", {});
    Logger::write_event("run", 1);
    EXPECT_EQ(Logger::get_log_folder(), fs::path());
    // Gives the write right back, without which the folder's contents could not be changed later.
    fs::permissions(LogFolder(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(LogFolder()));
}

TEST_F(LoggerTest, FlushWhileOffStillEmptiesThePendingEntries) {
    fs::create_directories(LogFolder().parent_path());
    std::ofstream(LogFolder()) << "blocks the folder";
    Logger::start("KDLR", {});
    Logger::append({{"lost", 1}});
    // Logging is off, so this entry cannot be written; it must be dropped here and not wait for
    // the next log.
    Logger::flush();

    fs::remove(LogFolder());
    Logger::start("KDLR", {});  // logging comes back with the next start
    // If the entry had stayed pending, this flush would add "- lost: 1" as a third line.
    Logger::flush();
    EXPECT_EQ(Logger::get_log_folder(), LogFolder());
    EXPECT_EQ(Lines().size(), 2u);  // "---" and the header only
}

}  // namespace
