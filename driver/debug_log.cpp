/*
 * Appends the engine's traffic to a file, one time-stamped entry per line. Opening swaps the file
 * under the mutex; a line read is logged whole, while written bytes are cut at newlines and the
 * unfinished rest waits in pendingOutput for the next call. Both directions end in writeEntry,
 * which relies on its caller holding the mutex and having found the file open.
 */
#include "driver/debug_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "driver/version.h"

namespace morvane {

namespace {

std::tm localTime(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

// "HH:MM:SS.mmm", the local time.
void formatTimeOfDay(char* text, std::size_t size) {
    // One clock reading gives both the seconds and the milliseconds, so they belong to the same
    // instant.
    const auto now = std::chrono::system_clock::now();
    const int milliseconds =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    const std::tm local = localTime(std::chrono::system_clock::to_time_t(now));
    std::snprintf(text, size, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
}

}  // namespace

bool DebugLog::open(const std::string& path, std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    active = false;
    // Half a line left from the old log would otherwise be joined to the first line of the new
    // one.
    pendingOutput.clear();
    if (path.empty()) return true;
    file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        problem = "Debug Log File " + path + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    active = true;
    char date[32];
    const std::tm now = localTime(std::time(nullptr));
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &now);
    std::fprintf(file, "# %s debug log, %s: \">>\" the engine read, \"<<\" it wrote\n", EngineName, date);
    std::fflush(file);
    return true;
}

void DebugLog::writeEntry(const char* direction, const char* text, std::size_t size) {
    // A line's carriage return (Windows line ends) is no part of its text.
    if (size > 0 && text[size - 1] == '\r') --size;
    char time[16];
    formatTimeOfDay(time, sizeof time);
    std::fprintf(file, "%s %s %.*s\n", time, direction, int(size), text);
    // Each line at once: the log of a crash keeps its last lines.
    std::fflush(file);
}

void DebugLog::received(const char* line, std::size_t size) {
    if (!active) return;
    std::lock_guard<std::mutex> lock(mutex);
    // Tested again under the lock, since open may have closed the file after the unlocked look at
    // active.
    if (file != nullptr) writeEntry(">>", line, size);
}

void DebugLog::sent(const char* data, std::size_t size) {
    if (!active) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (file == nullptr) return;
    const char* end = data + size;
    // Writing "a\nb" and then "c\n" logs "a" at once, keeps "b", and logs "bc" on the second call.
    for (const char* newline;
         (newline = static_cast<const char*>(std::memchr(data, '\n', std::size_t(end - data)))) != nullptr;
         data = newline + 1) {
        if (pendingOutput.empty()) {
            writeEntry("<<", data, std::size_t(newline - data));
        } else {
            pendingOutput.append(data, newline);
            writeEntry("<<", pendingOutput.data(), pendingOutput.size());
            pendingOutput.clear();
        }
    }
    pendingOutput.append(data, end);
}

DebugLog& debugLog() {
    static DebugLog* const log = new DebugLog;
    return *log;
}

}  // namespace morvane
