// The Kelvadi 3 standalone program. `Kelvadi3 photo.jpg` opens the film-grain filter window
// on the photos (after the licence agreement at the first start); OK gives each photo the
// window's film look and grain and saves it over its file, Cancel leaves the files as they
// are. A second start while the window is open hands its photos to it. `Kelvadi3 -h
// photo.jpg` filters without the window, with the last-used settings (or the -p preset),
// behind the progress window where a display is there and with its status lines printed
// either way.

#include <iostream>

#include "app/shell/StandaloneStartup.h"
#include "engines/grain/BuildCPU_VLKernels.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"

int main(int argc, char** argv) {
    StandaloneProduct product;
    product.info = kelvadi::kStandaloneProduct;
    product.kernels = qv::filter::processor::kd::BuildCPU_VLKernels;
    product.makeFunction = [](CPhotoApplication* application) {
        return new kelvadi::CVLFunction(application);
    };
    product.instanceName = "qorvanekelvadi";
    product.hasMainWindow = true;
    product.programName = "Kelvadi3";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
