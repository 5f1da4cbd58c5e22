// plugin-host: loads a filter plug-in and drives its selectors on a document, as a photo
// editor would, printing the host calls it saw.
//
//   plugin-host PLUGIN (DOCUMENT | --synthetic WxH) [--depth 16] [--grey] [--selection]
//               [--transparency] [--silent] [--fail-stripe N] [--output FILE] [--quiet]
//
// A document file is written back in place (or to --output) after a run that succeeded.
// --silent plays the filter without its dialog on a host without a display, so that no
// window (the About box included) waits for a user.
// The exit code is 0 when every selector answered 0, 1 when one failed, 2 for bad use.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/plugin-host/DocumentFile.h"
#include "tools/plugin-host/TestHost.h"

namespace {

int Usage() {
    std::cerr << "usage: plugin-host PLUGIN (DOCUMENT | --synthetic WxH) [--depth 16] [--grey]\n"
                 "                   [--selection] [--transparency] [--silent]\n"
                 "                   [--fail-stripe N] [--output FILE] [--quiet]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qv::pluginhost;
    if (argc < 3) {
        return Usage();
    }
    const std::string plugin = argv[1];
    std::string documentPath;
    std::string output;
    std::string synthetic;
    int32_t depth = 8;
    bool grey = false;
    bool selection = false;
    bool transparency = false;
    bool silent = false;
    bool quiet = false;
    int32_t failStripe = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--synthetic" && hasValue) {
            synthetic = argv[++i];
        } else if (argument == "--depth" && hasValue) {
            depth = std::atoi(argv[++i]);
        } else if (argument == "--fail-stripe" && hasValue) {
            failStripe = std::atoi(argv[++i]);
        } else if (argument == "--output" && hasValue) {
            output = argv[++i];
        } else if (argument == "--grey") {
            grey = true;
        } else if (argument == "--selection") {
            selection = true;
        } else if (argument == "--transparency") {
            transparency = true;
        } else if (argument == "--silent") {
            silent = true;
        } else if (argument == "--quiet") {
            quiet = true;
        } else if (!argument.empty() && argument[0] != '-' && documentPath.empty()) {
            documentPath = argument;
        } else {
            return Usage();
        }
    }

    Document document;
    std::string error;
    if (!synthetic.empty()) {
        int32_t width = 0;
        int32_t height = 0;
        if (std::sscanf(synthetic.c_str(), "%dx%d", &width, &height) != 2 || width < 1 ||
            height < 1 || (depth != 8 && depth != 16)) {
            return Usage();
        }
        document = MakeSyntheticDocument(width, height, depth, grey ? 1 : 3);
    } else if (documentPath.empty()) {
        return Usage();
    } else if (!ReadDocument(documentPath, document, error)) {
        std::cerr << "plugin-host: " << documentPath << ": " << error << "\n";
        return 1;
    }
    if (selection) {
        AddEllipseSelection(document);
    }
    if (transparency && document.transparency.empty()) {
        AddTransparency(document);
    }

    if (silent) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
    }
    TestHost host(std::move(document));
    if (!host.Load(plugin)) {
        std::cerr << "plugin-host: " << host.Error() << "\n";
        return 1;
    }
    host.SetSilent(silent);
    host.FailStripe(failStripe);
    const int16_t result = host.RunAllSelectors();
    if (!quiet) {
        for (const std::string& line : host.Log()) {
            std::cout << line << "\n";
        }
    }
    if (result != 0) {
        std::cerr << "plugin-host: the plug-in answered " << result << "\n";
        return 1;
    }
    const std::string target = output.empty() ? documentPath : output;
    if (!target.empty() && !WriteDocument(target, host.GetDocument(), error)) {
        std::cerr << "plugin-host: " << target << ": " << error << "\n";
        return 1;
    }
    return 0;
}
