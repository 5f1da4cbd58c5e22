#include "app/shell/ImageOrientation.h"

int32_t ValidOrientation(int32_t orientation) {
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool SwapsSides(int32_t orientation) {
    return ValidOrientation(orientation) >= 5;
}

PixelPosition StoredPosition(int32_t orientation, PixelPosition at, uint64_t width,
                             uint64_t height) {
    const uint64_t r = at.row, c = at.column;
    switch (ValidOrientation(orientation)) {
        case 2:
            return {r, width - 1 - c};
        case 3:
            return {height - 1 - r, width - 1 - c};
        case 4:
            return {height - 1 - r, c};
        case 5:  // stored row r, column c shows at row c, column r
            return {c, r};
        case 6:
            return {height - 1 - c, r};
        case 7:  // stored row r, column c shows at row W-1-c, column H-1-r
            return {height - 1 - c, width - 1 - r};
        case 8:
            return {c, width - 1 - r};
        default:
            return at;
    }
}
