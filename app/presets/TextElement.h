#pragma once
// The free-text elements of the settings and preset texts (names, groups, descriptions, the
// preset folder). A text is written inside a CDATA section, as every stored file has it.
// A text holding "&", "<" or ">" is written instead as plain element content with those
// three characters as "&amp;", "&lt;" and "&gt;": inside a CDATA section "]]>" would end
// the text early, and a text that looks like a tag ("<dms:VM_...>", "</dms:Name>") would be
// found by the readers that search the whole text for their tags, so it could replace a
// parameter's value or another element. Escaped content holds no "<" at all.

#include <string>
#include <string_view>

// Appends <dms:name>...</dms:name> and a line end.
void WriteTextElement(std::u16string& text, std::u16string_view name, std::u16string_view value);

// Reads the element as ReadXmlElement finds it (the first start tag and the first end
// tag): content in a CDATA section is taken as it stands, any other content is unescaped.
// False, leaving value unchanged, when the element is missing.
bool ReadTextElement(std::u16string& value, std::u16string_view text, std::u16string_view name);
