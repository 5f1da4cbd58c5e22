#pragma once
// The running program's side of the single-instance hand-over: the server that takes the
// paths later starts of the product send and adds them to the open images (files open
// already are not added again). The program starts it as soon as it holds its product's
// lock and keeps it until it has no image left to work on, so that a start at any moment in
// between hands its paths over instead of filtering beside it.
//
// Stop is the one point after which no path is taken: a message whose answer went out before
// it has been added when Stop returns; a client served after it opens its paths itself.
// Threads: Start, Stop and SetListener on the UI thread; the listener runs on the server's.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "app/shell/CStandaloneImageList.h"
#include "platform/ipc/HandOverChannel.h"

class HandOverIntake {
public:
    explicit HandOverIntake(CStandaloneImageList& images) : images(images) {}
    ~HandOverIntake() { Stop(); }
    HandOverIntake(const HandOverIntake&) = delete;
    HandOverIntake& operator=(const HandOverIntake&) = delete;

    // Listens at socketPath; false, with the reason in error when given, when it cannot.
    bool Start(const std::filesystem::path& socketPath, std::string* error = nullptr);
    // Takes no more paths and removes the socket. Nothing when not taking.
    void Stop() { server.Stop(); }
    bool IsTaking() const { return server.IsRunning(); }
    // Told, on the server's thread, each time paths were added; none: nobody.
    void SetListener(std::function<void()> newListener);

private:
    void Take(const std::vector<std::u16string>& paths);

    CStandaloneImageList& images;
    std::mutex mutex;  // guards the listener
    std::function<void()> listener;
    qv::platform::HandOverServer server;
};
