#pragma once
// The metadata of an image file as a tree of blocks and items, addressed by query paths such
// as "/app1/ifd/{ushort=274}" (a JPEG file's EXIF orientation) or "/ifd/{ushort=259}" (a TIFF
// file's compression tag). Blocks hold items; items hold a value, which is the item as the
// image-file layer reads and writes it (with its stored type and bytes).
//
// The tree is built from what the file held and written back whole: an image's metadata goes
// through it unchanged apart from the items the encoder stamps or updates. Names are compared
// code unit by code unit, a proper prefix first. No locks: the tree belongs to one image.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/imagefile/ImageMetadata.h"

struct MetadataNode;
using MetadataTree = std::map<std::u16string, MetadataNode>;

// A value, or a block of children (empty for a value). An IPTC data set the file repeats
// (keywords, say) is one node: its first value, and the others in the file's order.
struct MetadataNode {
    std::optional<qv::platform::MetadataItem> value;
    std::vector<qv::platform::MetadataItem> repeats;
    MetadataTree children;
};

// The named form of a numeric query path ("/app1/{ushort=0}" -> "/app1/ifd"), by exact,
// whole-path match against a fixed table; any other path is returned unchanged.
std::u16string NormalizeQueryPath(std::u16string_view path);

// The tree of a file's metadata as the JPEG (isTiff false) or TIFF container lays it out:
// EXIF under "/app1/ifd" or "/ifd" (its photo, GPS and interoperability blocks "/exif", "/gps",
// "/exif/interop", the thumbnail directory "/app1/thumb"), IPTC under "/app13/irb/8bimiptc/iptc"
// or "/ifd/iptc" (its application record there, other records such as the envelope, which
// names the text's character set, in blocks of their own "/{Envelope}"), XMP under "/xmp" or
// "/ifd/xmp" (its items, and the packet as "/{packet}"), the comment as "/com/TextEntry". EXIF
// and IPTC items are named "/{ushort=<tag>}", XMP items "/<prefix>:<name>". An EXIF or XMP
// name that occurs twice keeps the later item; an IPTC one keeps every repetition.
MetadataTree BuildMetadataTree(const qv::platform::ImageMetadata& metadata, bool isTiff);

// The item or block at path (its elements found one after the other, each numeric block name
// also found by its named form); null when there is none.
const MetadataNode* FindMetadataNode(const MetadataTree& tree, std::u16string_view path);
MetadataNode* FindMetadataNode(MetadataTree& tree, std::u16string_view path);

// Writes one node into writer: a value as an item (with its repetitions); a block as its
// children in tree order, depth first, each with the block's normalized path as its prefix.
// XMP items are carried by the packet, and written with it.
void WriteMetadataNode(std::u16string_view name, std::u16string_view prefix,
                       const MetadataNode& node, qv::platform::ImageMetadata& writer);

// All of the tree as the image-file layer writes it.
qv::platform::ImageMetadata FlattenMetadataTree(const MetadataTree& tree);

// The TIFF Compression tag as the file was read ("/ifd" then "/{ushort=259}"), 1 when absent.
uint16_t GetTiffCompressionTag(const MetadataTree& tree);
// The TIFF Predictor tag ("/ifd" then "/{ushort=317}"), 1 (none) when absent.
uint16_t GetTiffPredictorTag(const MetadataTree& tree);
// Replaces the compression item's number by value when the tree has it; otherwise nothing
// changes.
void SetTiffCompressionTag(MetadataTree& tree, uint16_t value);
