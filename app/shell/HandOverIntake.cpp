/*
 * Adds the paths the server receives to the open images and tells the listener when any were new.
 */
#include "app/shell/HandOverIntake.h"

bool HandOverIntake::Start(const std::filesystem::path& socketPath, std::string* error) {
    return server.Start(
        socketPath, [this](std::vector<std::u16string> paths) { Take(paths); }, {}, error);
}

void HandOverIntake::SetListener(std::function<void()> newListener) {
    std::lock_guard lock(mutex);
    listener = std::move(newListener);
}

void HandOverIntake::Take(const std::vector<std::u16string>& paths) {
    if (images.AppendNew(paths) == 0) {
        return;
    }
    // Held during the call, so the listener must not call SetListener itself.
    std::lock_guard lock(mutex);
    if (listener) {
        listener();
    }
}
