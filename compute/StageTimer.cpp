/*
 * Builds the label with one reservation and reads the steady clock at construction and
 * destruction.
 */
#include "compute/StageTimer.h"

namespace qv::filter::processor {

StageTimer::StageTimer(std::string_view label) : start_(Clock::now()) {
    label_.reserve(label.size() + 2);
    label_.append(label).append(": ");
}

StageTimer::~StageTimer() {
    end_ = Clock::now();
}

}  // namespace qv::filter::processor
