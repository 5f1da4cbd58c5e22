/*
 * Converts text between UTF-16 and UTF-8 one code point at a time, substituting for whatever is
 * malformed. Towards UTF-8, surrogate pairs are joined before they are encoded. Towards UTF-16,
 * Utf8SequenceLength must accept the bytes at each position first, because DecodeUtf8 checks
 * nothing itself and relies on the length it is given. The functions share only constants.
 */
#include "platform/text/TextConversion.h"

#include <cstdint>

namespace qv::platform {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kReplacement = 0xFFFD;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of a valid sequence of the given length.
uint32_t DecodeUtf8(std::string_view bytes, size_t length) {
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]));
    };
    if (length == 1)
        return byte(0);
    static constexpr uint32_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    // The mask strips the length marker from the lead byte. For E2 82 AC it leaves 2; the next
    // bytes add six bits each, giving 0x82 and then 0x20AC.
    uint32_t code = byte(0) & kLeadMask[length];
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length and the range of the second byte, which rules out
    // longer forms than needed, surrogates and code points beyond U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so a truncated sequence is rejected before byte(1) could read
    // past the end.
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    if (!text.empty() && text.front() == kByteOrderMark)
        text.remove_prefix(1);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by another high one is replaced alone, and the second can
        // still pair with what follows.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DCF7 gives 0x10000 + (0x3D << 10) + 0xF7 = 0x1F4F7.
            AppendUtf8(out, 0x10000 + ((uint32_t{c} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out += '?';
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark))
        text.remove_prefix(kUtf8ByteOrderMark.size());
    std::u16string out;
    // One unit per byte is enough: a four-byte sequence yields two units, a shorter one or a bad
    // byte yields one.
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text.substr(at));
        if (length == 0) {
            out += kReplacement;
            // Stepping a single byte, not the length the lead promised, keeps a valid character
            // after a broken lead: C3 28 gives U+FFFD and then "(".
            ++at;
            continue;
        }
        const uint32_t code = DecodeUtf8(text.substr(at), length);
        if (code >= 0x10000) {
            // For 0x1F4F7 the offset 0xF4F7 splits into 0x3D and 0xF7, giving D83D DCF7.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        at += length;
    }
    return out;
}

}  // namespace qv::platform
