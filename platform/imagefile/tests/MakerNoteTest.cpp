// A maker note the metadata library cannot read keeps its bytes, its offset in the EXIF
// structure and that structure's byte order through a save, so that the offsets it holds
// still point at its own data; and the tools that place it do so exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "platform/imagefile/ImageMetadata.h"
#include "platform/imagefile/MakerNote.h"
#include "platform/imagefile/tests/ImageFileTestSupport.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qv::platform::test {
namespace {

constexpr char kNoteText[] = "hello world";  // 12 bytes with its end

// A maker note as some makers write it: a signature, then a directory of one text entry whose
// offset counts from the start of the EXIF structure, so it is right only where the note
// stood (at): 8 + 2 + 12 + 4 = 26 bytes before the text.
std::vector<uint8_t> NoteAt(uint32_t at, bool bigEndian) {
    std::vector<uint8_t> note = {'Q', 'V', 'N', 'O', 'T', 'E', 0, 0};
    auto put = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            note.push_back(static_cast<uint8_t>(value >> (8 * (bigEndian ? count - 1 - i : i))));
    };
    put(1, 2);
    put(1, 2);  // tag
    put(2, 2);  // text
    put(sizeof(kNoteText), 4);
    put(at + 26, 4);
    put(0, 4);
    note.insert(note.end(), std::begin(kNoteText), std::end(kNoteText));
    return note;
}

// The EXIF structure of a JPEG file: the bytes after the first "Exif\0\0".
std::vector<uint8_t> ExifOf(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const uint8_t header[] = {'E', 'x', 'i', 'f', 0, 0};
    const auto found =
        std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
    return found == bytes.end() ? std::vector<uint8_t>{}
                                : std::vector<uint8_t>(found + 6, bytes.end());
}

// Writes the camera's photo: its EXIF laid out by the library in the given byte order, the
// note's offsets made for where the library put it.
void WriteCameraPhoto(const std::string& path, bool bigEndian) {
    EncodeOrFail(path, MakeWaveImage(32, 24, 3, 8));
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<MakerNotePlace> place = pass == 0 ? std::nullopt : FindMakerNote(path);
        const std::vector<uint8_t> note = NoteAt(place ? place->offset : 0, bigEndian);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Qorvane Test Camera";
        exif["Exif.Photo.ExposureProgram"] = uint16_t{2};
        exif["Exif.Photo.MakerNote"] =
            Exiv2::DataValue(note.data(), static_cast<long>(note.size()));
        image->setByteOrder(bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
        image->setExifData(exif);
        image->writeMetadata();
    }
}

// The text the note's entry points at in the file's EXIF structure.
std::string TextTheNotePointsAt(const std::string& path) {
    std::vector<uint8_t> exif = ExifOf(path);
    const std::optional<MakerNotePlace> place = FindMakerNote(path);
    if (!place || place->offset + 22 > exif.size())
        return {};
    const uint8_t* entry = exif.data() + place->offset + 10;
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i)
        offset |= uint32_t{entry[8 + (place->bigEndian ? 3 - i : i)]} << (8 * i);
    if (offset + sizeof(kNoteText) > exif.size())
        return {};
    return std::string(reinterpret_cast<const char*>(exif.data() + offset));
}

TEST(MakerNote, UnreadNoteKeepsItsBytesPlaceAndByteOrderThroughASave) {
    const struct {
        bool bigEndian;
        size_t descriptionBytes;  // more EXIF before the note in the saved file than the camera's
    } cases[] = {{false, 0}, {true, 0}, {false, 3000}, {true, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "big-endian " << c.bigEndian << ", description " << c.descriptionBytes);
        TempFolder folder;
        const std::string camera = folder.Path("camera.jpg");
        WriteCameraPhoto(camera, c.bigEndian);
        const std::optional<MakerNotePlace> before = FindMakerNote(camera);
        ASSERT_TRUE(before);
        ASSERT_EQ(TextTheNotePointsAt(camera), kNoteText);

        ImageMetadata metadata;
        ASSERT_TRUE(ReadImageMetadata(camera, metadata).ok());
        ASSERT_NE(metadata.Find("Exif.Photo.MakerNote"), nullptr);
        const MetadataItem note = *metadata.Find("Exif.Photo.MakerNote");
        EXPECT_EQ(note.storedOffset, before->offset);
        EXPECT_EQ(note.storedBigEndian, c.bigEndian);
        if (c.descriptionBytes > 0) {
            MetadataItem description;
            description.key = "Exif.Image.ImageDescription";
            description.group = "Image";
            description.tag = 270;
            description.type = 2;
            description.bytes.assign(c.descriptionBytes, 'd');
            description.bytes.push_back(0);
            description.count = static_cast<uint32_t>(description.bytes.size());
            metadata.items.insert(metadata.items.begin(), description);
        }
        EncodeOptions options;
        options.metadata = &metadata;
        options.software = "Qorvane Kelvadi (build 3155)";
        const std::string saved = folder.Path("saved.jpg");
        EncodeOrFail(saved, MakeWaveImage(40, 30, 3, 8), options);

        const std::optional<MakerNotePlace> after = FindMakerNote(saved);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->offset, before->offset);
        EXPECT_EQ(after->bigEndian, c.bigEndian);
        EXPECT_EQ(TextTheNotePointsAt(saved), kNoteText);
        ImageMetadata reread;
        const ImageFileStatus read = ReadImageMetadata(saved, reread);
        ASSERT_TRUE(read.ok()) << read.error;
        EXPECT_FALSE(read.damaged()) << read.damage;
        ASSERT_NE(reread.Find("Exif.Photo.MakerNote"), nullptr);
        EXPECT_EQ(reread.Find("Exif.Photo.MakerNote")->bytes, note.bytes);
        EXPECT_EQ(reread.Find("Exif.Photo.ExposureProgram")->Number(), 2);
        EXPECT_EQ(reread.Find("Exif.Image.Software")->Text(), "Qorvane Kelvadi (build 3155)");
        EXPECT_EQ(reread.Find("Exif.Photo.PixelXDimension"), nullptr);  // the camera gave none
        DecodedImage decoded;
        ASSERT_TRUE(DecodeImageFile(saved, decoded).ok());
        EXPECT_EQ(decoded.width, 40u);
    }
}

// The structure's parts are moved behind the note only where they would overlap it: a note
// beyond the structure's end is added after it with zero bytes between.
TEST(MakerNote, PlacingMovesTheRestOnlyWhereItWouldOverlap) {
    // Little-endian: header, first directory at 8 of one entry (the EXIF pointer to 26), the
    // EXIF directory of one entry (the maker note, four bytes in the entry), no next ones.
    const std::vector<uint8_t> structure = {
        'I', 'I', 42,   0,    8, 0, 0, 0,                                 // header
        1,   0,   0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,  // first directory
        1,   0,   0x7C, 0x92, 7, 0, 4, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0,  // EXIF directory
    };
    const std::vector<uint8_t> note = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> beyond = structure;
    ASSERT_TRUE(PlaceMakerNote(beyond, note, 50));
    std::vector<uint8_t> expected = structure;
    expected.resize(50, 0);
    expected.insert(expected.end(), note.begin(), note.end());
    expected[26 + 2 + 4] = 6;   // count
    expected[26 + 2 + 8] = 50;  // offset
    EXPECT_EQ(beyond, expected);

    // At 10: the note takes 10..16, so the directories move by 16 - 8 = 8 bytes, their
    // offsets (the header's, the EXIF pointer) raised by as much.
    std::vector<uint8_t> inside = structure;
    ASSERT_TRUE(PlaceMakerNote(inside, note, 10));
    std::vector<uint8_t> moved = {'I', 'I', 42, 0, 16, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    moved.insert(moved.end(), structure.begin() + 8, structure.end());
    moved[16 + 2 + 8] = 34;  // the EXIF pointer
    moved[34 + 2 + 4] = 6;   // count
    moved[34 + 2 + 8] = 10;  // offset
    EXPECT_EQ(inside, moved);

    // No maker note entry, a structure that is not one, a directory that points to itself.
    std::vector<uint8_t> none(structure.begin(), structure.begin() + 26);
    none[8 + 2 + 8] = 0;
    std::vector<uint8_t> looping = structure;
    looping[26 + 2 + 12] = 26;  // the EXIF directory's next one is itself
    std::vector<uint8_t> notTiff = {'X', 'X', 42, 0, 8, 0, 0, 0};
    for (std::vector<uint8_t>* bad : {&none, &looping, &notTiff}) {
        const std::vector<uint8_t> copy = *bad;
        EXPECT_FALSE(PlaceMakerNote(*bad, note, 10));
        EXPECT_EQ(*bad, copy);
    }
}

}  // namespace
}  // namespace qv::platform::test
