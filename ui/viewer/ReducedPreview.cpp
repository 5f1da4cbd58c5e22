/*
 * Chooses between the full images and a smaller pair made for zooms below 100 percent. SetZoom
 * makes, keeps or drops that pair, and the getters answer from it while it exists, else from the
 * full images. After SetImages or a true result from SetZoom, the getters have to be read again.
 */
#include "ui/viewer/ReducedPreview.h"

#include <cmath>
#include <utility>

void ReducedPreview::SetImages(qv::filter::xImage* source, qv::filter::xImage* target) {
    fullSource = source;
    fullTarget = target;
    Retire();
}

// Keeps the replaced pair alive until another pair is retired, so pointers handed out earlier
// outlast one change but not two.
void ReducedPreview::Retire() {
    if (reduced.source != nullptr)
        retired = std::move(reduced);
    reduced = {};
}

bool ReducedPreview::SetZoom(float percent) {
    ui::image::ReducedSize size;
    // The final render writes into the working image itself: never a copy.
    if (fullSource != nullptr && fullTarget != fullSource && std::isfinite(percent) &&
        percent > 0 && percent < 100) {
        // Rounds to the nearest pixel: 4001 at 50 percent is 2000.5 and gives 2001.
        const auto scaled = [percent](uint64_t length) {
            return static_cast<uint64_t>(
                std::llround(static_cast<double>(length) * static_cast<double>(percent) / 100.0));
        };
        size = ui::image::FitReducedSize(fullSource->GetWidth(), fullSource->GetHeight(),
                                         scaled(fullSource->GetWidth()),
                                         scaled(fullSource->GetHeight()));
    }
    // The zero width test comes first because the others read fullSource, which may be null here.
    if (size.width == 0 || size.width >= fullSource->GetWidth() ||
        size.height >= fullSource->GetHeight()) {
        const bool changed = reduced.source != nullptr;
        Retire();
        return changed;
    }
    // Close zooms can share a pair: 1000 pixels at 50 and 50.04 percent both ask for 500.
    if (reduced.source != nullptr && reduced.source->GetWidth() == size.width &&
        reduced.source->GetHeight() == size.height)
        return false;
    // Without room for the copy the full images serve, as slowly as before.
    ui::image::ReducedImages made =
        ui::image::MakeReducedImages(*fullSource, size.width, size.height);
    Retire();
    reduced = std::move(made);
    return true;
}

qv::filter::xImage* ReducedPreview::GetSource() const {
    return reduced.source != nullptr ? reduced.source.get() : fullSource;
}

qv::filter::xImage* ReducedPreview::GetTarget() const {
    return reduced.target != nullptr ? reduced.target.get() : fullTarget;
}

double ReducedPreview::GetScale() const {
    if (reduced.source == nullptr || fullSource == nullptr || fullSource->GetWidth() == 0)
        return 1.0;
    return static_cast<double>(reduced.source->GetWidth()) /
           static_cast<double>(fullSource->GetWidth());
}
