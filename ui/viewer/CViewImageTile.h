#pragma once
// A tile of a view image: 8-bit interleaved pixels whose rows follow the bitmap layout
// (3-byte pixels with rows rounded up to 4 bytes, or 4-byte pixels), plus the display
// bitmaps drawn from them. Invalidating the tile sets the bitmaps aside for reuse.

#include <utility>
#include <vector>

#include "image/CImage.h"
#include "image/CImageTileInfo.h"
#include "image/PixelTypes.h"
#include "ui/viewer/CViewImageTileBase.h"

template <class P>
class CViewImageTile : public virtual CViewImageTileBase,
                       public ui::image::CImageTileInfo<P, ui::image::CImageTileBuffer<P>> {
public:
    explicit CViewImageTile(ui::image::CImage* owner)
        : ui::image::CImageTileInfo<P, ui::image::CImageTileBuffer<P>>(owner) {}
    ~CViewImageTile() override { DeleteBitmaps(); }

    // The bitmaps go out of the list into the set-aside list, replacing what an earlier
    // change set aside at their index.
    void Invalidate() override {
        if (setAside_.size() < bitmaps_.size() &&
            !qv::parallel::TryAllocate([&] { setAside_.resize(bitmaps_.size(), nullptr); })) {
            DeleteBitmaps();
            return;
        }
        for (size_t at = 0; at < bitmaps_.size(); ++at) {
            if (bitmaps_[at] == nullptr)
                continue;
            qv::platform::ReleaseDisplayBitmap(setAside_[at]);
            setAside_[at] = std::exchange(bitmaps_[at], nullptr);
        }
        std::vector<qv::platform::DisplayBitmap*>().swap(bitmaps_);
    }

    uint8_t* GetPixels() const override { return this->pixels; }
    uint32_t GetWidth() const override { return static_cast<uint32_t>(this->Width()); }
    uint32_t GetHeight() const override { return static_cast<uint32_t>(this->Height()); }

    qv::platform::DisplayBitmap* GetBitmap(int index) const override {
        if (index < 0 || static_cast<size_t>(index) >= bitmaps_.size())
            return nullptr;
        return bitmaps_[static_cast<size_t>(index)];
    }

    void SetBitmap(int index, qv::platform::DisplayBitmap* bitmap) override {
        if (index < 0) {
            qv::platform::ReleaseDisplayBitmap(bitmap);
            return;
        }
        const auto at = static_cast<size_t>(index);
        if (at >= bitmaps_.size()) {
            // Without room for the slot the bitmap is released: the tile draws it anew.
            if (!qv::parallel::TryAllocate([&] {
                    bitmaps_.resize(at, nullptr);
                    bitmaps_.push_back(bitmap);
                }))
                qv::platform::ReleaseDisplayBitmap(bitmap);
            return;
        }
        if (bitmaps_[at] != bitmap)
            qv::platform::ReleaseDisplayBitmap(bitmaps_[at]);
        bitmaps_[at] = bitmap;
    }

    void DeleteBitmaps() override {
        for (auto* list : {&bitmaps_, &setAside_}) {
            for (qv::platform::DisplayBitmap* bitmap : *list)
                qv::platform::ReleaseDisplayBitmap(bitmap);
            std::vector<qv::platform::DisplayBitmap*>().swap(*list);
        }
    }

    qv::platform::DisplayBitmap* ReclaimBitmap(int index) override {
        if (qv::platform::DisplayBitmap* cached = GetBitmap(index))
            return cached;
        if (index < 0 || static_cast<size_t>(index) >= setAside_.size() ||
            setAside_[static_cast<size_t>(index)] == nullptr)
            return nullptr;
        qv::platform::DisplayBitmap* bitmap =
            std::exchange(setAside_[static_cast<size_t>(index)], nullptr);
        SetBitmap(index, bitmap);
        return GetBitmap(index);
    }

    uint8_t* GetAlphaPlane() const override {
        const ui::image::CImage* image = this->owner;
        if (image == nullptr || image->channels != 4)
            return nullptr;
        const int64_t planeSamples = int64_t{this->Width()} * this->Height();
        return GetPixels() + planeSamples * (image->formatCode == ui::image::kFormat8Bit ? 3 : 6);
    }

private:
    std::vector<qv::platform::DisplayBitmap*> bitmaps_;   // owned; entries may be null
    std::vector<qv::platform::DisplayBitmap*> setAside_;  // owned; entries may be null
};
