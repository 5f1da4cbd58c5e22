/*
 * Builds the table that ties a product's drop-down text to its settings identity, the event id of
 * its filter and a maker for its function object. Position carries meaning: kInitialProduct is 1
 * and therefore names the second row, so moving a row also changes what such indices select. The
 * two portrait rows share one maker and differ in text, settings product and event.
 */
#include "console/ConsoleProducts.h"

#include "console/ConsoleNotifier.h"
#include "products/grain/CVLFunction.h"
#include "products/grain/KelvadiProduct.h"
#include "products/noise/CVLFunction.h"
#include "products/noise/DusmereProduct.h"
#include "products/portrait/CVLFunction.h"
#include "products/portrait/VelisseProduct.h"

namespace qv::console {

namespace {

// The earlier portrait product keeps its settings under its own code and version; its
// presets hold the portrait parameters.
constexpr ProductInfo kVelisse3 = {u"Velisse", u"VL3", u"3.0", u"", 3000, "D",
                                   0,          "VLPS", "PS",   320, ""};

CVLApplicationMeta* MakePortrait(CPhotoApplication* application) {
    return new velisse::CVLFunction(application);
}

}  // namespace

const std::array<ConsoleProduct, 4>& ConsoleProductTable() {
    // Built on the first call, so FilterEvents() is read at that point and not during static
    // initialisation.
    static const std::array<ConsoleProduct, 4> table = {{
        {u"Velisse 3", kVelisse3, FilterEvents()[kVelisse3Event].stringId, MakePortrait},
        {u"Velisse 5", velisse::kStandaloneProduct, FilterEvents()[kVelisse5Event].stringId,
         MakePortrait},
        {u"Dusmere 6", dusmere::kStandaloneProduct, FilterEvents()[kDusmere6Event].stringId,
         [](CPhotoApplication* application) -> CVLApplicationMeta* {
             return new dusmere::CVLFunction(application);
         }},
        {u"Kelvadi 3", kelvadi::kStandaloneProduct, FilterEvents()[kKelvadi3Event].stringId,
         [](CPhotoApplication* application) -> CVLApplicationMeta* {
             return new kelvadi::CVLFunction(application);
         }},
    }};
    return table;
}

}  // namespace qv::console
