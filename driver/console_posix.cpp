#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "driver/console.h"

namespace morvane {

InputHandle standardInputHandle() {
    // GUIs on Unix interrupt engines that do not ask them not to; the
    // default action would end the engine in the middle of a game.
    std::signal(SIGINT, SIG_IGN);
    InputHandle handle;
    handle.native = STDIN_FILENO;
    handle.present = fcntl(STDIN_FILENO, F_GETFD) != -1;
    return handle;
}

bool setUpConsole(InputHandle handle) {
    if (!isatty(static_cast<int>(handle.native))) return true;
    tcflush(static_cast<int>(handle.native), TCIFLUSH);
    return false;
}

std::size_t readInput(InputHandle handle, char* buffer, std::size_t capacity) {
    for (;;) {
        ssize_t count = read(static_cast<int>(handle.native), buffer, capacity);
        if (count > 0) return static_cast<std::size_t>(count);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A parent may hand over a non-blocking pipe: nothing yet is not
            // the end of the input, so wait for data.
            pollfd request{static_cast<int>(handle.native), POLLIN, 0};
            if (poll(&request, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return 0;
    }
}

bool isInputWaiting(InputHandle handle, bool) {
    pollfd request{static_cast<int>(handle.native), POLLIN, 0};
    if (poll(&request, 1, 0) != 1) return false;
    // A hang-up counts: the read then sees the end of input.
    return (request.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

std::intptr_t standardOutputHandle() { return STDOUT_FILENO; }

bool writeOutput(std::intptr_t native, const char* data, std::size_t size) {
    const int fd = static_cast<int>(native);
    while (size > 0) {
        const ssize_t count = write(fd, data, size);
        if (count > 0) {
            data += count;
            size -= static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd request{fd, POLLOUT, 0};
            if (poll(&request, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return false;
    }
    return true;
}

}  // namespace morvane

#endif
