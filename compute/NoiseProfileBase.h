#pragma once
// The noise profile a filter object keeps for its source: the engine that measures the noise
// defines the record; filter objects hold it through this base and delete it through the
// virtual destructor. Engines without noise profiles keep none.

namespace qv::filter::processor {

class NoiseProfileBase {
public:
    NoiseProfileBase() = default;
    NoiseProfileBase(const NoiseProfileBase&) = default;
    NoiseProfileBase& operator=(const NoiseProfileBase&) = default;
    virtual ~NoiseProfileBase() = default;
};

}  // namespace qv::filter::processor
