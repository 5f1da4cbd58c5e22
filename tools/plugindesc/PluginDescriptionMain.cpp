// Writes one description resource of a filter plug-in at build time:
//
//   qv_plugin_description PROGRAM (json | pipl | aete) OUTPUT
//
// PROGRAM is the product's program name (Kelvadi3, Dusmere6, Velisse5).

#include <fstream>
#include <iostream>
#include <string>

#include "tools/plugindesc/PluginDescription.h"

int main(int argc, char** argv) {
    using namespace qv::plugindesc;
    ProductDescription product;
    if (argc != 4 || !FindProductDescription(argv[1], product)) {
        std::cerr << "usage: qv_plugin_description (Kelvadi3 | Dusmere6 | Velisse5) "
                     "(json | pipl | aete) OUTPUT\n";
        return 2;
    }
    const std::string kind = argv[2];
    std::string bytes;
    if (kind == "json") {
        bytes = BuildJsonDescription(product);
    } else if (kind == "pipl" || kind == "aete") {
        const std::vector<uint8_t> data =
            kind == "pipl" ? BuildPropertyList(product) : BuildTerminology(product);
        bytes.assign(data.begin(), data.end());
    } else {
        std::cerr << "qv_plugin_description: unknown kind " << kind << "\n";
        return 2;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "qv_plugin_description: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
