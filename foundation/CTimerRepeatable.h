#pragma once
// What a repeat timer calls on every tick: the skinned buttons and scroll bars implement it
// to repeat their action while they are held down.

namespace qv::util {

class CTimerRepeatable {
public:
    virtual void OnRepeat() = 0;

protected:
    // Implementers are never destroyed through this interface.
    ~CTimerRepeatable() = default;
};

}  // namespace qv::util
