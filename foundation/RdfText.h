#pragma once
// Small helpers that compose and search the RDF/XML value text. Each writer appends to
// text; none escapes characters. A qualified name is prefix ":" name, or the name alone
// when the prefix is empty.

#include <cstdint>
#include <string>
#include <string_view>

// <rdf:RDF xmlns:rdf="..."> and a line end.
void WriteRdfRootStart(std::u16string& text);
// <rdf:Document rdf:about="" xmlns:prefix="namespaceUri"> and a line end.
void WriteRdfDescriptionStart(std::u16string& text, std::u16string_view prefix,
                              std::u16string_view namespaceUri);
// <name>value</name> (optionally with the value in a CDATA section) and a line end.
void WriteXmlElement(std::u16string& text, std::u16string_view prefix, std::u16string_view name,
                     std::u16string_view value, bool asCData);
// </name>, without a line end.
void WriteXmlCloseTag(std::u16string& text, std::u16string_view prefix, std::u16string_view name);
// </rdf:Document>, without a line end.
void WriteRdfDescriptionEnd(std::u16string& text);
// The decimal text of n: a minus sign for negative numbers, no plus sign, no leading zeros.
void AppendNumber(std::u16string& text, int32_t n);

// The content of the element: the first opening tag paired with the first closing tag in
// the whole text, unwrapped from a CDATA section when it holds one. False, leaving result
// as it was, when either tag is missing or the closing tag does not follow the opening one.
bool ReadXmlElement(std::u16string& result, std::u16string_view text, std::u16string_view prefix,
                    std::u16string_view name);

// Leading white space, an optional sign, then decimal digits up to the first other
// character; no digits give 0, and numbers beyond 32 bits give the nearest limit.
int32_t ParseRdfNumber(std::u16string_view text);
