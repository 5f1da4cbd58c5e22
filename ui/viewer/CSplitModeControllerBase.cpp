#include "ui/viewer/CSplitModeControllerBase.h"

// Defined here so the interface's type information lives in one object file.
CSplitModeControllerBase::~CSplitModeControllerBase() = default;
