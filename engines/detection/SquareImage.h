#pragma once
// Letterboxing for the person network: the picture scaled so its longer side fits the
// square input, centred on black, and the way back.

#include <opencv2/core.hpp>

namespace qv::cvmodel {

struct SquareImage {
    int scaledHeight = 0;
    int scaledWidth = 0;
    cv::Mat square;  // side x side, the image's type
};

// The image scaled by max(cols, rows) / side (linear), centred on a black side x side
// square. Empty (size 0 x 0) for an empty image, a side below 1, or an image so elongated
// that a scaled side would be 0.
SquareImage make_image_square(const cv::Mat& image, int side, int unused);

// The scaledWidth x scaledHeight part of the square that make_image_square filled, as a new
// matrix; empty for an empty square or sizes below 1 or beyond the square.
cv::Mat restore_image_from_square(const cv::Mat& square, int scaledWidth, int scaledHeight);

}  // namespace qv::cvmodel
