#include "ui/viewer/xImageProvider.h"

// Defined here so the interface's type information lives in one object file.
xImageProvider::~xImageProvider() = default;
