#pragma once
// Test fixture part: a listening TCP socket on a free loopback port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qv::testing {

// The listening socket (-1 when none could be made); port is set to its port.
inline int ListenOnLoopback(int backlog, int& port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener >= 0 &&
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener, backlog) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return listener;
}

}  // namespace qv::testing
