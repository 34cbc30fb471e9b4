// The debug log: when the "Debug Log File" option names a file, every line
// the engine reads from the GUI and every line it writes is appended to it
// with the time of day to the millisecond and its direction (">>" read,
// "<<" written), so that a user whose GUI misbehaves can send the traffic.
// There is one, as there is one standard input and output: the line reader
// and standard output's buffer write to it, the option opens and closes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace morvane {

class DebugLog {
  public:
    DebugLog() = default;
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Appends from now on to the file at path; an empty path closes the
    // log. False, with the reason in problem, when the file cannot be
    // opened: the log is then closed.
    bool open(const std::string& path, std::string& problem);
    bool isOpen() const { return active; }

    // A line read, without its newline.
    void received(const char* line, std::size_t size);
    // Bytes written to standard output: logged line by line as each ends.
    void sent(const char* data, std::size_t size);

  private:
    void writeEntry(const char* direction, const char* text, std::size_t size);

    std::mutex mutex;
    std::atomic<bool> active{false};  // file is open: the one test made when the log is off
    std::FILE* file = nullptr;
    std::string pendingOutput;  // the start of a written line not yet ended
};

// The process's one log. It is never destroyed: standard output is
// flushed after every static object is gone.
DebugLog& debugLog();

}  // namespace morvane
