#pragma once
// The C image libraries report a fatal error through a callback that must not return. The
// callback copies the library's message here and jumps back to Run, which then returns false
// and lets the caller destroy the library's state.
//
// The steps passed to Run must keep no object with a destructor alive across a library call,
// since the jump skips destructors; they may call Fail themselves to stop with a message.
// Warnings of damage that the library steps over are kept too (the first one only).

#include <csetjmp>
#include <cstring>

namespace qv::platform {

class LongJumpTrap {
public:
    // Runs steps; true when they finished, false when a library error or Fail stopped them.
    template <typename Steps>
    bool Run(Steps&& steps) {
        if (setjmp(jump_) != 0)
            return false;
        steps();
        return true;
    }

    [[noreturn]] void Fail(const char* message) {
        std::strncpy(message_, message, sizeof(message_) - 1);
        message_[sizeof(message_) - 1] = '\0';
        std::longjmp(jump_, 1);
    }

    // The text given to the last Fail.
    const char* Message() const { return message_; }

    // Keeps message when it is the first report of damage.
    void NoteDamage(const char* message) {
        if (damage_[0] == '\0') {
            std::strncpy(damage_, message, sizeof(damage_) - 1);
            damage_[sizeof(damage_) - 1] = '\0';
        }
    }
    // The first report of damage, or an empty text.
    const char* Damage() const { return damage_; }

private:
    std::jmp_buf jump_;
    char message_[256] = {};
    char damage_[256] = {};
};

}  // namespace qv::platform
