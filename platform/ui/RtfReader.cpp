/*
 * Turns RTF bytes into paragraphs of uniformly formatted runs in one forward pass. Read() looks at
 * a byte at a time: braces save and restore a Format, a backslash goes to ControlWord(), and the
 * remaining bytes except line ends are text. ControlWord() handles escapes itself and hands a word
 * with its number to Apply(), which changes the current format or adds a character. Characters
 * reach the result through Emit(), which drops them while the group is skipped. The format stack
 * and the count of replacement characters still to be dropped carry over from one step to the
 * next.
 */
#include "platform/ui/RtfReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qv::platform {

namespace {

// Windows-1252 characters 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

constexpr char16_t kLineSeparator = 0x2028;
// Control-word parameters are signed 16-bit numbers; longer runs of digits are read whole (they
// belong to the word) and held at the nearer end of that range. Only \u is also written with
// the unsigned form of its 16-bit unit.
constexpr long kParameterMin = -32768;
constexpr long kParameterMax = 32767;
constexpr long kUnitMax = 65535;
// From here the next step gives at most 10,000,009, which fits a 32-bit long too.
constexpr long kDigitsHeldAt = 1'000'000;  // beyond every range above, so no overflow
constexpr char16_t kReplacement = 0xFFFD;
// Deeper nesting than any real document has is read as text of the outer group.
constexpr size_t kMaxDepth = 64;

// The state of one group. An opening brace pushes a copy, so what a group changes ends with its
// closing brace.
struct Format {
    bool bold = false;
    bool italic = false;
    // 0 stands for no size given: the state before any \fs and again after \plain.
    int pointSize = 0;
    bool skip = false;  // inside a destination that holds no text
    int unicodeSkip = 1;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes) { paragraphs_.emplace_back(); }

    // Moves the result out, so a Reader is good for one call.
    std::vector<RichTextParagraph> Read() {
        while (at_ < in_.size()) {
            const char c = static_cast<char>(in_[at_++]);
            switch (c) {
                case '{':
                    if (stack_.size() < kMaxDepth)
                        stack_.push_back(Current());
                    break;
                case '}':
                    // The bottom entry stays even when there are surplus closing braces, because
                    // Current() needs one.
                    if (stack_.size() > 1)
                        stack_.pop_back();
                    break;
                case '\\':
                    ControlWord();
                    break;
                // Line ends in the source are mere layout: they add no text and do not count as
                // replacement characters.
                case '\r':
                case '\n':
                    break;
                default:
                    Text(static_cast<unsigned char>(c));
                    break;
            }
        }
        return std::move(paragraphs_);
    }

private:
    Format& Current() { return stack_.back(); }

    void Emit(char16_t c) {
        const Format& f = Current();
        if (f.skip)
            return;
        RichTextParagraph& paragraph = paragraphs_.back();
        // A run is extended while the format stays the same; a paragraph's first character or any
        // change of format starts a new one.
        if (paragraph.empty() || paragraph.back().bold != f.bold ||
            paragraph.back().italic != f.italic || paragraph.back().pointSize != f.pointSize)
            paragraph.push_back(RichTextRun{u"", f.bold, f.italic, f.pointSize});
        paragraph.back().text += c;
    }

    void Text(unsigned char c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        Emit(c < 0x80 ? c : CodePage(c));
    }

    static char16_t CodePage(unsigned char c) {
        return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
    }

    void ControlWord() {
        if (at_ >= in_.size())
            return;
        const char c = static_cast<char>(in_[at_]);
        // Goes through Text() rather than Emit(), so that an escaped brace or backslash also
        // counts as a replacement character.
        if (c == '\\' || c == '{' || c == '}') {
            ++at_;
            Text(static_cast<unsigned char>(c));
            return;
        }
        if (c == '\'') {
            ++at_;
            // Limited to the bytes left, as the input may end in the middle of the escape.
            const std::string hex(reinterpret_cast<const char*>(in_.data() + at_),
                                  std::min<size_t>(2, in_.size() - at_));
            at_ += hex.size();
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end != hex.c_str() && pendingSkip_ == 0)
                Emit(CodePage(static_cast<unsigned char>(value)));
            else if (pendingSkip_ > 0)
                --pendingSkip_;
            return;
        }
        // The mark sits in the current group's format, so the text after the closing brace is read
        // again.
        if (c == '*') {
            ++at_;
            Current().skip = true;
            return;
        }
        std::string word;
        while (at_ < in_.size() && std::isalpha(in_[at_]) != 0 && word.size() < 32)
            word += static_cast<char>(in_[at_++]);
        if (word.empty()) {
            ++at_;  // a control symbol outside the subset
            return;
        }
        bool hasNumber = false;
        long number = 0;
        bool negative = false;
        if (at_ < in_.size() && in_[at_] == '-') {
            negative = true;
            ++at_;
        }
        while (at_ < in_.size() && std::isdigit(in_[at_]) != 0) {
            number = std::min(number * 10 + (in_[at_++] - '0'), kDigitsHeldAt);
            hasNumber = true;
        }
        if (negative)
            number = -number;
        // Just one space is taken; a second one is text.
        if (at_ < in_.size() && in_[at_] == ' ')
            ++at_;  // the delimiter belongs to the word
        Apply(word, hasNumber, number);
    }

    void Apply(std::string_view word, bool hasNumber, long unclamped) {
        Format& f = Current();
        const long number = std::clamp(unclamped, kParameterMin, kParameterMax);
        if (word == "b") {
            // Both \b and \b1 switch on, \b0 switches off.
            f.bold = !hasNumber || number != 0;
        } else if (word == "i") {
            f.italic = !hasNumber || number != 0;
        } else if (word == "fs") {
            // The number is in half points and rounds down: \fs25 gives 12. A missing, zero or
            // negative number goes back to 0.
            f.pointSize = hasNumber && number > 0
                              ? static_cast<int>(std::min<long>(number / 2, kMaxRichTextPointSize))
                              : 0;
        } else if (word == "plain") {
            f.bold = f.italic = false;
            f.pointSize = 0;
        } else if (word == "par") {
            if (!f.skip)
                paragraphs_.emplace_back();
        } else if (word == "line") {
            Emit(kLineSeparator);
        } else if (word == "tab") {
            Emit(u'\t');
        } else if (word == "uc") {
            f.unicodeSkip = hasNumber && number >= 0 ? static_cast<int>(number) : 1;
        } else if (word == "u" && hasNumber) {
            const long unit = unclamped < 0 ? unclamped + kUnitMax + 1 : unclamped;
            Emit(unit >= 0 && unit <= kUnitMax ? static_cast<char16_t>(unit) : kReplacement);
            // Set even if Emit() dropped the character in a skipped group, so the replacements are
            // used up there as well.
            pendingSkip_ = f.unicodeSkip;
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" ||
                   word == "info" || word == "pict" || word == "header" || word == "footer") {
            f.skip = true;
        }
    }

    std::span<const uint8_t> in_;
    size_t at_ = 0;
    std::vector<Format> stack_{Format{}};
    std::vector<RichTextParagraph> paragraphs_;
    int pendingSkip_ = 0;
};

}  // namespace

// Empty input gives one empty paragraph, since the reader starts with one open.
std::vector<RichTextParagraph> ReadRtf(std::span<const uint8_t> bytes) {
    std::vector<RichTextParagraph> paragraphs = Reader(bytes).Read();
    // The paragraph opened by a final \par holds nothing.
    if (paragraphs.size() > 1 && paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

}  // namespace qv::platform
