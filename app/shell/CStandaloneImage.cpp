/*
 * Frees an image's two pictures; each loaded flag is cleared with its picture, so releasing twice
 * is harmless.
 */
#include "app/shell/CStandaloneImage.h"

CStandaloneImage::~CStandaloneImage() {
    thumbnail.reset();
    image.reset();
    info.Reset();
}

void CStandaloneImage::ReleaseThumbnail() {
    if (thumbnailLoaded) {
        thumbnail.reset();
        thumbnailLoaded = false;
    }
}

void CStandaloneImage::ReleaseImage() {
    if (imageLoaded) {
        image.reset();
        imageLoaded = false;
    }
}
