#pragma once
// An image check box bound to a parameter that shows one skin image while unchecked and
// another while checked (its value is its checked value), so that the button itself tells
// its state; disabled, it keeps showing the image of its state.

#include <cstdint>

#include "ui/controls/CFilterCheckbox.h"

class CImageCheckButton : public CImageCheckbox {
public:
    using CImageCheckbox::CImageCheckbox;

    int64_t GetCheckedImage() const { return checkedImage; }
    void SetCheckedImage(int64_t id) { checkedImage = id; }

    // The checked image while checked (when one is set), else the button's image.
    int64_t GetImage() override;
    int64_t GetDisabledImage() override { return GetImage(); }

private:
    int64_t checkedImage = 0;
};
