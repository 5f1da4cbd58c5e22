/*
 * Lets tests turn an engine index into a parameter's four-character code: the array position is
 * the index, so kEngineOrder[5] is "kdTc" and the 78 entries cover 0 to 77. Inserting or moving
 * one shifts the codes after it.
 */
#pragma once
// The film-grain engine's parameters by engine index, as the engine numbers them.

namespace kdproduct {

inline constexpr const char* kEngineOrder[] = {
    "kdGd", "kdAr", "kdFf", "kdRs", "kdBl", "kdTc", "kdBs", "kdCs", "kdBh", "kdCh", "kdLt", "kdMs",
    "kdMh", "kdHr", "kdHy", "kdHg", "kdHc", "kdHb", "kdHm", "kdMr", "kdMy", "kdMg", "kdMc", "kdMb",
    "kdMm", "kdBr", "kdBy", "kdBg", "kdBc", "kdBb", "kdBm", "kdFa", "kdFp", "kdFc", "kdFt", "kdXr",
    "kdXy", "kdXg", "kdXc", "kdXb", "kdXm", "kdRr", "kdRy", "kdRg", "kdRc", "kdRb", "kdRm", "kdCz",
    "kdTb", "kdTr", "kdTi", "keCz", "keTb", "keTr", "keTi", "kdSm", "kdSt", "kdGs", "kdFs", "stvB",
    "st4W", "st4X", "stvK", "stvL", "st4B", "st4C", "st4E", "stvQ", "st4L", "st4F", "stvM", "stvN",
    "stvO", "kdGp", "kdDp", "kdLp", "bwBl", "kdEx"};

}  // namespace kdproduct
