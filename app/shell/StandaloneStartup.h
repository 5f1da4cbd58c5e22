#pragma once
// The standalone program's start: its command line, the list file, the single-instance
// hand-over to a program of the same product that runs already, opening the images and
// running the session on them, and the exit code.
//
// Command line: options while an argument begins with "-", told apart by their second
// character: -l <list file> (the paths come from the file, and further arguments are
// ignored), -p <integer> (the preset id to select), -h (no main window: the images are
// filtered and saved at once); other options are skipped. The first other argument and all
// after it are image paths.
//
// A run with -h shows the batch run's progress window (its Cancel stops the run) where
// windows can be shown, and prints the same status lines to the output; without a display it
// only prints them.
//
// Exit codes: 0 when every image was filtered and saved (or handed to the running program),
// 1 when any image failed (each failure is named with its file and reason), 2 when the
// command line or the list file gives nothing to do.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CPhotoApplication.h"
#include "app/shell/IntegerPrefix.h"
#include "app/shell/ProductInfo.h"
#include "compute/KernelRegistry.h"

struct CommandLine {
    bool valid = false;  // false: no arguments, or -l or -p without its operand
    bool fromList = false;
    std::u16string listFile;
    int32_t presetId = -1;
    bool noUI = false;
    std::vector<std::u16string> paths;
};

// arguments[0] is the program.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

// The paths of a list file (UTF-8 lines of any length, LF or CR LF ends): of each line the
// text after its first TAB, or the whole line; empty lines give empty paths. Nothing when
// the file cannot be read or is larger than a list of paths could be.
std::optional<std::vector<std::u16string>> ReadListFile(const std::u16string& path);

// What the start-up needs of a product.
struct StandaloneProduct {
    ProductInfo info;
    qv::filter::KernelRegistrar kernels = nullptr;
    // The product's function object for the application (owned by it).
    std::function<CVLApplicationMeta*(CPhotoApplication*)> makeFunction;
    // Names the product's lock and socket: paths given to one product never open in another.
    std::string instanceName;
    // Without a filter window only -h runs; other starts are refused with a message.
    bool hasMainWindow = false;
    std::string programName;  // "Kelvadi3", the prefix of the program's messages
};

// The whole program: the exit code. Status lines go to out, failures to err.
int RunStandaloneProgram(const std::vector<std::u16string>& arguments,
                         const StandaloneProduct& product, std::ostream& out, std::ostream& err);
