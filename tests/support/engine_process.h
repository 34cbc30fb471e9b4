// Runs the real engine binary as a child process connected by pipes, so
// tests can compare whole protocol transcripts.
#pragma once

#ifdef _WIN32
#include "support/engine_process_windows.h"
#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace morvane::testing {

struct EngineResult {
    std::string output;
    int exitCode = -1;  // -1 when the engine did not exit by itself in time
};

// An engine process driven step by step: send text, read what it writes,
// close its input and wait for it to exit.
class EngineSession {
  public:
    // nonBlockingInput, nonBlockingOutput: the engine's end of its input or
    // output pipe is non-blocking, as some parents hand them over.
    // addressSpaceBytes: a limit on the engine's memory, as "ulimit -v"
    // sets it; 0 for none. fileSizeBytes: a limit on the files it writes,
    // as "ulimit -f" sets it, with writes past it failing as on a full
    // disk; 0 for none.
    explicit EngineSession(const std::string& workingDirectory = "", bool nonBlockingInput = false,
                           std::size_t addressSpaceBytes = 0, bool nonBlockingOutput = false,
                           std::size_t fileSizeBytes = 0) {
        signal(SIGPIPE, SIG_IGN);  // a dead engine must fail the test, not end it
        int toEngine[2];
        int fromEngine[2];
        if (pipe2(toEngine, O_CLOEXEC) != 0 || pipe2(fromEngine, O_CLOEXEC) != 0) return;
        if (nonBlockingInput) fcntl(toEngine[0], F_SETFL, fcntl(toEngine[0], F_GETFL) | O_NONBLOCK);
        if (nonBlockingOutput) fcntl(fromEngine[1], F_SETFL, fcntl(fromEngine[1], F_GETFL) | O_NONBLOCK);
        pid = fork();
        if (pid == 0) {
            dup2(toEngine[0], STDIN_FILENO);
            dup2(fromEngine[1], STDOUT_FILENO);
            close(toEngine[0]);
            close(toEngine[1]);
            close(fromEngine[0]);
            close(fromEngine[1]);
            if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
            if (addressSpaceBytes > 0) {
                const rlimit limit{addressSpaceBytes, addressSpaceBytes};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
            }
            if (fileSizeBytes > 0) {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{fileSizeBytes, fileSizeBytes};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            }
            execl(MORVANE_BINARY, MORVANE_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toEngine[0]);
        close(fromEngine[1]);
        input = toEngine[1];
        output = fromEngine[0];
        fcntl(input, F_SETFL, fcntl(input, F_GETFL) | O_NONBLOCK);
        fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    }

    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    ~EngineSession() {
        closeInput();
        if (output >= 0) close(output);
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0 && input >= 0 && output >= 0; }

    // Writes all of text, reading the engine's output meanwhile so that
    // neither side can block the other.
    bool send(const std::string& text, double timeoutSeconds = 20) {
        std::size_t written = 0;
        auto deadline = Clock::now() + toDuration(timeoutSeconds);
        while (written < text.size()) {
            if (input < 0 || Clock::now() > deadline) return false;
            pollfd fds[2] = {{input, POLLOUT, 0}, {output, POLLIN, 0}};
            if (poll(fds, output >= 0 ? 2 : 1, 100) < 0 && errno != EINTR) return false;
            if (fds[0].revents & (POLLERR | POLLHUP)) return false;
            if (fds[0].revents & POLLOUT) {
                ssize_t count = write(input, text.data() + written, text.size() - written);
                if (count > 0)
                    written += static_cast<std::size_t>(count);
                else if (count < 0 && errno != EAGAIN && errno != EINTR)
                    return false;
            }
            if (output >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) drain();
        }
        return true;
    }

    void closeInput() {
        if (input >= 0) close(input);
        input = -1;
    }

    // Waits until the output holds a line starting with prefix; returns the
    // output so far. An empty prefix waits for any complete line.
    bool waitForLine(const std::string& prefix, double timeoutSeconds = 20) {
        auto deadline = Clock::now() + toDuration(timeoutSeconds);
        for (;;) {
            if (hasLineStartingWith(prefix)) return true;
            if (output < 0 || Clock::now() > deadline) return false;
            pollfd fds{output, POLLIN, 0};
            poll(&fds, 1, 50);
            drain();
        }
    }

    // Reads whatever the engine writes for the given time.
    void collect(double seconds) {
        auto deadline = Clock::now() + toDuration(seconds);
        while (output >= 0 && Clock::now() < deadline) {
            pollfd fds{output, POLLIN, 0};
            poll(&fds, 1, 10);
            drain();
        }
    }

    // Closes the input, reads everything until the engine ends its output,
    // and waits for its exit code (-1 when it does not exit in time).
    EngineResult finish(double timeoutSeconds = 20) {
        closeInput();
        auto deadline = Clock::now() + toDuration(timeoutSeconds);
        while (output >= 0 && Clock::now() < deadline) {
            pollfd fds{output, POLLIN, 0};
            poll(&fds, 1, 50);
            drain();
        }
        EngineResult result;
        while (pid > 0 && !exited && Clock::now() < deadline) {
            int status = 0;
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                exited = true;
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                usleep(10000);
            }
        }
        result.output = transcript;
        return result;
    }

    const std::string& outputSoFar() const { return transcript; }

    void interrupt() {
        if (pid > 0 && !exited) kill(pid, SIGINT);
    }

  private:
    using Clock = std::chrono::steady_clock;
    static Clock::duration toDuration(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    void drain() {
        char buffer[4096];
        for (;;) {
            ssize_t count = read(output, buffer, sizeof buffer);
            if (count > 0) {
                transcript.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(output);
                output = -1;
            }
            return;
        }
    }

    bool hasLineStartingWith(const std::string& prefix) const {
        std::size_t start = 0;
        while (start < transcript.size()) {
            std::size_t end = transcript.find('\n', start);
            if (end == std::string::npos) return false;
            if (transcript.compare(start, prefix.size(), prefix) == 0) return true;
            start = end + 1;
        }
        return false;
    }

    pid_t pid = -1;
    int input = -1;
    int output = -1;
    bool exited = false;
    std::string transcript;
};

// Sends the whole input, closes it, and collects the whole output and the
// exit code.
inline EngineResult runEngine(const std::string& input, double timeoutSeconds = 20,
                              const std::string& workingDirectory = "") {
    EngineSession session(workingDirectory);
    if (!session.started()) return {};
    session.send(input, timeoutSeconds);
    return session.finish(timeoutSeconds);
}

}  // namespace morvane::testing

#endif
