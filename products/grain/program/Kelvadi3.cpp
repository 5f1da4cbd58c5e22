// The Kelvadi 3 standalone program. Its filter window is not part of it yet, so it runs the
// batch without it only: `Kelvadi3 -h photo.jpg` filters each photo with the last-used
// settings (or the -p preset) and saves it over its file, behind the progress window where a
// display is there and with its status lines printed either way.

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
    product.hasMainWindow = false;
    product.programName = "Kelvadi3";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
