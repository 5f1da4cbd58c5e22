#pragma once
// The descriptions a filter plug-in carries so that the host lists it, enables it per image
// mode and records it in actions: the JSON description, the classic property list and the
// scripting terminology, each built as the exact bytes of its resource.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plugindesc {

// One scripting parameter of the filter's event.
struct TerminologyParameter {
    std::string_view key;  // four characters
    std::string_view type;
    std::string_view name;
    std::string_view description;
    uint16_t flags;
};

struct ProductDescription {
    std::string_view name;              // "Kelvadi 3"
    std::string_view suiteDescription;  // "Qorvane Kelvadi Plug-in"
    std::string_view scope;             // the product's own GUID text
    std::vector<TerminologyParameter> parameters;
};

// The description of a product by its program name ("Kelvadi3", "Dusmere6", "Velisse5");
// false for another name.
bool FindProductDescription(std::string_view program, ProductDescription& description);

// The JSON description ("JSON_PIPL").
std::string BuildJsonDescription(const ProductDescription& product);
// The classic property list (PIPL 16001), little-endian, codes byte-reversed.
std::vector<uint8_t> BuildPropertyList(const ProductDescription& product);
// The scripting terminology (AETE 16001), little-endian, codes byte-reversed.
std::vector<uint8_t> BuildTerminology(const ProductDescription& product);

}  // namespace qv::plugindesc
