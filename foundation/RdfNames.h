#pragma once
// The fixed texts of the RDF/XML value form: prefixes, element names, the RDF syntax
// namespace and the line end. They are constants, so they exist before any code runs.

#include <string_view>

namespace qv::rdf {

inline constexpr std::u16string_view kValuePrefix = u"dms";
inline constexpr std::u16string_view kListPrefix = u"rdf";
inline constexpr std::u16string_view kRoot = u"RDF";
inline constexpr std::u16string_view kDocument = u"Document";
inline constexpr std::u16string_view kSeq = u"Seq";
inline constexpr std::u16string_view kItem = u"li";
inline constexpr std::u16string_view kNamespace = u"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::u16string_view kLineEnd = u"\r\n";

}  // namespace qv::rdf
