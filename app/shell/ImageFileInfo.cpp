/*
 * Drops what the last file left in the info; resolution numbers, save options and lastError stay.
 */
#include "app/shell/ImageFileInfo.h"

void ImageFileInfo::Reset() {
    metadata.clear();
    sourceColorContext.reset();
    displayColorContext.reset();
    keepOriginalReason.clear();
    alpha.clear();
    decodedPath.clear();
    fileFormat.reset();
    fileIdentity.reset();
    resolutionFromFile = false;
}
