#pragma once
// The film-grain engine's 78 parameters, declared once: key, range, default, step and scale.
// The engine keys each parameter by its id (its index in the table, 0 .. 77); the product
// declares its values of these parameters from this table, adding only what it owns (labels,
// groups, scripting names), and its function object maps the four-character keys to the ids.
// Each row also names the KDFilterParams field that the parameter stage writes the scaled
// value into.

#include <array>
#include <cstdint>

#include "engines/grain/KDFilterParams.h"

class CValueList;

namespace qv::filter::processor::kd {

struct KDParameterDecl {
    uint32_t fourCC;  // the product's key for this id
    int32_t min;
    int32_t max;
    int32_t defaultValue;
    int32_t step;
    int32_t scale;  // hundredths
    // The field the scaled value goes to; null for a parameter the engine keeps nowhere.
    int32_t* (*field)(KDFilterParams&);
    // The scaled value is divided by this before it is stored.
    int32_t divisor = 1;
};

inline constexpr int kKDParameterCount = 78;

// Ids the engine reads by number.
enum KDParameterId : int {
    kIdGrainDensity = 0,
    kIdAutoResolution = 1,
    kIdFilmFormat = 2,
    kIdLumaGrain = 62,
};

// The declarations in id order.
const std::array<KDParameterDecl, kKDParameterCount>& KDParameterTable();

// The id of the parameter with the four-character key; -1 when no parameter has it.
int FindKDParameterId(uint32_t fourCC);

// Fills the list with one definition per id, in id order: key = id, the declared range,
// default, step and scale, everything else as a default-constructed CValue has it.
void BuildKDParameterList(CValueList& list);

// Writes a scaled value into the field of parameter id (divided as declared); ids outside
// the table and parameters without a field write nothing.
void StoreParameterValue(KDFilterParams& params, int64_t id, int32_t scaledValue);

}  // namespace qv::filter::processor::kd
