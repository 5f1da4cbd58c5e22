// The Dusmere 6 standalone program. `Dusmere6 photo.jpg` opens the noise filter window on the
// photos (after the licence agreement at the first start); OK denoises each photo with the
// window's settings and saves it over its file, Cancel leaves the files as they are.
// `Dusmere6 -h photo.jpg` does the same without the window, with the last-used settings (or
// the -p preset), behind the progress window where a display is there and with its status
// lines printed either way.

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
    product.hasMainWindow = true;
    product.programName = "Dusmere6";
    return RunStandaloneProgram(ProgramArguments(argc, argv), product, std::cout, std::cerr);
}
