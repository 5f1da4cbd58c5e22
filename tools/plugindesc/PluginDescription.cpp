/*
 * Looks up a product's names, scope and parameter rows by program name, then renders them, with
 * constants the products share, as JSON text or as one of two binary resources. The builders read
 * only the description and the tables here, so once the lookup has succeeded they can run in any
 * order. Both binary builders append to a byte buffer field by field, writing each count before
 * the items it counts. Modes, version and entry point reach the JSON and the property list partly
 * through separate literals, so a change in one has to be carried to the other.
 */
#include "tools/plugindesc/PluginDescription.h"

#include <array>
#include <utility>

namespace qv::plugindesc {

namespace {

constexpr std::string_view kCategory = "Qorvane";
// Serves as class, event and suite code alike, and is the same for all three products; the scope
// text is what tells their terminologies apart.
constexpr std::string_view kCode = "dmR1";
// Used by the property list only. The JSON spells the same name in three literals of its own,
// which have to change with it.
constexpr std::string_view kEntryPoint = "PluginMain";
// Written into the 'hstm' property, which refers the host to the terminology resource by number,
// so it has to equal the number that resource is stored under.
constexpr uint16_t kTerminologyId = 16001;
// Goes unchanged into both the JSON and the property list, so the two descriptions enable the
// filter under the same condition.
constexpr std::string_view kEnableInfo =
    "in (PSHOP_ImageMode, RGBMode, LabMode, GrayScaleMode, RGB48Mode, Gray16Mode, Lab48Mode) || "
    "(PSHOP_ImageMode == CMYKMode || PSHOP_ImageMode == MultichannelMode) && "
    "(PSHOP_NumTargetChannels == 1)";
// Filter cases 1 to 7: whether the filter writes outside the selection.
constexpr std::array<bool, 7> kWritesOutsideSelection = {false, true,  true, false,
                                                         true,  false, true};
// The order matters beyond the JSON: the two mode bytes in BuildPropertyList hold the same ten
// answers in this order, first mode in the highest bit. A changed answer here needs the matching
// bit changed there.
constexpr std::array<std::pair<std::string_view, bool>, 10> kSupportedModes = {{
    {"Bitmap", false},
    {"GrayScale", true},
    {"IndexedColor", false},
    {"RGBColor", true},
    {"CMYKColor", true},
    {"HSLColor", true},
    {"HSBColor", false},
    {"Multichannel", true},
    {"Duotone", false},
    {"LABColor", true},
}};

// Flag bits of a parameter row, written as they stand into the 16-bit field that closes the row in
// the terminology.
constexpr uint16_t kEnumerated = 0x2000;
constexpr uint16_t kProfileFlag = 0x4000;

// The parameters every product's terminology starts with (all 27 for the film-grain and
// portrait products; the noise product's first 25).
const std::vector<TerminologyParameter>& PortraitParameters() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Row order is the order in the terminology, and FindProductDescription splits this
    // list after row 25: the last two rows must stay last, and a row added before them moves the
    // split.
    static const std::vector<TerminologyParameter> parameters = {
        {"pdRw", "tdta", "filter Parameters", "Filter Parameters", 0},
        {"stvS", "tpSt", "settings", "Filter Settings", kEnumerated},
        {"stvN", "long", "fine Detail Smoothing", "Fine Detail Smoothing", 0},
        {"stvO", "long", "medium Detail Smoothing", "Medium Detail Smoothing", 0},
        {"stvP", "long", "large Detail Smoothing", "Large Detail Smoothing", 0},
        {"stvB", "long", "threshold", "Threshold", 0},
        {"stnS", "long", "smoothing", "Smoothing", 0},
        {"stnP", "long", "Portrait Size", "Portrait Size", 0},
        {"vlPs", "tpPs", "portrait Size", "Portrait Size", 0},
        {"vlMk", "bool", "skin Color Mask", "Apply Skin Color Mask", 0},
        {"vlMn", "bool", "new Mask", "New Mask", 0},
        {"vlSo", "long", "color mask", "Color Mask", 0},
        {"vlSh", "long", "skin Color Mask Hue", "Skin Color Mask Hue", 0},
        {"vlSs", "long", "skin Color Mask Saturation", "Skin Color Mask Saturation", 0},
        {"vlSt", "long", "skin Color Mask Luminance", "Skin Color Mask Luminance", 0},
        {"vlSr", "long", "skin Color Mask Latitude", "Skin Color Mask Latitude", 0},
        {"vlSa", "tpMm", "skin Color Mask Matte", "Skin Color Mask Matte", 0},
        {"vlEe", "bool", "enhancements", "Enhancements", 0},
        {"stUM", "long", "Use Skin Tone Mask", "Use Skin Tone Mask", 0},
        {"stvM", "long", "sharpness", "Sharpness", 0},
        {"kdBl", "long", "softness", "Softness", 0},
        {"st4V", "long", "skin Tone Warmth", "Skin Tone Warmth", 0},
        {"st4X", "long", "brightness", "Brightness", 0},
        {"st4W", "long", "contrast", "Contrast", 0},
        {"vlMt", "bool", "convert Skin Tones Mask To Transparency",
         "Convert Skin Tones Mask To Transparency", 0},
        {"npYG", "tpPu", "self Learning", "self learning", kEnumerated},
        {"npYH", "long", "profile", "noise profile", kProfileFlag},
    };
    return parameters;
}

// The noise product's own 40, between the first 25 and the last two.
const std::vector<TerminologyParameter>& NoiseParameters() {
    // Some keys, such as stvS and stvN, also occur among the shared rows, so in the joined list of
    // the noise product a key alone does not identify a row; its position or description does.
    static const std::vector<TerminologyParameter> parameters = {
        {"stvS", "tpSt", "settings", "Noise Filter Settings", kEnumerated},
        {"stvB", "long", "luminance Noise Level", "Luminance Noise Level", 0},
        {"stnS", "long", "Smoothing Skin Tone", "Smoothing Skin Tone", 0},
        {"stnP", "long", "Portrait Size Extantion", "Portrait Size Extantion", 0},
        {"stvC", "long", "color Noise Level", "Color Noise Level", 0},
        {"stvK", "long", "luminance Noise Reduction", "Luminance Noise Reduction", 0},
        {"stvL", "long", "color Noise Reduction", "Color Noise Reduction", 0},
        {"stvD", "long", "high Frequency Noise Level", "High Frequency Noise Level", 0},
        {"stvE", "long", "mid Frequency Noise Level", "Mid Frequency Noise Level", 0},
        {"stvF", "long", "low Frequency Noise Level", "Low Frequency Noise Level", 0},
        {"stvG", "long", "very Low Frequency Noise Level", "Very Low Frequency Noise Level", 0},
        {"stvM", "long", "high Frequency Noise Reduction", "High Frequency Noise Reduction", 0},
        {"stvN", "long", "mid Frequency Noise Reduction", "Mid Frequency Noise Reduction", 0},
        {"stvO", "long", "low Frequency Noise Reduction", "Low Frequency Noise Reduction", 0},
        {"stvP", "long", "very Low Frequency Noise Reduction", "Very Low Frequency Noise Reduction",
         0},
        {"stvQ", "long", "shadows Noise Level", "Shadows Noise Level", 0},
        {"stvR", "long", "Midtones Noise Level", "Midtones Noise Level", 0},
        {"stvT", "long", "highlights Noise Level", "Highlights Noise Level", 0},
        {"st4B", "long", "shadows Noise Reduction", "Shadows Noise Reduction", 0},
        {"st4C", "long", "Midtones Noise Reduction", "Midtones Noise Reduction", 0},
        {"st4E", "long", "highlights Noise Reduction", "Highlights Noise Reduction", 0},
        {"st4F", "long", "reds Noise Level", "Reds Noise Level", 0},
        {"st4H", "long", "yellows Noise Level", "Yellows Noise Level", 0},
        {"st4J", "long", "greens Noise Level", "Greens Noise Level", 0},
        {"st4K", "long", "cyans Noise Level", "Cyans Noise Level", 0},
        {"st4L", "long", "blues Noise Level", "Blues Noise Level", 0},
        {"st4M", "long", "magentas Noise Level", "Magentas Noise Level", 0},
        {"st4N", "long", "neutrals Noise Level", "Neutrals Noise Level", 0},
        {"st41", "long", "reds Noise Reduction", "Reds Noise Reduction", 0},
        {"st43", "long", "yellows Noise Reduction", "Yellows Noise Reduction", 0},
        {"st45", "long", "greens Noise Reduction", "Greens Noise Reduction", 0},
        {"st46", "long", "cyans Noise Reduction", "Cyans Noise Reduction", 0},
        {"st47", "long", "blues Noise Reduction", "Blues Noise Reduction", 0},
        {"st48", "long", "magentas Noise Reduction", "Magentas Noise Reduction", 0},
        {"st49", "long", "neutrals Noise Reduction", "Neutrals Noise Reduction", 0},
        {"st4S", "long", "luminance Detail Protection", "Luminance Detail Protection", 0},
        {"st4T", "long", "color Detail Protection", "Color Detail Protection", 0},
        {"stvH", "long", "sharpening", "Sharpening", 0},
        {"stvU", "long", "contrast", "Contrast", 0},
        {"stvA", "tpPd", "edge Smoothening", "Edge Smoothening", kEnumerated},
    };
    return parameters;
}

// One choice of an enumerated type. The name is written twice in the terminology, before and after
// the key.
struct EnumerationItem {
    std::string_view name;
    std::string_view key;
};
// A parameter row refers to an enumeration by putting this type code in its own type field, so the
// two spellings have to agree.
struct Enumeration {
    std::string_view type;
    std::vector<EnumerationItem> items;
};

const std::vector<Enumeration>& Enumerations() {
    // All ten are written for each product, whether or not its rows use the type: tpPd, for
    // example, is used only by a noise row. Their order is the order in the resource, which
    // therefore ends with the last item of tpSt.
    static const std::vector<Enumeration> enumerations = {
        {"tpPs",
         {{"Auto Detect", "psAu"}, {"Small", "psSm"}, {"Medium", "psMd"}, {"Large", "psLg"}}},
        {"tpGs", {{"Film Grain", "gsFg"}, {"Digital Noise", "gsDn"}}},
        {"tpOt", {{"Color", "otCl"}, {"Black And White", "otBw"}}},
        {"tpNt",
         {{"Black And White", "tnTa"},
          {"Sepia", "tnTb"},
          {"Copper", "tnTc"},
          {"Kallitype", "tnTd"},
          {"Selenium", "tnTe"},
          {"Silver Gelatin", "tnTf"},
          {"Palladium", "tnTg"},
          {"Platinum Palladium", "tnTh"},
          {"Platinum", "tnTi"},
          {"Silver", "tnTj"},
          {"Cyanotype", "tnTk"},
          {"Red", "tnTl"},
          {"Magenta", "tnTm"},
          {"Blue", "tnTn"},
          {"Green", "tnTo"},
          {"Olive", "tnTp"},
          {"Yellow", "tnTq"},
          {"Custom", "tnTr"}}},
        {"tpPd", {{"Auto", "pdAu"}, {"High", "pdHi"}, {"Normal", "pdNm"}, {"Low", "pdLw"}}},
        {"tpPu",
         {{"Learn&Apply", "slLA"},
          {"LearnOnly", "slLO"},
          {"ApplyOnly", "slAO"},
          {"Disable", "slDs"}}},
        {"tpFc",
         {{"Red", "fcC1"},
          {"Orange", "fcC2"},
          {"YellowOrange", "fcC3"},
          {"Yellow", "fcC4"},
          {"Green", "fcC5"},
          {"Cyan", "fcC6"},
          {"Blue", "fcC7"},
          {"Magenta", "fcC8"},
          {"Custom", "fcC9"}}},
        {"tpFf",
         {{"35mm", "ffC1"},
          {"6x4.5", "ffC2"},
          {"6x6", "ffC3"},
          {"6x7", "ffC4"},
          {"6x8", "ffC5"},
          {"6x9", "ffC6"},
          {"6x12", "ffC7"},
          {"6x17", "ffC8"}}},
        {"tpMm", {{"None", "mmNn"}, {"White", "mmWt"}, {"Black", "mmBl"}}},
        {"tpSt",
         {{"Default", "setA"},
          {"Smoothing: Normal", "setB"},
          {"Smoothing: Medium", "setC"},
          {"Smoothing: High", "setE"},
          {"Enhance: Glamour", "setG"},
          {"Enhance: Tones", "setH"},
          {"Enhance: High Key", "setJ"},
          {"Enhance: Low Key", "setL"},
          {"Custom", "setF"}}},
    };
    return enumerations;
}

// Little-endian writer of the classic resources.
class Bytes {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // Low byte first: 0x2000 becomes 00 20. The first cast drops the high byte, which the second
    // line then writes.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    // Low half first, each half again low byte first: 4 << 16 becomes 00 00 04 00.
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // A four-character code as a little-endian number: its characters stored last first.
    void Code(std::string_view code) {
        // Counts down from size() and reads at i - 1, because an unsigned index could not go below
        // zero to end the loop. "8BIM" comes out as "MIB8". The length is not checked, and a code
        // of other than four characters would shift everything after it.
        for (size_t i = code.size(); i > 0; --i) {
            U8(static_cast<uint8_t>(code[i - 1]));
        }
    }
    // A length byte followed by the characters, with no terminator. The text may have at most 255
    // bytes, as the length has only one byte to fit in; an empty text is a single zero byte.
    void Pascal(std::string_view text) {
        U8(static_cast<uint8_t>(text.size()));
        Text(text);
    }
    void Text(std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // Aligns to the start of this buffer and adds nothing when the size is already a multiple of
    // four, which includes an empty buffer.
    void PadTo4() {
        while (bytes.size() % 4 != 0) {
            U8(0);
        }
    }
    std::vector<uint8_t> bytes;
};

// One property: vendor, key, id 0, the padded data's length and the data.
void Property(Bytes& out, std::string_view key, const Bytes& data) {
    // Pads a copy, so the caller's buffer stays as it was. Padding the data rather than the output
    // is essential: the list starts with a 10-byte header, so its properties never begin at a
    // multiple of four, and aligning the output would add the wrong number of bytes.
    Bytes padded = data;
    padded.PadTo4();
    out.Code("8BIM");
    out.Code(key);
    out.U32(0);
    out.U32(static_cast<uint32_t>(padded.bytes.size()));
    out.bytes.insert(out.bytes.end(), padded.bytes.begin(), padded.bytes.end());
}

// Makes a JSON string literal, quotes included. Only the quote and the backslash are escaped, so
// the text must not contain control characters such as line breaks.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Bool(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The name has to match exactly, including case. For an unknown name the description is left as it
// was. The braces fill the fields by position, so the order of the struct's members matters here.
bool FindProductDescription(std::string_view program, ProductDescription& description) {
    if (program == "Kelvadi3") {
        description = {"Kelvadi 3", "Qorvane Kelvadi Plug-in",
                       "b1c2a7e4-5f3d-4a8e-9c61-3e7d2f4a8b10", PortraitParameters()};
    } else if (program == "Velisse5") {
        description = {"Velisse 5", "Qorvane Velisse Plug-in",
                       "d4e8f1a2-6b7c-4d3e-8f91-5a2b6c7d9e30", PortraitParameters()};
    } else if (program == "Dusmere6") {
        // The noise product wraps its own rows in the shared ones: 25 shared, 40 of its own, then
        // the remaining 2, which makes 67 with the last two still at the end. The ranges are
        // copied, so the shared static list is not changed.
        const std::vector<TerminologyParameter>& first = PortraitParameters();
        std::vector<TerminologyParameter> parameters(first.begin(), first.begin() + 25);
        parameters.insert(parameters.end(), NoiseParameters().begin(), NoiseParameters().end());
        parameters.insert(parameters.end(), first.begin() + 25, first.end());
        description = {"Dusmere 6", "Qorvane Dusmere Plug-in",
                       "c3d5e9b2-7a4f-4c1d-a8e2-4b9c1d3f6e20", std::move(parameters)};
    } else {
        // Reached before any assignment, so a caller can tell failure only by the result, not by
        // an emptied description.
        return false;
    }
    return true;
}

// The text differs between products only in the name, used three times, and the scope. The
// parameter rows are not listed here: the single parameter pdRw is written as a literal.
std::string BuildJsonDescription(const ProductDescription& product) {
    const std::string name = Quoted(product.name);
    const std::string code = Quoted(kCode);
    std::string modes;
    for (const auto& [mode, supported] : kSupportedModes) {
        // The separator goes before each entry except the first, since JSON allows no comma after
        // the last. The conditional yields a plain character pointer, and wrapping it in
        // std::string is what makes the following + a concatenation.
        modes += std::string(modes.empty() ? "" : ",\n") + "        " + Quoted(mode) + ": " +
                 Bool(supported);
    }
    std::string cases;
    // One object per case, in table order; the cases carry no number, so position alone identifies
    // them. They differ only in the last value.
    for (bool outside : kWritesOutsideSelection) {
        cases += std::string(cases.empty() ? "" : ",\n") +
                 "        { \"InputHandling\": \"InStraightData\", \"OutputHandling\": "
                 "\"OutStraightData\", \"FiltersLayerMasks\": true, \"WorksWithBlankData\": "
                 "true, \"DontCopySourceToDestination\": false, \"WriteOutsideSelection\": " +
                 Bool(outside) + " }";
    }
    // Name, category, code, scope and condition go in through Quoted, while modes and cases are
    // finished JSON and are inserted raw, with the surrounding literals supplying their braces or
    // brackets.
    return "{\n"
           "  \"PiPLs\": [\n"
           "    {\n"
           "      \"NoAboutBox\": false,\n"
           "      \"Kind\": \"Filter\",\n"
           "      \"Version\": 4,\n"
           "      \"SubVersion\": 0,\n"
           "      \"Name\": " +
           name +
           ",\n"
           "      \"ComponentName\": " +
           name +
           ",\n"
           "      \"Category\": " +
           Quoted(kCategory) +
           ",\n"
           "      \"Priority\": 0,\n"
           "      \"FilterLayerSupport\": true,\n"
           "      \"PlugInMaxSize\": [ 2000000, 2000000 ],\n"
           "      \"MonitorScalingAware\": true,\n"
           "      \"ComponentVersionShortNum\": 26,\n"
           "      \"ComponentVersionMinorRevNum\": 0,\n"
           "      \"ComponentVersionDotRevNum\": 0,\n"
           "      \"CodeMacARM64\": \"PluginMain\",\n"
           "      \"CodeMacIntel64\": \"PluginMain\",\n"
           "      \"CodeEntryPointWin64\": \"PluginMain\",\n"
           "      \"EnableInfo\": " +
           Quoted(kEnableInfo) +
           ",\n"
           "      \"SupportedModes\": {\n" +
           modes +
           "\n      },\n"
           "      \"RequiredHost\": \"8BIM\",\n"
           "      \"HasTerminology\": { \"ClassID\": " +
           code + ", \"EventID\": " + code + ", \"ScopeString\": " + Quoted(product.scope) +
           " },\n"
           "      \"Terminology\": {\n"
           "        \"MajorVersion\": 1,\n"
           "        \"MinorVersion\": 0,\n"
           "        \"Language\": 0,\n"
           "        \"ScriptCode\": 0,\n"
           "        \"Suits\": [\n"
           "          {\n"
           "            \"SuitName\": " +
           Quoted(kCategory) + ",\n            \"SuitID\": " + code +
           ",\n"
           "            \"SuitLevel\": 0,\n"
           "            \"SuitVersion\": 0,\n"
           "            \"Events\": [\n"
           "              {\n"
           "                \"EventName\": " +
           name + ",\n                \"ClassID\": " + code +
           ",\n                \"EventType\": " + code +
           ",\n"
           "                \"ReplyType\": \"null\",\n"
           "                \"DirectParamType\": \"#ImR\",\n"
           "                \"DirectParamFlagBits\": { \"DirectParamOptional\": true, "
           "\"ListOfItems\": false, \"Enumerated\": true, \"ChangesState\": true },\n"
           "                \"Parameters\": [\n"
           "                  { \"ParamName\": \"filter Parameters\", \"ParamKeyword\": "
           "\"pdRw\", \"ParamType\": \"tdta\" }\n"
           "                ]\n"
           "              }\n"
           "            ]\n"
           "          }\n"
           "        ]\n"
           "      },\n"
           "      \"FilterCaseInfo\": [\n" +
           cases +
           "\n      ]\n"
           "    }\n"
           "  ]\n"
           "}\n";
}

std::vector<uint8_t> BuildPropertyList(const ProductDescription& product) {
    Bytes out;
    out.U16(1);
    out.U32(0);
    // The number of properties that follow. It is not computed, so adding or removing a Property
    // call below means changing it too.
    out.U32(10);
    Bytes kind;
    kind.Code("8BFM");
    Property(out, "kind", kind);
    Bytes name;
    // The dots are part of the stored name only here; the JSON and the terminology use the plain
    // name. "Kelvadi 3..." takes 12 characters and a length byte, 13 in all, padded to 16.
    name.Pascal(std::string(product.name) + "...");
    Property(out, "name", name);
    Bytes category;
    category.Pascal(kCategory);
    Property(out, "catg", category);
    Bytes version;
    // The major version sits in the upper 16 bits, giving version 4.0, as "Version" 4 and
    // "SubVersion" 0 do in the JSON.
    version.U32(4u << 16);
    Property(out, "vers", version);
    Bytes entry;
    entry.Text(kEntryPoint);
    // Ends the name with a zero byte. Padding alone would not guarantee one, since it adds nothing
    // to a text whose length is already a multiple of four.
    entry.U8(0);
    Property(out, "8664", entry);
    Bytes modes;
    // The modes of kSupportedModes as bits from the top: 0x5D is 0101 1101, so GrayScale,
    // RGBColor, CMYKColor, HSLColor and Multichannel are on; 0x40 is 0100 0000, so Duotone is off
    // and LABColor on.
    modes.U8(0x5D);
    modes.U8(0x40);
    Property(out, "mode", modes);
    Bytes terminology;
    // For a 36-character scope the data is 4 + 4 + 4 + 2 + 36 + 1 = 51 bytes, which Property pads
    // to 52.
    terminology.U32(0);
    terminology.Code(kCode);
    terminology.Code(kCode);
    terminology.U16(kTerminologyId);
    terminology.Text(product.scope);
    terminology.U8(0);
    Property(out, "hstm", terminology);
    Bytes enable;
    enable.Text(kEnableInfo);
    enable.U8(0);
    Property(out, "enbl", enable);
    Bytes layers;
    layers.U32(0x80);
    Property(out, "flly", layers);
    Bytes cases;
    for (bool outside : kWritesOutsideSelection) {
        cases.U8(1);
        cases.U8(1);
        // The two values differ only in bit 0x08, which is set when the case writes outside the
        // selection.
        cases.U8(outside ? 0x0E : 0x06);
        cases.U8(0);
    }
    // Seven cases of four bytes make 28, so no padding is added and the resource ends with the
    // last case.
    Property(out, "fici", cases);
    return out.bytes;
}

// Nothing is padded here: strings and numbers follow each other directly, so a number may start at
// an odd offset. A reader finds each field only by walking through those before it, which makes
// order and counts part of the format.
std::vector<uint8_t> BuildTerminology(const ProductDescription& product) {
    Bytes out;
    out.U16(1);
    out.U8(1);
    out.U8(0);
    out.U16(0);  // language
    out.U16(0);  // script
    out.U16(1);  // suites
    out.Pascal(kCategory);
    out.Pascal(product.suiteDescription);
    out.Code(kCode);
    out.U16(1);  // level
    out.U16(1);  // version
    out.U16(1);  // events
    out.Pascal(product.name);
    out.Pascal(product.suiteDescription);
    // Class and event code are the same value, then comes the reply type.
    out.Code(kCode);
    out.Code(kCode);
    out.Code("null");
    out.Pascal("");
    out.U16(0);
    out.Code("#ImR");
    out.Pascal("");
    // The top four bits are 1011, the pattern of the four DirectParamFlagBits in the JSON:
    // optional yes, list no, enumerated yes, changes state yes.
    out.U16(0xB000);
    // Taken from the list the loop walks, so the two cannot disagree: 67 rows are written as 43
    // 00.
    out.U16(static_cast<uint16_t>(product.parameters.size()));
    for (const TerminologyParameter& parameter : product.parameters) {
        // The resource wants the name before the key and type, unlike the member order of
        // TerminologyParameter.
        out.Pascal(parameter.name);
        out.Code(parameter.key);
        out.Code(parameter.type);
        out.Pascal(parameter.description);
        out.U16(parameter.flags);
    }
    // Empty lists still need their zero counts; without them a reader would take the enumeration
    // count for the number of classes.
    out.U16(0);  // classes
    out.U16(0);  // comparison operators
    out.U16(static_cast<uint16_t>(Enumerations().size()));
    for (const Enumeration& enumeration : Enumerations()) {
        out.Code(enumeration.type);
        out.U16(static_cast<uint16_t>(enumeration.items.size()));
        for (const EnumerationItem& item : enumeration.items) {
            // The name also fills the description field, as an item has no separate text. "Small"
            // is stored as 05 "Small" "mSsp" 05 "Small".
            out.Pascal(item.name);
            out.Code(item.key);
            out.Pascal(item.name);
        }
    }
    return out.bytes;
}

}  // namespace qv::plugindesc
