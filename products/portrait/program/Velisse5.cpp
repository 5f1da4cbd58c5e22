// The Velisse 5 standalone program. Its filter window is not part of it yet, so it runs the
// batch without it only: `Velisse5 -h portrait.jpg` finds the faces of each photo, retouches
// it with the last-used settings (or the -p preset) and saves it over its file, behind the
// progress window where a display is there and with its status lines printed either way.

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
    product.hasMainWindow = false;
    product.programName = "Velisse5";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
