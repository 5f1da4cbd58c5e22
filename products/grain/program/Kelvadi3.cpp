// The Kelvadi 3 standalone program. `Kelvadi3 photo.jpg` opens the film-grain filter window
// on the photos (after the licence agreement at the first start); OK gives each photo the
// window's film look and grain and saves it over its file, Cancel leaves the files as they
// are. A second start while the window is open hands its photos to it. `Kelvadi3 -h
// photo.jpg` filters without the window, with the last-used settings (or the -p preset),
// behind the progress window where a display is there and with its status lines printed
// either way.

#include <iostream>

#include "products/grain/Kelvadi3Program.h"

int main(int argc, char** argv) {
    return RunStandaloneProgram(ProgramArguments(argc, argv), kelvadi::Kelvadi3Product(), std::cout,
                                std::cerr);
}
