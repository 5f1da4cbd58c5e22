/*
 * Hands out ids by counting up from a start value taken once from the clock.
 */
#include "foundation/GenerateId.h"

#include <chrono>

namespace {

int64_t SecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t GenerateId() {
    // The increment comes first, so a seed of 1000 gives 1001.
    static int64_t counter = static_cast<int32_t>(SecondsSinceEpoch());
    return ++counter;
}
