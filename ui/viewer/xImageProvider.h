#pragma once
// A source of engine images for a preview: what the viewers' owners hand images to.

namespace qv::filter {
class xImage;
}

class xImageProvider {
public:
    virtual ~xImageProvider();
    virtual qv::filter::xImage* GetSource() = 0;
    // The engine images a provider shows (source) and, for a filtered one, writes into
    // (target); neither is owned.
    virtual void SetImages(qv::filter::xImage* source, qv::filter::xImage* target) = 0;
};
