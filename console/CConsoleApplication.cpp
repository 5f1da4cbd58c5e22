#include "console/CConsoleApplication.h"

#include "foundation/FourCC.h"

namespace qv::console {

namespace {

// The console runs no filter: its device needs no kernels.
bool NoKernels(qv::parallel::x_device*) {
    return true;
}

}  // namespace

CConsoleApplication::CConsoleApplication(const ProductInfo& product)
    : CPhotoApplication(product, NoKernels) {}

uint32_t CConsoleApplication::GetSelectionKey() {
    return qv::FourCC("stvS");
}

}  // namespace qv::console
