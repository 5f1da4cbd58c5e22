#pragma once
// The generic row functions are written once as plain loops and built twice: for the
// baseline x86-64 processor, and for processors with AVX2, where the compiler vectorises
// the same loops 32 bytes at a time (the baseline cannot vectorise the three-sample
// interleaved layouts, whose shuffles it lacks). RunRow picks the AVX2 build when the
// processor has it. Both builds give the same bytes: integer steps are exact, and float
// steps are the same IEEE operations in the same order (AVX2 brings no fused multiply-add,
// and contraction is off).
//
// Each build inlines the whole loop (flatten), so the two never share a compiled loop.
//
// The choice lives here, below the compute layer and the tiled images, so that both pick
// their builds from one switch.

#include <atomic>

namespace qv::filter::generic {

// True when the processor runs AVX2 code.
bool WidePathAvailable();
// Whether RunRow takes the AVX2 build; on by default where available. Tests turn it off to
// compare the builds; turning it on has no effect without processor support.
bool WidePathEnabled();
void EnableWidePath(bool enabled);

// The few loops that also have an AVX-512 form (byte permutes across a whole 64-byte
// register, which AVX2 lacks) take it on processors with AVX-512 F, BW, VL and VBMI, while
// the AVX2 path is enabled: turning the AVX2 path off turns this one off too. Tests turn it
// off alone to compare it with the AVX2 build.
bool Avx512PathAvailable();
bool Avx512PathEnabled();
void EnableAvx512Path(bool enabled);

// The target attribute of those AVX-512 forms: [[QV_AVX512_TARGET]] void F(...).
#define QV_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")

template <auto Loop, class... Args>
[[gnu::flatten]] auto RunBaseline(Args... args) {
    return Loop(args...);
}

#if defined(__x86_64__)
template <auto Loop, class... Args>
[[gnu::target("avx2"), gnu::flatten]] auto RunWide(Args... args) {
    return Loop(args...);
}
#endif

template <auto Loop, class... Args>
auto RunRow(Args... args) {
#if defined(__x86_64__)
    if (WidePathEnabled()) {
        return RunWide<Loop>(args...);
    }
#endif
    return RunBaseline<Loop>(args...);
}

}  // namespace qv::filter::generic
