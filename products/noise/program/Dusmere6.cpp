// The Dusmere 6 standalone program. Its filter window is not part of it yet, so it runs the
// batch without it only: `Dusmere6 -h photo.jpg` denoises each photo with the last-used
// settings (or the -p preset) and saves it over its file, behind the progress window where a
// display is there and with its status lines printed either way.

#include <iostream>

#include "app/shell/StandaloneStartup.h"
#include "engines/noise/BuildCPU_VLKernels.h"
#include "products/noise/CVLFunction.h"
#include "products/noise/DusmereProduct.h"

int main(int argc, char** argv) {
    StandaloneProduct product;
    product.info = dusmere::kStandaloneProduct;
    product.kernels = qv::filter::processor::dm::BuildCPU_VLKernels;
    product.makeFunction = [](CPhotoApplication* application) {
        return new dusmere::CVLFunction(application);
    };
    product.instanceName = "qorvanedusmere";
    product.hasMainWindow = false;
    product.programName = "Dusmere6";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
