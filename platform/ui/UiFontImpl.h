#pragma once
// Inside platform/ui only: the Qt font behind a UiFont.

#include <QFont>

#include "platform/ui/UiFont.h"

namespace qv::platform {

struct UiFont::Impl {
    QFont font;
};

}  // namespace qv::platform
