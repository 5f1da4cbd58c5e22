// Small crafted files that declare far more than they hold, hide damage or are no files at all.
// Each is decoded in a child process, so that its peak memory can be read with getrusage and
// a decoder that blocks fails the test instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/imagefile/ImageFile.h"
#include "platform/imagefile/ImageMetadata.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

namespace qv::platform::test {
namespace {

// What a child process reported.
struct ChildReport {
    bool finished = false;   // the child ended by itself within its time
    std::string error;       // the status's error text
    std::string damage;      // the status's damage text
    long peakGrowthKb = -1;  // how far the child's peak memory rose during the call
};

// Runs call in a child process that gives up after seconds and reports the status it returned
// and the growth of its peak resident memory while the call ran.
ChildReport RunInChild(const std::function<ImageFileStatus()>& call, unsigned seconds = 20) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        const ImageFileStatus status = call();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const std::string report = std::to_string(after.ru_maxrss - before.ru_maxrss) + "\n" +
                                   status.error + "\n" + status.damage;
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    ChildReport report;
    report.finished = WIFEXITED(wait) && WEXITSTATUS(wait) == 0;
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (!report.finished || second == std::string::npos)
        return report;
    report.peakGrowthKb = std::stol(text.substr(0, first));
    report.error = text.substr(first + 1, second - first - 1);
    report.damage = text.substr(second + 1);
    return report;
}

ChildReport DecodeInChild(const std::string& path) {
    return RunInChild([&] {
        DecodedImage image;
        return DecodeImageFile(path, image);
    });
}

// The decoders may claim what an honest file of the size could need (tens of megabytes for
// the largest fixtures here), never the gigabytes the headers declare. ThreadSanitizer keeps
// shadow memory beside every byte the program touches, which counts in the resident size, so
// the bound is scaled by it there.
#if defined(__SANITIZE_THREAD__)
constexpr long kShadowFactor = 5;
#else
constexpr long kShadowFactor = 1;
#endif
constexpr long kPeakLimitKb = 100 * 1024 * kShadowFactor;

void Put(std::vector<uint8_t>& bytes, uint64_t value, int count, bool bigEndian) {
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A PNG chunk with its length and checksum.
void PutPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
                 uint32_t declaredLength) {
    Put(png, declaredLength, 4, true);
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const auto crc =
        static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start)));
    Put(png, crc, 4, true);
}

void PutPngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    PutPngChunk(png, type, data, static_cast<uint32_t>(data.size()));
}

// Signature and header chunk of a PNG of the given size, depth, colour type and interlace.
std::vector<uint8_t> PngStart(uint32_t width, uint32_t height, int bits, int colourType,
                              bool interlaced) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put(header, width, 4, true);
    Put(header, height, 4, true);
    header.push_back(static_cast<uint8_t>(bits));
    header.push_back(static_cast<uint8_t>(colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(interlaced ? 1 : 0);
    PutPngChunk(png, "IHDR", header);
    return png;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

class HostileFile : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteBytes(folder_.Path(name), bytes);
        return folder_.Path(name);
    }

    // Decodes in a child and expects a quick failure naming errorPart with little memory used.
    void ExpectBoundedFailure(const std::string& name, const std::vector<uint8_t>& bytes,
                              const std::string& errorPart) {
        SCOPED_TRACE(name + ", " + std::to_string(bytes.size()) + " bytes");
        const std::string path = Write(name, bytes);
        const ChildReport report = DecodeInChild(path);
        ASSERT_TRUE(report.finished);
        EXPECT_NE(report.error.find(errorPart), std::string::npos) << report.error;
        EXPECT_LT(report.peakGrowthKb, kPeakLimitKb);
        // The metadata reader meets the same file first when a picture is opened: it may read
        // what it can, but within the same bounds.
        const ChildReport metadata = RunInChild([&] {
            ImageMetadata read;
            return ReadImageMetadata(path, read);
        });
        ASSERT_TRUE(metadata.finished);
        EXPECT_LT(metadata.peakGrowthKb, kPeakLimitKb);
    }

    TempFolder folder_;
};

// A text chunk of a few dozen bytes declaring about 2 GB: the library claimed and cleared the
// memory before meeting the end of the file.
TEST_F(HostileFile, PngChunkDeclaringGigabytes) {
    std::vector<uint8_t> png = PngStart(16, 16, 8, 0, false);
    PutPngChunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}, 0x7FFFFFF0);
    ExpectBoundedFailure("text.png", png, "too large");

    // The same for a chunk the decoder does not know, and for the colour profile it reads.
    std::vector<uint8_t> unknown = PngStart(16, 16, 8, 0, false);
    PutPngChunk(unknown, "quUx", {1, 2, 3}, 0x7FFFFFF0);
    ExpectBoundedFailure("unknown.png", unknown, "too large");
    std::vector<uint8_t> profile = PngStart(16, 16, 8, 0, false);
    PutPngChunk(profile, "iCCP", {'p', 0, 0, 0x78}, 0x7FFFFFF0);
    ExpectBoundedFailure("profile.png", profile, "too large");
}

// A 1-bit palette image of 16384 x 16384 whose file is large enough for its stored rows
// (32 MB inflate from 33 KB) but holds only the first megabyte of them. Widened to RGB it
// takes 768 MB, which was claimed before a row was read.
TEST_F(HostileFile, InterlacedLowDepthPngWidenedOnlyRowByRow) {
    std::vector<uint8_t> png = PngStart(16384, 16384, 1, 3, true);
    PutPngChunk(png, "PLTE", {0, 0, 0, 255, 255, 255});
    PutPngChunk(png, "IDAT", Deflated(std::vector<uint8_t>(1 << 20, 0)));
    PutPngChunk(png, "zzZz", std::vector<uint8_t>(33000, 0x55));  // skipped, unknown
    PutPngChunk(png, "IEND", {});
    ExpectBoundedFailure("interlaced.png", png, "PNG: ");
}

// A TIFF of a few hundred bytes, its directory first, then strips of the given byte counts.
struct TiffEntry {
    uint16_t tag, type;
    std::vector<uint32_t> values;
};

std::vector<uint8_t> BuildTiff(std::vector<TiffEntry> entries, size_t pixelBytes) {
    constexpr uint16_t kShort = 3, kRational = 5;
    const auto valueBytes = [](const TiffEntry& e) { return e.type == kShort ? 2u : 4u; };
    const uint32_t ifdBytes = 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    uint32_t extra = 8 + ifdBytes;  // out-of-line values follow the directory
    std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::vector<uint8_t> outOfLine;
    Put(tiff, entries.size(), 2, false);
    for (const TiffEntry& e : entries) {
        Put(tiff, e.tag, 2, false);
        Put(tiff, e.type, 2, false);
        // A rational is two numbers.
        Put(tiff, e.type == kRational ? e.values.size() / 2 : e.values.size(), 4, false);
        const uint32_t bytes = valueBytes(e) * static_cast<uint32_t>(e.values.size());
        std::vector<uint8_t> data;
        for (uint32_t v : e.values)
            Put(data, v, static_cast<int>(valueBytes(e)), false);
        if (bytes <= 4) {
            data.resize(4, 0);
            tiff.insert(tiff.end(), data.begin(), data.end());
        } else {
            Put(tiff, extra + outOfLine.size(), 4, false);
            outOfLine.insert(outOfLine.end(), data.begin(), data.end());
        }
    }
    Put(tiff, 0, 4, false);
    tiff.insert(tiff.end(), outOfLine.begin(), outOfLine.end());
    for (size_t i = 0; i < pixelBytes; ++i)
        tiff.push_back(static_cast<uint8_t>(i * 13));
    return tiff;
}

// One row of 2^28 16-bit RGBA pixels (2 GiB), the strip holding a hundred bytes: the whole row
// was claimed and cleared before a byte of it was read. Uncompressed, the strip cannot hold
// it (the library takes the strip's size from the row then, which lies past the file's end);
// compressed, a hundred bytes inflate to at most a few hundred kilobytes.
TEST_F(HostileFile, TiffRowOfGigabytes) {
    constexpr uint16_t kShort = 3, kLong = 4;
    for (uint32_t compression : {1u, 8u, 5u, 32773u}) {
        const std::vector<uint8_t> tiff = BuildTiff(
            {
                {256, kLong, {1u << 28}},
                {257, kLong, {1}},
                {258, kShort, {16, 16, 16, 16}},
                {259, kShort, {compression}},
                {262, kShort, {2}},
                {273, kLong, {300}},
                {277, kShort, {4}},
                {278, kLong, {1}},
                {279, kLong, {100}},
                {338, kShort, {2}},
            },
            400);
        ExpectBoundedFailure("row-" + std::to_string(compression) + ".tif", tiff,
                             compression == 1 ? "strip 0" : "too short");
    }
}

std::vector<TiffEntry> GreyTiffEntries(uint32_t width, uint32_t height, uint32_t stripOffset,
                                       uint32_t stripBytes) {
    constexpr uint16_t kShort = 3, kLong = 4;
    return {
        {256, kLong, {width}}, {257, kLong, {height}}, {258, kShort, {8}},
        {259, kShort, {1}},    {262, kShort, {1}},     {273, kLong, {stripOffset}},
        {277, kShort, {1}},    {278, kLong, {height}}, {279, kLong, {stripBytes}},
    };
}

// A strip whose data lies past the end of the file is missing, not an image of zeros; 2^31
// rows are refused before anything is claimed.
TEST_F(HostileFile, TiffStripsMissingOrPastTheEnd) {
    ExpectBoundedFailure("past-end.tif", BuildTiff(GreyTiffEntries(16, 8, 5000, 128), 128),
                         "strip 0");
    ExpectBoundedFailure("empty-strip.tif", BuildTiff(GreyTiffEntries(16, 8, 130, 0), 128),
                         "strip 0");
    ExpectBoundedFailure("rows.tif", BuildTiff(GreyTiffEntries(16, 1u << 31, 130, 128), 128),
                         "TIFF: ");
}

// Tag data that lies past the end of a file cut short: the image decodes, with damage
// reported.
TEST_F(HostileFile, TiffTagDataPastTheEndIsDamage) {
    constexpr uint16_t kRational = 5;
    std::vector<TiffEntry> entries = GreyTiffEntries(16, 8, 0, 128);
    entries.push_back({282, kRational, {72, 1}});  // out of line, moved past the end below
    const size_t dataOffset = 8 + 2 + 12 * entries.size() + 4 + 8;
    entries[5].values[0] = static_cast<uint32_t>(dataOffset);
    std::vector<uint8_t> tiff = BuildTiff(entries, 128);
    // The resolution's offset (the last entry's value field) now points past the end.
    const size_t field = 8 + 2 + 12 * (entries.size() - 1) + 8;
    tiff[field] = 0xF0;
    tiff[field + 1] = 0xFF;

    DecodedImage image;
    const ImageFileStatus status = DecodeImageFile(Write("tag.tif", tiff), image);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_TRUE(status.damaged());
    EXPECT_NE(status.damage.find("XResolution"), std::string::npos) << status.damage;

    // The same file whole reports no damage.
    tiff[field] = static_cast<uint8_t>(8 + 2 + 12 * entries.size() + 4);
    tiff[field + 1] = 0;
    const ImageFileStatus whole = DecodeImageFile(Write("whole.tif", tiff), image);
    EXPECT_TRUE(whole.ok()) << whole.error;
    EXPECT_FALSE(whole.damaged()) << whole.damage;
}

struct JpegOptions {
    uint32_t width = 256, height = 256;
    bool arithmetic = false;
    bool progressive = false;
    int components = 1;               // 1 grey; 3 colour, its colour at half size
    uint32_t blackFrom = UINT32_MAX;  // the rows from this one on are black
};

// A JPEG of a varying pattern written by the library itself, with the options the encoder
// never uses.
std::vector<uint8_t> MakeJpeg(const JpegOptions& options) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = options.width;
    info.image_height = options.height;
    info.input_components = options.components;
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const auto samples = static_cast<uint32_t>(options.components);
    std::vector<uint8_t> row(size_t{options.width} * samples);
    for (uint32_t y = 0; y < options.height; ++y) {
        for (uint32_t x = 0; x < options.width * samples; ++x) {
            row[x] = y >= options.blackFrom
                         ? 0
                         : static_cast<uint8_t>((x * 7 + y * 3 + (x * y) % 23) & 0xFF);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

// Where each scan's marker (SOS) is, and where its entropy-coded data starts after its header.
struct JpegScan {
    size_t marker, data;
};

std::vector<JpegScan> Scans(const std::vector<uint8_t>& jpeg) {
    std::vector<JpegScan> scans;
    for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scans.push_back({i, i + 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3])});
    }
    return scans;
}

// The file up to at, then the end marker.
std::vector<uint8_t> CutAndEnded(const std::vector<uint8_t>& jpeg, size_t at) {
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

// Sets the size in the frame header (SOF0, SOF2 or the arithmetic SOF9 and SOF10).
std::vector<uint8_t> WithJpegFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const uint8_t m = jpeg[i + 1];
        if (jpeg[i] == 0xFF && (m == 0xC0 || m == 0xC2 || m == 0xC9 || m == 0xCA)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Arithmetic-coded scans whose data is missing (cut and followed by the end marker) decoded
// as grey without a warning; the Huffman-coded ones already failed.
TEST_F(HostileFile, JpegScanDataMissing) {
    for (bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
        const std::vector<uint8_t> whole = MakeJpeg({256, 256, arithmetic, false});
        DecodedImage image;
        const ImageFileStatus status = DecodeImageFile(Write("whole.jpg", whole), image);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_FALSE(status.damaged()) << status.damage;

        const std::vector<JpegScan> scans = Scans(whole);
        ASSERT_EQ(scans.size(), 1u);
        const size_t data = whole.size() - 2 - scans[0].data;
        for (size_t kept : {size_t{0}, size_t{16}, data / 2, data * 9 / 10})
            ExpectBoundedFailure("cut.jpg", CutAndEnded(whole, scans[0].data + kept), "JPEG: ");
        // A header declaring 16000 x 16000 over the same missing data fails at the first rows
        // instead of filling 256 MB with grey.
        ExpectBoundedFailure(
            "large.jpg", CutAndEnded(WithJpegFrameSize(whole, 16000, 16000), scans[0].data + 16),
            "JPEG: ");
    }
}

// An arithmetic coder leaves out the zero bytes a scan ends with, so the data of a valid file
// may end long before its last rows: black pictures and pictures with a black lower part
// (written as the library's own converter writes them: colour at half size) were refused as
// missing their data.
TEST_F(HostileFile, ArithmeticJpegWhoseDataEndsEarlyIsValid) {
    const JpegOptions cases[] = {
        {640, 480, true, false, 3, 0},   {2000, 2000, true, false, 3, 0},
        {4000, 3000, true, false, 3, 0}, {256, 256, true, false, 1, 100},
        {256, 256, true, false, 3, 100}, {256, 256, true, false, 3, 0},
    };
    for (const JpegOptions& options : cases) {
        SCOPED_TRACE(testing::Message()
                     << options.width << " x " << options.height << ", " << options.components
                     << " channels, black from row " << options.blackFrom);
        DecodedImage image;
        const ImageFileStatus status =
            DecodeImageFile(Write("valid.jpg", MakeJpeg(options)), image);
        ASSERT_TRUE(status.ok()) << status.error;
        EXPECT_FALSE(status.damaged()) << status.damage;
        ASSERT_EQ(image.height, options.height);
        for (int c = 0; c < image.channels; ++c)
            EXPECT_EQ(DecodedSample(image, image.width - 1, image.height - 1, c), 0);
    }

    // The whole file of a black 16384 x 16384 picture as the converter writes it: six bytes
    // of scan data. Read at an eighth of the size, to keep the test light: the scan's end is
    // met in the same place.
    const std::vector<uint8_t> black16384 = {
        0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0x06,
        0x05, 0x08, 0x07, 0x07, 0x07, 0x09, 0x09, 0x08, 0x0a, 0x0c, 0x14, 0x0d, 0x0c, 0x0b, 0x0b,
        0x0c, 0x19, 0x12, 0x13, 0x0f, 0x14, 0x1d, 0x1a, 0x1f, 0x1e, 0x1d, 0x1a, 0x1c, 0x1c, 0x20,
        0x24, 0x2e, 0x27, 0x20, 0x22, 0x2c, 0x23, 0x1c, 0x1c, 0x28, 0x37, 0x29, 0x2c, 0x30, 0x31,
        0x34, 0x34, 0x34, 0x1f, 0x27, 0x39, 0x3d, 0x38, 0x32, 0x3c, 0x2e, 0x33, 0x34, 0x32, 0xff,
        0xdb, 0x00, 0x43, 0x01, 0x09, 0x09, 0x09, 0x0c, 0x0b, 0x0c, 0x18, 0x0d, 0x0d, 0x18, 0x32,
        0x21, 0x1c, 0x21, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32,
        0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0xff, 0xc9, 0x00, 0x11, 0x08, 0x40, 0x00,
        0x40, 0x00, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xcc, 0x00,
        0x0a, 0x00, 0x10, 0x10, 0x05, 0x01, 0x10, 0x11, 0x05, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01,
        0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xff, 0x00, 0xbf, 0xef, 0x49, 0x60, 0xff,
        0xd9,
    };
    ASSERT_EQ(black16384.size(), 211u);
    DecodeOptions eighth;
    eighth.minLongerSide = 2048;
    DecodedImage image;
    const ImageFileStatus status = DecodeImageFile(Write("black.jpg", black16384), image, eighth);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_FALSE(status.damaged()) << status.damage;
    EXPECT_EQ(image.fileWidth, 16384u);
    EXPECT_EQ(image.height, 2048u);
    EXPECT_EQ(DecodedSample(image, 2047, 2047, 0), 0);
}

// A progressive file whose later scans are missing decoded as a blurred picture without a
// warning; one declaring a huge image claimed its whole coefficient buffer first.
TEST_F(HostileFile, JpegProgressiveScansMissing) {
    for (bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
        const std::vector<uint8_t> whole = MakeJpeg({256, 256, arithmetic, true});
        DecodedImage image;
        ASSERT_TRUE(DecodeImageFile(Write("whole.jpg", whole), image).ok());
        const std::vector<JpegScan> scans = Scans(whole);
        ASSERT_GT(scans.size(), 2u);
        ExpectBoundedFailure("scans.jpg", CutAndEnded(whole, scans[2].marker),
                             "scans of the image");
        ExpectBoundedFailure("huge.jpg", WithJpegFrameSize(whole, 16000, 16000), "too short");
    }
}

// Damage the decoder steps over is reported beside the decoded image.
TEST_F(HostileFile, CorruptDataIsReportedAsDamage) {
    // Two stray bytes after the JPEG's first segment, before the next one's marker.
    std::vector<uint8_t> jpeg = MakeJpeg({});
    const size_t next = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(next), {0x00, 0x00});
    DecodedImage image;
    ImageFileStatus status = DecodeImageFile(Write("stray.jpg", jpeg), image);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_NE(status.damage.find("Corrupt JPEG data"), std::string::npos) << status.damage;

    // A PNG whose optional text chunk has a wrong checksum.
    std::vector<uint8_t> png = PngStart(2, 2, 8, 0, false);
    PutPngChunk(png, "tEXt", {'a', 0, 'b'});
    png[png.size() - 1] ^= 0xFF;
    PutPngChunk(png, "IDAT", Deflated({0, 1, 2, 0, 3, 4}));
    PutPngChunk(png, "IEND", {});
    status = DecodeImageFile(Write("crc.png", png), image);
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_TRUE(status.damaged());
    EXPECT_EQ(DecodedSample(image, 1, 1, 0), 4);

    // Clean files report none.
    EXPECT_FALSE(DecodeImageFile(Write("clean.jpg", MakeJpeg({})), image).damaged());
}

// A pipe without writer or a device made the decoder wait for ever or read without end.
TEST_F(HostileFile, OnlyRegularFilesAreReadOrWritten) {
    const std::string fifo = folder_.Path("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TestImage image = MakeWaveImage(8, 8, 3, 8);
    for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        ChildReport report = RunInChild(
            [&] {
                DecodedImage decoded;
                return DecodeImageFile(path, decoded);
            },
            5);
        ASSERT_TRUE(report.finished);
        EXPECT_NE(report.error.find("not a regular file"), std::string::npos) << report.error;
        EXPECT_LT(report.peakGrowthKb, kPeakLimitKb);

        EncodeOptions png;
        png.format = ImageFileFormat::Png;
        report = RunInChild([&] { return EncodeImageFile(path, image.Rows(), png); }, 5);
        ASSERT_TRUE(report.finished);
        EXPECT_NE(report.error.find("not a regular file"), std::string::npos) << report.error;
    }
}

}  // namespace
}  // namespace qv::platform::test
