/*
 * Describes the program to the standalone start; no function object exists until makeFunction is
 * called with the application.
 */
#include "products/grain/Kelvadi3Program.h"

#include "engines/grain/BuildCPU_VLKernels.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"

namespace kelvadi {

StandaloneProduct Kelvadi3Product() {
    StandaloneProduct product;
    product.info = kStandaloneProduct;
    product.kernels = qv::filter::processor::kd::BuildCPU_VLKernels;
    // Captures nothing, so it stays usable after this function's locals are gone.
    product.makeFunction = [](CPhotoApplication* application) {
        return new CVLFunction(application);
    };
    product.instanceName = "qorvanekelvadi";
    product.hasMainWindow = true;
    product.programName = "Kelvadi3";
    return product;
}

}  // namespace kelvadi
