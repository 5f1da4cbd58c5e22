#pragma once
// The standalone program's start: its command line, the list file, the single-instance
// hand-over to a program of the same product that runs already, opening the images and
// running the session on them, and the exit code.
//
// Command line: options while an argument begins with "-", each the whole argument: -l <list
// file> (the paths come from the file, and further arguments are ignored), -p <integer> (the
// preset id to select; an id that names no preset fails before anything runs), -h (no main
// window: the images are filtered and saved at once), --help (the usage, on the output), --
// (the options end: every argument after it is a path). Any other argument that begins with
// "-" is an unknown option, named in the message. The first other argument and all after it
// are image paths. A file named twice, by the same or another path, is taken once.
//
// Photos that could not be saved over are refused, and named, before anything is opened: a
// file that holds no JPEG or TIFF image, a missing or read-only file, a read-only folder.
//
// The program that holds its product's lock listens for later starts from before it opens
// its first image until its run has no image left: a later start hands its paths over and
// ends, and the paths join the running program's images (its batch run with -h). A list
// file's paths are never handed over; a start with one serves later starts when no other
// program does.
//
// A start without -h opens the product's filter window on the images, after the licence
// agreement until it has been accepted once; the window's OK filters every image with its
// settings and saves each over its file behind the progress window, as -h does; its Cancel
// and a declined agreement leave every file as it was. It needs a display: without one the
// start is refused, with exit code 2, before anything is opened.
//
// A run with -h shows the batch run's progress window (its Cancel stops the run) where
// windows can be shown, and prints the same status lines to the output; without a display it
// only prints them. An interrupt signal (Ctrl+C, SIGTERM) cancels it as Cancel does: the
// image being filtered is not saved, the ones saved stay; a second signal ends the program.
// The run ends with a summary: "N of M images saved", after "the run was cancelled: " when
// it was.
//
// Exit codes: 0 when every image was filtered and saved (or handed to the running program),
// 1 when any image failed (each failure is named with its file and reason) or the run was
// cancelled (also by the filter window's Cancel or a declined licence agreement), 2 when the
// command line or the list file gives nothing to do or names no preset, or the filter window has no
// display (nothing is touched then).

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
    bool valid = false;    // false: no paths, a missing operand or an unknown option
    bool help = false;     // --help
    std::u16string error;  // what is wrong with the options, when anything is
    bool fromList = false;
    std::u16string listFile;
    int32_t presetId = -1;
    std::u16string presetText;  // the operand of -p as given
    bool noUI = false;
    std::vector<std::u16string> paths;
};

// arguments[0] is the program.
CommandLine ParseCommandLine(const std::vector<std::u16string>& arguments);

// The paths of a list file (UTF-8 lines of any length, LF or CR LF ends): of each line the
// text after its first TAB, or the whole line. Lines that are empty or white space only, or
// that begin with "#", are notes and give no path; so does a line whose text after the TAB is
// empty. Nothing when the file cannot be read or is larger than a list of paths could be.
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

// main's arguments as UTF-16 texts, the program first.
std::vector<std::u16string> ProgramArguments(int argc, char** argv);

// The whole program: the exit code. Status lines go to out, failures to err.
int RunStandaloneProgram(const std::vector<std::u16string>& arguments,
                         const StandaloneProduct& product, std::ostream& out, std::ostream& err);
