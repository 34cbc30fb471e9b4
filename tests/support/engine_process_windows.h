// Runs the real engine binary as a child process connected by anonymous
// Windows pipes, the way a Windows GUI starts an engine. Offers the same
// session calls as the POSIX helper where Windows has them.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace morvane::testing {

struct EngineResult {
    std::string output;
    int exitCode = -1;  // -1 when the engine did not exit by itself in time
};

// The engine lies beside the test program.
inline std::string engineBinaryPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string result(path, length);
    std::size_t slash = result.find_last_of("\\/");
    result.erase(slash == std::string::npos ? 0 : slash + 1);
    return result + MORVANE_BINARY_NAME;
}

class EngineSession {
  public:
    explicit EngineSession(const std::string& workingDirectory = "") {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (!CreatePipe(&childInput, &input, &inheritable, 0)) return;
        if (!CreatePipe(&output, &childOutput, &inheritable, 0)) {
            CloseHandle(childInput);
            return;
        }
        // Only the child's ends are inherited, so that closing ours ends the pipe.
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string binary = engineBinaryPath();
        std::string commandLine = "\"" + binary + "\"";
        PROCESS_INFORMATION info{};
        // Under wine a start can fail now and then while tests start in
        // parallel; a few tries keep that from reading as an engine fault.
        for (int attempt = 0; attempt < 3 && process == nullptr; ++attempt) {
            if (attempt > 0) Sleep(250);
            if (CreateProcessA(binary.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                               &info)) {
                process = info.hProcess;
                CloseHandle(info.hThread);
            }
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
    }

    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    ~EngineSession() {
        closeInput();
        closeOutput();
        if (process != nullptr) {
            if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) {
                TerminateProcess(process, 1);
                WaitForSingleObject(process, 5000);
            }
            CloseHandle(process);
        }
    }

    bool started() const { return process != nullptr && input != nullptr && output != nullptr; }

    // Small texts fit in the pipe, so the write does not wait for the engine.
    bool send(const std::string& text) {
        if (input == nullptr) return false;
        DWORD written = 0;
        return WriteFile(input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

    void closeInput() {
        if (input != nullptr) CloseHandle(input);
        input = nullptr;
    }

    // Waits until the output holds a line starting with prefix.
    bool waitForLine(const std::string& prefix, double timeoutSeconds = 20) {
        auto deadline = Clock::now() + toDuration(timeoutSeconds);
        for (;;) {
            if (hasLineStartingWith(prefix)) return true;
            if (output == nullptr || Clock::now() > deadline) return false;
            if (!drain()) Sleep(10);
        }
    }

    // Reads whatever the engine writes for the given time.
    void collect(double seconds) {
        auto deadline = Clock::now() + toDuration(seconds);
        while (output != nullptr && Clock::now() < deadline)
            if (!drain()) Sleep(10);
    }

    // Closes the input, reads everything until the engine ends its output,
    // and waits for its exit code (-1 when it does not exit in time).
    EngineResult finish(double timeoutSeconds = 20) {
        closeInput();
        auto deadline = Clock::now() + toDuration(timeoutSeconds);
        while (output != nullptr && Clock::now() < deadline)
            if (!drain()) Sleep(10);
        EngineResult result;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        DWORD exitCode = 0;
        if (process != nullptr &&
            WaitForSingleObject(process, left > 0 ? static_cast<DWORD>(left) : 0) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process, &exitCode))
            result.exitCode = static_cast<int>(exitCode);
        result.output = transcript;
        return result;
    }

    const std::string& outputSoFar() const { return transcript; }

  private:
    using Clock = std::chrono::steady_clock;
    static Clock::duration toDuration(double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    void closeOutput() {
        if (output != nullptr) CloseHandle(output);
        output = nullptr;
    }

    // Reads what is waiting without blocking; false when nothing was.
    // The pipe breaks once the engine has exited and its end is closed.
    bool drain() {
        DWORD available = 0;
        if (!PeekNamedPipe(output, nullptr, 0, nullptr, &available, nullptr)) {
            closeOutput();
            return false;
        }
        if (available == 0) return false;
        char buffer[4096];
        DWORD count = 0;
        DWORD wanted = available < sizeof buffer ? available : sizeof buffer;
        if (!ReadFile(output, buffer, wanted, &count, nullptr)) {
            closeOutput();
            return false;
        }
        // Text-mode output ends lines with CR LF; compare them as LF only.
        std::size_t from = transcript.empty() ? 0 : transcript.size() - 1;
        transcript.append(buffer, count);
        for (std::size_t at = transcript.find("\r\n", from); at != std::string::npos;
             at = transcript.find("\r\n", at))
            transcript.erase(at, 1);
        return true;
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

    HANDLE process = nullptr;
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    std::string transcript;
};

// Sends the whole input, closes it, and collects the whole output and the
// exit code.
inline EngineResult runEngine(const std::string& input, double timeoutSeconds = 20,
                              const std::string& workingDirectory = "") {
    EngineSession session(workingDirectory);
    if (!session.started()) return {};
    session.send(input);
    return session.finish(timeoutSeconds);
}

}  // namespace morvane::testing
