/*
 * Fits a picture of any proportions into a square with black borders and cuts it out again. Both
 * directions compute the position with PlacedRect from the scaled size alone, so that size must
 * travel from the first call to the second.
 */
#include "engines/detection/SquareImage.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace qv::cvmodel {

namespace {

// Where make_image_square put the scaled picture.
cv::Rect PlacedRect(int scaledWidth, int scaledHeight) {
    // The longer side sets the square: 512 x 384 lies at (0, 64).
    const int side = std::max(scaledWidth, scaledHeight);
    return {(side - scaledWidth) / 2, (side - scaledHeight) / 2, scaledWidth, scaledHeight};
}

}  // namespace

SquareImage make_image_square(const cv::Mat& image, int side, int /*unused*/) {
    SquareImage result;
    if (image.empty() || side < 1) {
        return result;
    }
    // Below 1 for small pictures, which are enlarged: 256 x 128 with side 512 gives 0.5 and thus
    // 512 x 256.
    const float factor =
        static_cast<float>(std::max(image.cols, image.rows)) / static_cast<float>(side);
    const int width = static_cast<int>(static_cast<float>(image.cols) / factor);
    const int height = static_cast<int>(static_cast<float>(image.rows) / factor);
    // A very narrow picture can lose a side altogether: 2000 x 2 scales to a height of 0.512, cut
    // to 0, and the result stays empty.
    if (width < 1 || height < 1 || width > side || height > side) {
        return result;
    }
    cv::Mat scaled;
    cv::resize(image, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    result.square.create(side, side, image.type());
    result.square.setTo(cv::Scalar::all(0));
    scaled.copyTo(result.square(PlacedRect(width, height)));
    result.scaledWidth = width;
    result.scaledHeight = height;
    return result;
}

cv::Mat restore_image_from_square(const cv::Mat& square, int scaledWidth, int scaledHeight) {
    if (square.empty() || scaledWidth < 1 || scaledHeight < 1) {
        return {};
    }
    const cv::Rect placed = PlacedRect(scaledWidth, scaledHeight);
    if (placed.x + placed.width > square.cols || placed.y + placed.height > square.rows) {
        return {};
    }
    cv::Mat restored;
    // A real copy, so the result does not share memory with the square.
    square(placed).copyTo(restored);
    return restored;
}

}  // namespace qv::cvmodel
