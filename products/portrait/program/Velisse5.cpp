// The Velisse 5 standalone program. `Velisse5 portrait.jpg` opens the portrait filter window
// on the photos (the faces found when a photo is prepared), and OK retouches each photo with
// the window's settings and saves it over its file; `Velisse5 -h portrait.jpg` does the same
// without the window, with the last-used settings (or the -p preset), behind the progress
// window where a display is there and with its status lines printed either way.

#include <iostream>

#include "app/shell/StandaloneStartup.h"
#include "engines/portrait/BuildCPU_VLKernels.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/VelisseProduct.h"

int main(int argc, char** argv) {
    StandaloneProduct product;
    product.info = velisse::kStandaloneProduct;
    product.kernels = vl::BuildCPU_VLKernels;
    product.makeFunction = [](CPhotoApplication* application) {
        return new velisse::CVLFunction(application);
    };
    product.instanceName = "qorvanevelisse";
    product.hasMainWindow = true;
    product.programName = "Velisse5";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
