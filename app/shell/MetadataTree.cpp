#include "app/shell/MetadataTree.h"

#include <array>
#include <utility>
#include <vector>

using qv::platform::ImageMetadata;
using qv::platform::MetadataFamily;
using qv::platform::MetadataItem;

namespace {

struct QueryPathAlias {
    std::u16string_view numeric;
    std::u16string_view named;
};

// Built into the program, read-only.
constexpr std::array<QueryPathAlias, 13> kQueryPathAliases = {{
    {u"/ifd/{ushort=330}", u"/ifd/thumb"},
    {u"/ifd/{ushort=700}", u"/ifd/xmp"},
    {u"/ifd/{ushort=34665}", u"/ifd/exif"},
    {u"/ifd/{ushort=34853}", u"/ifd/gps"},
    {u"/app1/ifd/{ushort=34853}", u"/app1/ifd/gps"},
    {u"/ifd/exif/{ushort=40965}", u"/ifd/exif/interop"},
    {u"/ifd/{ushort=33723}", u"/ifd/iptc"},
    {u"/app1/{ushort=0}", u"/app1/ifd"},
    {u"/app1/ifd/{ushort=34665}", u"/app1/ifd/exif"},
    {u"/app1/{ushort=1}", u"/app1/thumb"},
    {u"/app13/{ushort=0}", u"/app13/irb"},
    {u"/app13/irb/{ulonglong=61857348781060}", u"/app13/irb/8bimiptc"},
    {u"/app13/irb/{ulonglong=61857348781037}", u"/app13/irb/8bimResInfo"},
}};

std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());  // the names are ASCII
}

// The elements of a query path: "/app1/ifd/{ushort=274}" gives "/app1", "/ifd",
// "/{ushort=274}". A "/" inside braces belongs to its element.
std::vector<std::u16string> PathElements(std::u16string_view path) {
    std::vector<std::u16string> elements;
    int depth = 0;
    for (char16_t c : path) {
        if (c == u'/' && depth == 0)
            elements.emplace_back();
        else if (elements.empty())
            elements.emplace_back();
        if (c == u'{')
            ++depth;
        else if (c == u'}' && depth > 0)
            --depth;
        elements.back() += c;
    }
    return elements;
}

// Where an item of the image-file layer goes in the tree of its container.
std::u16string BlockOf(const MetadataItem& item, bool isTiff) {
    const std::u16string root = isTiff ? u"/ifd" : u"/app1/ifd";
    switch (item.family) {
        case MetadataFamily::Xmp:
            return isTiff ? u"/ifd/xmp" : u"/xmp";
        case MetadataFamily::Iptc: {
            const std::u16string iptc = isTiff ? u"/ifd/iptc" : u"/app13/irb/8bimiptc/iptc";
            return item.group == "Application2" ? iptc : iptc + u"/{" + Wide(item.group) + u"}";
        }
        case MetadataFamily::Exif:
            break;
    }
    if (item.group == "Image")
        return root;
    if (item.group == "Photo")
        return root + u"/exif";
    if (item.group == "GPSInfo")
        return root + u"/gps";
    if (item.group == "Iop")
        return root + u"/exif/interop";
    if (item.group == "Thumbnail")
        return isTiff ? u"/ifd/thumb" : u"/app1/thumb";
    // Maker notes and other directories: a block of their own in the photo block.
    return root + u"/exif/{" + Wide(item.group) + u"}";
}

// "/{ushort=274}" for EXIF and IPTC, "/dc:title" for XMP; an XMP name of a structure's part
// holds "/" and is kept whole in braces.
std::u16string ItemName(const MetadataItem& item) {
    if (item.family != MetadataFamily::Xmp)
        return u"/{ushort=" + Wide(std::to_string(item.tag)) + u"}";
    const std::u16string name = Wide(item.group) + u":" + Wide(item.name);
    return name.find(u'/') == std::u16string::npos ? u"/" + name : u"/{" + name + u"}";
}

void Insert(MetadataTree& tree, std::u16string_view path, MetadataItem item) {
    MetadataTree* level = &tree;
    const std::vector<std::u16string> elements = PathElements(path);
    for (size_t i = 0; i + 1 < elements.size(); ++i)
        level = &(*level)[elements[i]].children;
    MetadataNode& node = (*level)[elements.back()];
    if (node.value && item.family == MetadataFamily::Iptc)
        node.repeats.push_back(std::move(item));
    else
        node.value = std::move(item);
}

MetadataItem XmpPacketItem(const std::string& packet) {
    MetadataItem item;
    item.family = MetadataFamily::Xmp;
    item.key = "Xmp";
    item.bytes.assign(packet.begin(), packet.end());
    return item;
}

MetadataItem CommentItem(const std::string& comment) {
    MetadataItem item;
    item.family = MetadataFamily::Exif;  // carried apart; the family is not looked at
    item.key = "Comment";
    item.bytes.assign(comment.begin(), comment.end());
    return item;
}

// Walks the path element by element; after each element the path so far is normalized, so
// that a numeric block name anywhere finds the block by its named form.
template <typename Tree, typename Node>
Node* Find(Tree& tree, std::u16string_view path) {
    Tree* level = &tree;
    Node* node = nullptr;
    std::u16string walked;
    for (const std::u16string& element : PathElements(path)) {
        const std::u16string named = NormalizeQueryPath(walked + element);
        const std::u16string name =
            named.starts_with(walked) ? named.substr(walked.size()) : element;
        auto found = level->find(name);
        if (found == level->end())
            return nullptr;
        node = &found->second;
        level = &found->second.children;
        walked += name;
    }
    return node;
}

}  // namespace

std::u16string NormalizeQueryPath(std::u16string_view path) {
    for (const QueryPathAlias& alias : kQueryPathAliases) {
        if (alias.numeric == path)
            return std::u16string(alias.named);
    }
    return std::u16string(path);
}

MetadataTree BuildMetadataTree(const ImageMetadata& metadata, bool isTiff) {
    MetadataTree tree;
    for (const MetadataItem& item : metadata.items)
        Insert(tree, BlockOf(item, isTiff) + ItemName(item), item);
    if (!metadata.xmpPacket.empty())
        Insert(tree, std::u16string(isTiff ? u"/ifd/xmp" : u"/xmp") + u"/{packet}",
               XmpPacketItem(metadata.xmpPacket));
    if (!metadata.comment.empty())
        Insert(tree, u"/com/TextEntry", CommentItem(metadata.comment));
    return tree;
}

const MetadataNode* FindMetadataNode(const MetadataTree& tree, std::u16string_view path) {
    return Find<const MetadataTree, const MetadataNode>(tree, path);
}

MetadataNode* FindMetadataNode(MetadataTree& tree, std::u16string_view path) {
    return Find<MetadataTree, MetadataNode>(tree, path);
}

void WriteMetadataNode(std::u16string_view name, std::u16string_view prefix,
                       const MetadataNode& node, ImageMetadata& writer) {
    const std::u16string path = NormalizeQueryPath(std::u16string(prefix) + std::u16string(name));
    if (!node.children.empty()) {
        for (const auto& [childName, child] : node.children)
            WriteMetadataNode(childName, path, child, writer);
        return;
    }
    if (!node.value)
        return;  // an empty block: nothing to write
    const MetadataItem& item = *node.value;
    if (item.key == "Xmp")
        writer.xmpPacket.assign(item.bytes.begin(), item.bytes.end());
    else if (item.key == "Comment")
        writer.comment.assign(item.bytes.begin(), item.bytes.end());
    else if (item.family != MetadataFamily::Xmp) {  // XMP items travel in the packet
        writer.items.push_back(item);
        writer.items.insert(writer.items.end(), node.repeats.begin(), node.repeats.end());
    }
}

ImageMetadata FlattenMetadataTree(const MetadataTree& tree) {
    ImageMetadata metadata;
    for (const auto& [name, node] : tree)
        WriteMetadataNode(name, u"", node, metadata);
    return metadata;
}

namespace {

// The number of a TIFF tag of the first directory; 1 (both tags' "none") when absent.
uint16_t TiffTagNumber(const MetadataTree& tree, std::u16string_view path) {
    const MetadataNode* node = FindMetadataNode(tree, path);
    if (node == nullptr || !node->value)
        return 1;
    return static_cast<uint16_t>(node->value->Number());
}

}  // namespace

uint16_t GetTiffCompressionTag(const MetadataTree& tree) {
    return TiffTagNumber(tree, u"/ifd/{ushort=259}");
}

uint16_t GetTiffPredictorTag(const MetadataTree& tree) {
    return TiffTagNumber(tree, u"/ifd/{ushort=317}");
}

void SetTiffCompressionTag(MetadataTree& tree, uint16_t value) {
    MetadataNode* node = FindMetadataNode(tree, u"/ifd/{ushort=259}");
    if (node == nullptr || !node->value || node->value->bytes.size() < 2)
        return;
    // A short or a long, kept little-endian as all EXIF numbers here.
    std::vector<uint8_t>& bytes = node->value->bytes;
    constexpr uint32_t kLong = 4;
    const size_t size = node->value->type == kLong && bytes.size() >= 4 ? 4 : 2;
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i < 2 ? value >> (8 * i) : 0);
}
