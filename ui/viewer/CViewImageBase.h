#pragma once
// What drawing code sees of a view image: it can drop the cached bitmaps of its tiles.

#include <vector>

class CViewImageBase {
public:
    virtual ~CViewImageBase() = default;
    // Drops the cached bitmaps of the tiles whose indices the list holds, or of every tile
    // when the list is null.
    virtual void InvalidateBitmaps(const std::vector<int>* tileIndices) = 0;
};
