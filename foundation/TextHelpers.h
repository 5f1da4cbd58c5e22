#pragma once
// Text helpers shared across the system: conversion between wide (UTF-16) and narrow
// text, GUID text, the clipboard's text and centred numbers. Narrow text is the system's
// ANSI code page, which is UTF-8 here. None of them keeps state or raises (apart from
// AppendCentredNumber, see there); failures give an empty text or false.

#include <cstdint>
#include <string>
#include <string_view>

// The narrow form of the text up to its first NUL.
std::string WideToAnsi(std::u16string_view text);
// The wide form of the text up to its first NUL.
std::u16string AnsiToWide(std::string_view text);

// A new random GUID as 36 lower-case characters with four dashes, or 32 without the
// dashes; empty when no GUID can be made.
std::string NewGuidText(bool stripDashes);

// The clipboard's text, through the program's registered clipboard
// (platform/services/ClipboardService.h); empty when it holds no text or cannot be read (the
// clipboard works only on the UI thread of the GUI application), or no clipboard is
// registered.
std::u16string GetClipboardText();
// Puts the characters before the text's first NUL on the clipboard; false when the
// clipboard cannot be written.
bool SetClipboardText(std::u16string_view text);

// Appends the value's decimal digits centred in a field of width characters, padded with
// spaces (an odd extra space goes to the right; a wider number is written whole); width
// 0 appends the digits alone. A negative width is a caller error: the format raises
// fmt::format_error.
void AppendCentredNumber(std::u16string& text, int32_t value, int32_t width);
