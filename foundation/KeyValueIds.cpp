#include "foundation/KeyValueIds.h"

#include "foundation/FourCC.h"

using qv::FourCC;

const std::map<int64_t, KD_RAND::value_id> KeyValueIds = {
    {FourCC("stvK"), 1},  {FourCC("kdBl"), 1},  {FourCC("stvL"), 1},  {FourCC("kdGd"), 1},
    {FourCC("kdRs"), 1},  {FourCC("st4B"), 2},  {FourCC("st4C"), 2},  {FourCC("st4E"), 2},
    {FourCC("stvQ"), 2},  {FourCC("st4L"), 2},  {FourCC("st4F"), 2},  {FourCC("kdBh"), 3},
    {FourCC("kdCh"), 3},  {FourCC("st4X"), 4},  {FourCC("st4W"), 4},  {FourCC("kdBs"), 5},
    {FourCC("kdCs"), 5},  {FourCC("kdMh"), 6},  {FourCC("kdHr"), 6},  {FourCC("kdHy"), 6},
    {FourCC("kdHg"), 6},  {FourCC("kdHc"), 6},  {FourCC("kdHb"), 6},  {FourCC("kdHm"), 6},
    {FourCC("kdMs"), 7},  {FourCC("kdMr"), 7},  {FourCC("kdMy"), 7},  {FourCC("kdMg"), 7},
    {FourCC("kdMc"), 7},  {FourCC("kdMb"), 7},  {FourCC("kdMm"), 7},  {FourCC("kdBr"), 8},
    {FourCC("kdBy"), 8},  {FourCC("kdBg"), 8},  {FourCC("kdBc"), 8},  {FourCC("kdBb"), 8},
    {FourCC("kdBm"), 8},  {FourCC("kdFc"), 10}, {FourCC("kdFt"), 10}, {FourCC("kdRr"), 11},
    {FourCC("kdRy"), 11}, {FourCC("kdRg"), 11}, {FourCC("kdRc"), 11}, {FourCC("kdRb"), 11},
    {FourCC("kdRm"), 11}, {FourCC("kdXr"), 12}, {FourCC("kdXy"), 12}, {FourCC("kdXg"), 12},
    {FourCC("kdXc"), 12}, {FourCC("kdXb"), 12}, {FourCC("kdXm"), 12}, {FourCC("keTb"), 13},
    {FourCC("keTr"), 13}, {FourCC("keTi"), 13}, {FourCC("kdSm"), 13}, {FourCC("kdTb"), 14},
    {FourCC("kdTr"), 14}, {FourCC("kdTi"), 14},
};

const std::map<KD_RAND::value_id, KD_RAND::value_group> ValueIdGroups = {
    {1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 2},  {6, 3},  {7, 3},
    {8, 3}, {10, 4}, {11, 4}, {12, 4}, {13, 5}, {14, 5},
};
