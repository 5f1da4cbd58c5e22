#pragma once
// The producer of a source still being written, for tests of runs that follow it: a thread
// that copies the rows of a finished picture into the source band by band, in the order given,
// with a short pause before each band, marks each band once it is there and concludes. Given a
// row to fail at, it concludes with failure instead of handing over the band that holds it.
// The picture and the source have one size and layout (rows of width x bits per pixel / 8
// bytes, not planar). Joined by Join or the destructor.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "compute/FinishedRows.h"
#include "compute/xBuffer.h"
#include "compute/xImage.h"

namespace qv::parallel::test {

class BandProducer {
public:
    using Bands = std::vector<std::pair<uint32_t, uint32_t>>;  // rows [first, end)

    // Bands of bandRows from the top, one after another.
    static Bands InOrder(uint32_t height, uint32_t bandRows) {
        Bands bands;
        for (uint32_t first = 0; first < height; first += bandRows) {
            bands.emplace_back(first, std::min(first + bandRows, height));
        }
        return bands;
    }

    BandProducer(const qv::filter::xImage& picture, qv::filter::xImage& source, FinishedRows& rows,
                 Bands bands, int64_t failAt = -1,
                 std::chrono::microseconds pause = std::chrono::microseconds(300))
        : thread_([&picture, &source, &rows, bands = std::move(bands), failAt, pause] {
              const uint64_t bytes = picture.GetWidth() * picture.GetBitsPerPixel() / 8;
              for (const auto& [first, end] : bands) {
                  std::this_thread::sleep_for(pause);
                  if (failAt >= first && failAt < end) {
                      rows.Conclude(false);
                      return;
                  }
                  for (uint32_t y = first; y < end; ++y) {
                      const auto row = static_cast<int32_t>(y);
                      std::memcpy(source.GetBuffer()->RowPointer(row),
                                  picture.GetBuffer()->RowPointer(row), bytes);
                  }
                  rows.MarkRows(first, end);
              }
              rows.Conclude(true);
          }) {}
    BandProducer(const BandProducer&) = delete;
    BandProducer& operator=(const BandProducer&) = delete;
    ~BandProducer() { Join(); }

    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

// The final run of a product's function object (anything with SetSourceRows, SetFinal and
// API_RunFilter) over a source still being written: clears the source's rows, hands the
// function object the rows a producer writes the picture's rows into the source with, in bands
// of bandRows (concluding with failure at failAt, when given), runs it and takes the rows back;
// the run's answer, once the producer has ended.
template <class Function>
bool FinalRunWhileProduced(Function& function, const qv::filter::xImage& picture,
                           qv::filter::xImage& source, uint32_t bandRows, int64_t failAt,
                           std::chrono::microseconds pause) {
    const auto height = static_cast<uint32_t>(source.GetHeight());
    const uint64_t bytes = source.GetWidth() * source.GetBitsPerPixel() / 8;
    for (uint32_t y = 0; y < height; ++y) {
        std::memset(source.GetBuffer()->RowPointer(static_cast<int32_t>(y)), 0, bytes);
    }
    FinishedRows rows;
    rows.Reset(height);
    function.SetSourceRows(&rows);
    BandProducer producer(picture, source, rows, BandProducer::InOrder(height, bandRows), failAt,
                          pause);
    function.SetFinal(true);
    const bool answer = function.API_RunFilter(true);
    producer.Join();
    function.SetSourceRows(nullptr);
    return answer;
}

}  // namespace qv::parallel::test
