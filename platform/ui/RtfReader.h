#pragma once
// A reader of the rich text format subset the licence text uses: paragraphs (\par), line
// breaks (\line), bold and italic on and off (\b, \b0, \i, \i0), font sizes in half points
// (\fs), \plain and \pard, tabs, the escapes \\ \{ \}, code-page escapes (\'hh, Windows-1252)
// and Unicode escapes (\uN with \ucN replacement characters). Font, colour and style tables,
// document information and every "\*" destination are skipped, as are control words outside
// the subset. Damaged input never fails: whatever could be read is answered.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/ui/NativeControls.h"

namespace qv::platform {

// The paragraphs of the text; a line break inside a paragraph is U+2028.
std::vector<RichTextParagraph> ReadRtf(std::span<const uint8_t> bytes);

}  // namespace qv::platform
