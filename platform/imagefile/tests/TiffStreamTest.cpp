// The TIFF file stream gathers writes and sends them later: the file must still end up as
// plain writes at the positions asked for would leave it, reads must see what was written,
// and failures must surface with their cause.

#include "platform/imagefile/TiffStream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::vector<uint8_t> WriteSeekAndRead(TempFolder& folder, const std::vector<uint8_t>& stable) {
    const std::string path = folder.Path("stream");
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "w+b"));
    TiffStream stream(file.get());
    stream.SetStableMemory(stable.data(), stable.size());
    const uint8_t header[4] = {'I', 'I', 42, 0};
    const uint8_t offset[2] = {9, 9};
    EXPECT_EQ(stream.Write(header, 4), 4);
    EXPECT_EQ(stream.Write(stable.data() + 2, 6), 6);  // sent from the rows themselves
    EXPECT_EQ(stream.Write(stable.data(), 2), 2);      // the rows' first two bytes after
    EXPECT_EQ(stream.Size(), 12);
    EXPECT_EQ(stream.Seek(2, SEEK_SET), 2);  // back over gathered data
    EXPECT_EQ(stream.Write(offset, 2), 2);
    EXPECT_EQ(stream.Seek(4, SEEK_END), 16);  // a gap, left as zeros
    EXPECT_EQ(stream.Write(header, 1), 1);
    EXPECT_EQ(stream.Size(), 17);
    uint8_t back[3] = {};
    EXPECT_EQ(stream.Seek(-16, SEEK_CUR), 1);
    EXPECT_EQ(stream.Read(back, 3), 3);  // sees the overwrite
    EXPECT_EQ(back[0], 'I');
    EXPECT_EQ(back[1], 9);
    EXPECT_EQ(back[2], 9);
    EXPECT_EQ(stream.Seek(-1, SEEK_SET), -1);
    EXPECT_TRUE(stream.Flush());
    EXPECT_EQ(stream.Error(), 0);
    file.reset();
    return ReadBytes(path);
}

TEST(TiffStream, GatheredWritesLandWhereAsked) {
    TempFolder folder;
    const std::vector<uint8_t> rows = {10, 11, 12, 13, 14, 15, 16, 17};
    const std::vector<uint8_t> expected = {'I', 'I', 9,  9, 12, 13, 14, 15, 16,
                                           17,  10,  11, 0, 0,  0,  0,  'I'};
    EXPECT_EQ(WriteSeekAndRead(folder, rows), expected);
}

// More than is ever gathered at once, from the rows and copied, past a file-size limit: the
// stream reports the system's reason, and fails from then on.
TEST(TiffStream, FailedSendKeepsTheCause) {
    TempFolder folder;
    const std::vector<uint8_t> rows(size_t{10} << 20, 7);
    const std::string path = folder.Path("limited");
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    TiffStream stream(file.get());
    stream.SetStableMemory(rows.data(), rows.size() / 2);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1 << 20;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int64_t half = static_cast<int64_t>(rows.size() / 2);
    const int64_t first = stream.Write(rows.data(), half);
    const int64_t second = stream.Write(rows.data() + half, half);  // copied: over the bound
    const bool flushed = stream.Flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(first, half);
    EXPECT_EQ(second, -1);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(stream.Error(), EFBIG);
    EXPECT_EQ(stream.Write(rows.data(), 1), -1);
}

}  // namespace
}  // namespace qv::platform::test
