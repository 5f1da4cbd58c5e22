#include "ui/viewer/CZoomController.h"

// Defined here so the interface's type information lives in one object file.
CZoomController::~CZoomController() = default;
