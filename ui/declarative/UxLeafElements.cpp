#include "ui/declarative/UxLeafElements.h"

namespace ux {

button& button::on_click(std::function<void()> callback) {
    click_ = std::move(callback);
    return *this;
}

std::function<void(int)> slider::onValueChanged() {
    return [this](int v) { startValueChangedTimer(v); };
}

void slider::startValueChangedTimer(int v) {
    timer.Stop();
    timer.SetCallback([this, v] {
        timer.Stop();
        // Copies first: the callback may change the slider again, which replaces this one.
        const std::function<void(int)> call = changed;
        const int last = v;
        if (call)
            call(last);
    });
    timer.Start(delay);
}

}  // namespace ux
