#include "platform/imagefile/ImageMetadata.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>

// exiv2 0.27 still hands out std::auto_ptr, which the standard library only keeps as a
// deprecated name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "platform/imagefile/ImageFileSupport.h"
#include "platform/imagefile/MakerNote.h"
#include "platform/imagefile/TiffDirectory.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qv::platform {

namespace {

// The library reports what it steps over through one process-wide handler; each thread
// collects its own call's first report here.
thread_local std::string* t_libraryReport = nullptr;

void KeepLibraryReport(int level, const char* message) {
    if (t_libraryReport != nullptr && t_libraryReport->empty() && level >= Exiv2::LogMsg::warn &&
        message != nullptr) {
        *t_libraryReport = message;
        while (!t_libraryReport->empty() && t_libraryReport->back() == '\n')
            t_libraryReport->pop_back();
    }
}

// Sets up the library once: its reports go to the handler above (never to stderr), and the
// XMP toolkit is started before any two threads could start it at once.
void StartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(KeepLibraryReport);
        Exiv2::XmpParser::initialize();
    });
}

// Collects the library's first report during one call.
class LibraryReport {
public:
    LibraryReport() { t_libraryReport = &text_; }
    ~LibraryReport() { t_libraryReport = nullptr; }
    LibraryReport(const LibraryReport&) = delete;
    LibraryReport& operator=(const LibraryReport&) = delete;

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::vector<uint8_t> ValueBytes(const Exiv2::Value& value, Exiv2::ByteOrder order) {
    std::vector<uint8_t> bytes(static_cast<size_t>(value.size()));
    if (!bytes.empty())
        value.copy(bytes.data(), order);
    return bytes;
}

template <typename Datum>
MetadataItem ItemOf(MetadataFamily family, const Datum& datum, Exiv2::ByteOrder order) {
    MetadataItem item;
    item.family = family;
    item.key = datum.key();
    item.group = datum.groupName();
    item.name = datum.tagName();
    item.tag = datum.tag();
    item.type = static_cast<uint32_t>(datum.typeId());
    item.count = static_cast<uint32_t>(datum.count());
    item.bytes = ValueBytes(datum.value(), order);
    return item;
}

Exiv2::Value::AutoPtr ValueOf(const MetadataItem& item, Exiv2::ByteOrder order) {
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(item.type));
    if (item.family == MetadataFamily::Xmp) {
        value->read(std::string(item.bytes.begin(), item.bytes.end()));
    } else if (!item.bytes.empty()) {
        value->read(item.bytes.data(), static_cast<long>(item.bytes.size()), order);
    }
    return value;
}

// EXIF values are kept little-endian, IPTC ones in the order IPTC always uses.
Exiv2::ByteOrder OrderOf(MetadataFamily family) {
    return family == MetadataFamily::Iptc ? Exiv2::bigEndian : Exiv2::littleEndian;
}

// The EXIF thumbnail (the second directory and the JPEG it points to) would show the old
// pixels; it is left out rather than copied stale.
bool IsThumbnail(const MetadataItem& item) {
    return item.group == "Thumbnail";
}

// The tags that lay out a TIFF file's own pixels (size, samples, compression, strips and tiles,
// photometric and ink descriptions, predictor, the profile). A TIFF file written has its own,
// which the TIFF library writes from the new pixels; a JPEG file must not take a TIFF source's,
// which would describe data it does not have. The colour profile travels apart.
bool IsTiffLayoutTag(uint16_t tag) {
    constexpr uint16_t kLayoutTags[] = {254, 255, 256, 257, 258, 259, 262, 263, 266,  273,
                                        277, 278, 279, 284, 317, 322, 323, 324, 325,  332,
                                        333, 334, 336, 337, 338, 339, 340, 341, 34675};
    for (uint16_t layout : kLayoutTags) {
        if (tag == layout)
            return true;
    }
    return false;
}

bool IsTiffLayoutTag(const MetadataItem& item) {
    return item.group == "Image" && IsTiffLayoutTag(item.tag);
}

void SetPixelDimension(Exiv2::ExifData& exif, const char* key, uint32_t size) {
    Exiv2::ExifData::iterator found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || size == 0)
        return;
    if (found->typeId() == Exiv2::unsignedShort && size <= 0xFFFF)
        *found = static_cast<uint16_t>(size);
    else
        *found = size;
}

// The XMP packet with an existing creator tool replaced by software; unchanged otherwise.
std::string StampedXmp(const std::string& packet, const std::string& software) {
    if (packet.empty() || software.empty())
        return packet;
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0)
        return packet;
    Exiv2::XmpData::iterator tool = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.CreatorTool"));
    if (tool == xmp.end())
        return packet;
    tool->setValue(software);
    std::string stamped;
    if (Exiv2::XmpParser::encode(stamped, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
        return packet;
    return stamped;
}

// True for a file that starts as a TIFF file does (either byte order).
bool StartsAsTiff(const std::string& path) {
    uint8_t header[4] = {};
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return false;
    const bool read = std::fread(header, 1, 4, file) == 4;
    std::fclose(file);
    return read && ((header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0) ||
                    (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42));
}

// The maker note item of a maker the library cannot read (kept whole as one value).
MetadataItem* UnreadMakerNote(std::vector<MetadataItem>& items) {
    for (MetadataItem& item : items) {
        if (item.family == MetadataFamily::Exif && item.key == "Exif.Photo.MakerNote")
            return &item;
    }
    return nullptr;
}

const MetadataItem* UnreadMakerNote(const std::vector<MetadataItem>& items) {
    return UnreadMakerNote(const_cast<std::vector<MetadataItem>&>(items));
}

void KeepMakerNotePlace(const std::string& path, ImageMetadata& metadata) {
    MetadataItem* note = UnreadMakerNote(metadata.items);
    if (note == nullptr)
        return;
    const std::optional<MakerNotePlace> place = FindMakerNote(path);
    if (place && place->count == note->bytes.size()) {
        note->storedOffset = place->offset;
        note->storedBigEndian = place->bigEndian;
    }
}

}  // namespace

std::string MetadataItem::Text() const {
    try {
        return ValueOf(*this, OrderOf(family))->toString();
    } catch (const std::exception&) {
        return {};
    }
}

int64_t MetadataItem::Number() const {
    try {
        const Exiv2::Value::AutoPtr value = ValueOf(*this, OrderOf(family));
        return value->count() > 0 ? value->toLong(0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

const MetadataItem* ImageMetadata::Find(const std::string& key) const {
    for (const MetadataItem& item : items) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

ImageFileStatus ReadImageMetadata(const std::string& path, ImageMetadata& metadata) {
    StartLibrary();
    metadata = ImageMetadata{};
    LibraryReport report;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();
        ImageMetadata read;
        for (const Exiv2::Exifdatum& datum : image->exifData())
            read.items.push_back(ItemOf(MetadataFamily::Exif, datum, Exiv2::littleEndian));
        if (image->mimeType() == "image/jpeg")
            KeepMakerNotePlace(path, read);
        for (const Exiv2::Iptcdatum& datum : image->iptcData())
            read.items.push_back(ItemOf(MetadataFamily::Iptc, datum, Exiv2::bigEndian));
        for (const Exiv2::Xmpdatum& datum : image->xmpData()) {
            MetadataItem item;
            item.family = MetadataFamily::Xmp;
            item.key = datum.key();
            item.group = datum.groupName();
            item.name = datum.tagName();
            item.type = static_cast<uint32_t>(datum.typeId());
            item.count = static_cast<uint32_t>(datum.count());
            const std::string text = datum.toString();
            item.bytes.assign(text.begin(), text.end());
            read.items.push_back(std::move(item));
        }
        read.xmpPacket = image->xmpPacket();
        read.comment = image->comment();
        metadata = std::move(read);
    } catch (const std::exception& error) {
        return Failure("metadata: ", error.what());
    }
    ImageFileStatus status;
    status.damage = report.Text();
    return status;
}

namespace {

// The EXIF items as written: no thumbnail, no TIFF layout tags of a TIFF source in a JPEG file,
// the pixel dimensions of the new pixels, the stamp; a TIFF file's profile among its tags.
Exiv2::ExifData ExifToWrite(const ImageMetadata& metadata, const MetadataWriteOptions& options,
                            bool tiff) {
    Exiv2::ExifData exif;
    for (const MetadataItem& item : metadata.items) {
        if (item.family == MetadataFamily::Exif && !IsThumbnail(item) &&
            (tiff || !IsTiffLayoutTag(item)))
            exif.add(Exiv2::ExifKey(item.key), ValueOf(item, Exiv2::littleEndian).get());
    }
    SetPixelDimension(exif, "Exif.Photo.PixelXDimension", options.width);
    SetPixelDimension(exif, "Exif.Photo.PixelYDimension", options.height);
    if (!options.software.empty())
        exif["Exif.Image.Software"] = options.software;
    if (tiff && !options.iccProfile.empty()) {
        Exiv2::DataValue profile(options.iccProfile.data(),
                                 static_cast<long>(options.iccProfile.size()));
        exif["Exif.Image.InterColorProfile"] = profile;
    }
    return exif;
}

Exiv2::IptcData IptcToWrite(const ImageMetadata& metadata) {
    Exiv2::IptcData iptc;
    for (const MetadataItem& item : metadata.items) {
        if (item.family == MetadataFamily::Iptc)
            iptc.add(Exiv2::IptcKey(item.key), ValueOf(item, Exiv2::bigEndian).get());
    }
    return iptc;
}

// A TIFF file gets its metadata appended (TiffDirectory.h) rather than the whole file
// rewritten. Nothing when that cannot be done: the library's own EXIF layout dropped something
// (it keeps EXIF within the 64 KB a JPEG segment holds) or the file's layout does not allow it.
std::optional<ImageFileStatus> AppendToTiff(const std::string& path, Exiv2::ExifData exif,
                                            const Exiv2::IptcData& iptc, const std::string& xmp,
                                            const LibraryReport& report) {
    // The file's own tags (layout, profile, resolution: the new pixels' own, which the TIFF
    // library wrote) and the blocks added apart stay out of the EXIF structure.
    for (Exiv2::ExifData::iterator i = exif.begin(); i != exif.end();) {
        const bool own = i->groupName() == "Image" &&
                         (IsTiffLayoutTag(i->tag()) || i->tag() == 33723 || i->tag() == 700 ||
                          i->tag() == 282 || i->tag() == 283 || i->tag() == 296);
        i = own ? exif.erase(i) : std::next(i);
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    if (!report.Text().empty())
        return std::nullopt;
    const Exiv2::DataBuf block = Exiv2::IptcParser::encode(iptc);
    const std::vector<uint8_t> iptcBytes(block.pData_, block.pData_ + block.size_);
    return AppendTiffMetadata(path, blob, iptcBytes, xmp);
}

// A JPEG file's EXIF structure with its unread maker note where the file read had it, in
// that file's byte order: the library lays out the rest around a stand-in of four bytes,
// which the note then replaces. Nothing when there is no such note, or the structure would
// not fit a JPEG segment or lose anything (the library then writes the EXIF as it can).
std::optional<std::vector<uint8_t>> ExifWithMakerNoteInPlace(const ImageMetadata& metadata,
                                                             const Exiv2::ExifData& exif,
                                                             const LibraryReport& report) {
    const MetadataItem* note = UnreadMakerNote(metadata.items);
    if (note == nullptr || note->storedOffset == 0)
        return std::nullopt;
    Exiv2::ExifData standIn = exif;
    const Exiv2::ExifData::iterator entry = standIn.findKey(Exiv2::ExifKey(note->key));
    if (entry == standIn.end())
        return std::nullopt;
    const Exiv2::byte fourBytes[4] = {};
    Exiv2::DataValue placeholder(fourBytes, 4);
    entry->setValue(&placeholder);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, note->storedBigEndian ? Exiv2::bigEndian : Exiv2::littleEndian,
                              standIn);
    if (!report.Text().empty())
        return std::nullopt;
    std::vector<uint8_t> placed(blob.begin(), blob.end());
    if (!PlaceMakerNote(placed, note->bytes, note->storedOffset) ||
        placed.size() > kMaxJpegExifBytes)
        return std::nullopt;
    return placed;
}

}  // namespace

ImageFileStatus WriteImageMetadata(const std::string& path, const ImageMetadata& metadata,
                                   const MetadataWriteOptions& options) {
    StartLibrary();
    LibraryReport report;
    try {
        const bool tiff = StartsAsTiff(path);
        const Exiv2::ExifData exif = ExifToWrite(metadata, options, tiff);
        const Exiv2::IptcData iptc = IptcToWrite(metadata);
        const std::string xmp = StampedXmp(metadata.xmpPacket, options.software);
        if (tiff) {
            if (const std::optional<ImageFileStatus> appended =
                    AppendToTiff(path, exif, iptc, xmp, report))
                return *appended;
        }
        // A maker note kept in place goes in an EXIF segment laid out here, after the rest.
        const std::optional<std::vector<uint8_t>> placed =
            tiff ? std::nullopt : ExifWithMakerNoteInPlace(metadata, exif, report);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
        image->readMetadata();  // what the encoder wrote: the colour profile of a JPEG file
        image->setExifData(placed ? Exiv2::ExifData() : exif);
        image->setIptcData(iptc);
        image->setXmpPacket(xmp);
        image->writeXmpFromPacket(true);
        if (!metadata.comment.empty() && image->supportsMetadata(Exiv2::mdComment))
            image->setComment(metadata.comment);
        image->writeMetadata();
        image.reset();
        if (placed && !InsertJpegExif(path, *placed))
            return Failure("metadata: ", "cannot write the EXIF segment");
    } catch (const std::exception& error) {
        return Failure("metadata: ", error.what());
    }
    return {};
}

}  // namespace qv::platform
