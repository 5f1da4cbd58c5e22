/*
 * Builds two constant lookup tables: from parameter key to the id of the slider that varies it,
 * and from that id to its group. Chaining them takes a key to its group, as kdFt leads to 10 and
 * then to 4. Both are filled during static initialisation, so initialisers in other source files
 * cannot count on them being ready.
 */
#include "foundation/KeyValueIds.h"

#include <utility>
#include <vector>

#include "foundation/FourCC.h"

namespace {

using qv::FourCC;

// One row per slider with the keys it varies, as the dialog lists them.
std::map<int64_t, KD_RAND::value_id> MakeKeyValueIds() {
    // Ids are not contiguous: 9 has no row here and no entry in ValueIdGroups.
    const std::pair<KD_RAND::value_id, std::vector<uint32_t>> rows[] = {
        {1, {FourCC("stvK"), FourCC("kdBl"), FourCC("stvL"), FourCC("kdGd"), FourCC("kdRs")}},
        {2,
         {FourCC("st4B"), FourCC("st4C"), FourCC("st4E"), FourCC("stvQ"), FourCC("st4L"),
          FourCC("st4F")}},
        {3, {FourCC("kdBh"), FourCC("kdCh")}},
        {4, {FourCC("st4X"), FourCC("st4W")}},
        {5, {FourCC("kdBs"), FourCC("kdCs")}},
        {6,
         {FourCC("kdMh"), FourCC("kdHr"), FourCC("kdHy"), FourCC("kdHg"), FourCC("kdHc"),
          FourCC("kdHb"), FourCC("kdHm")}},
        {7,
         {FourCC("kdMs"), FourCC("kdMr"), FourCC("kdMy"), FourCC("kdMg"), FourCC("kdMc"),
          FourCC("kdMb"), FourCC("kdMm")}},
        {8,
         {FourCC("kdBr"), FourCC("kdBy"), FourCC("kdBg"), FourCC("kdBc"), FourCC("kdBb"),
          FourCC("kdBm")}},
        {10, {FourCC("kdFc"), FourCC("kdFt")}},
        {11,
         {FourCC("kdRr"), FourCC("kdRy"), FourCC("kdRg"), FourCC("kdRc"), FourCC("kdRb"),
          FourCC("kdRm")}},
        {12,
         {FourCC("kdXr"), FourCC("kdXy"), FourCC("kdXg"), FourCC("kdXc"), FourCC("kdXb"),
          FourCC("kdXm")}},
        {13, {FourCC("keTb"), FourCC("keTr"), FourCC("keTi"), FourCC("kdSm")}},
        {14, {FourCC("kdTb"), FourCC("kdTr"), FourCC("kdTi")}},
    };
    std::map<int64_t, KD_RAND::value_id> table;
    for (const auto& [id, keys] : rows) {
        for (uint32_t key : keys) {
            // Should a key ever stand in two rows, emplace keeps the id of the earlier one.
            table.emplace(key, id);
        }
    }
    return table;
}

}  // namespace

const std::map<int64_t, KD_RAND::value_id> KeyValueIds = MakeKeyValueIds();

// Covers the same ids as the rows of MakeKeyValueIds, so a new id needs an entry in both places.
const std::map<KD_RAND::value_id, KD_RAND::value_group> ValueIdGroups = {
    {1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 2},  {6, 3},  {7, 3},
    {8, 3}, {10, 4}, {11, 4}, {12, 4}, {13, 5}, {14, 5},
};
