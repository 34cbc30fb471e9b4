#ifdef _WIN32

#include <windows.h>

#include <cstring>

#include "driver/console.h"

namespace morvane {

namespace {

HANDLE nativeHandle(InputHandle handle) { return reinterpret_cast<HANDLE>(handle.native); }

// Input that cannot be peeked at (a Unix pipe under wine, a disk file) is
// read by a thread of its own into this one-slot buffer, so that the search
// can still test for waiting input. The thread only reads; the engine's work
// stays on the main thread. Everything here is plain static data with no
// destructor, because the reader may still be blocked when the process ends.
struct InputThread {
    HANDLE source = nullptr;
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    char slot[4096];
    std::size_t start = 0;
    std::size_t length = 0;
    bool ended = false;
};

InputThread inputThread;

bool readsThroughThread(InputHandle handle) {
    return inputThread.source != nullptr && inputThread.source == nativeHandle(handle);
}

DWORD WINAPI readInputLoop(void*) {
    InputThread& reader = inputThread;
    char chunk[sizeof reader.slot];
    for (;;) {
        DWORD count = 0;
        bool ok = ReadFile(reader.source, chunk, sizeof chunk, &count, nullptr) && count > 0;
        AcquireSRWLockExclusive(&reader.lock);
        if (ok) {
            std::memcpy(reader.slot, chunk, count);
            reader.start = 0;
            reader.length = count;
        } else {
            reader.ended = true;
        }
        WakeAllConditionVariable(&reader.changed);
        // Wait until the engine has taken it all: the next read may block.
        while (!reader.ended && reader.length > 0)
            SleepConditionVariableSRW(&reader.changed, &reader.lock, INFINITE, 0);
        bool ended = reader.ended;
        ReleaseSRWLockExclusive(&reader.lock);
        if (ended) return 0;
    }
}

void startInputThread(HANDLE source) {
    inputThread.source = source;
    HANDLE thread = CreateThread(nullptr, 0, readInputLoop, nullptr, 0, nullptr);
    if (thread == nullptr) {
        inputThread.source = nullptr;  // read directly, without the test during a search
        return;
    }
    CloseHandle(thread);
}

std::size_t takeFromThread(char* buffer, std::size_t capacity) {
    InputThread& reader = inputThread;
    AcquireSRWLockExclusive(&reader.lock);
    while (!reader.ended && reader.length == 0)
        SleepConditionVariableSRW(&reader.changed, &reader.lock, INFINITE, 0);
    std::size_t count = reader.length < capacity ? reader.length : capacity;
    std::memcpy(buffer, reader.slot + reader.start, count);
    reader.start += count;
    reader.length -= count;
    if (reader.length == 0) WakeAllConditionVariable(&reader.changed);
    ReleaseSRWLockExclusive(&reader.lock);
    return count;
}

bool threadHasInput() {
    InputThread& reader = inputThread;
    AcquireSRWLockShared(&reader.lock);
    bool waiting = reader.length > 0 || reader.ended;
    ReleaseSRWLockShared(&reader.lock);
    return waiting;
}

}  // namespace

InputHandle standardInputHandle() {
    InputHandle handle;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    handle.native = reinterpret_cast<std::intptr_t>(input);
    handle.present = input != nullptr && input != INVALID_HANDLE_VALUE;
    return handle;
}

bool setUpConsole(InputHandle handle) {
    DWORD mode = 0;
    if (!GetConsoleMode(nativeHandle(handle), &mode)) {
        DWORD count = 0;
        if (!PeekNamedPipe(nativeHandle(handle), nullptr, 0, nullptr, &count, nullptr) &&
            GetLastError() != ERROR_BROKEN_PIPE)
            startInputThread(nativeHandle(handle));
        return true;
    }
    SetConsoleMode(nativeHandle(handle),
                   mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(nativeHandle(handle));
    return false;
}

std::size_t readInput(InputHandle handle, char* buffer, std::size_t capacity) {
    if (readsThroughThread(handle)) return takeFromThread(buffer, capacity);
    DWORD count = 0;
    DWORD wanted = capacity > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity);
    if (!ReadFile(nativeHandle(handle), buffer, wanted, &count, nullptr)) return 0;
    return count;
}

bool isInputWaiting(InputHandle handle, bool isPipe) {
    if (readsThroughThread(handle)) return threadHasInput();
    DWORD count = 0;
    if (isPipe) {
        // A closed pipe is the end of input, which the read then sees.
        if (!PeekNamedPipe(nativeHandle(handle), nullptr, 0, nullptr, &count, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;
        return count > 0;
    }
    if (!GetNumberOfConsoleInputEvents(nativeHandle(handle), &count)) return false;
    return count > 0;
}

std::intptr_t standardOutputHandle() {
    return reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool writeOutput(std::intptr_t native, const char* data, std::size_t size) {
    HANDLE handle = reinterpret_cast<HANDLE>(native);
    while (size > 0) {
        DWORD wanted = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        DWORD count = 0;
        if (!WriteFile(handle, data, wanted, &count, nullptr)) return false;
        if (count == 0) {
            // A pipe in no-wait mode takes nothing while it is full.
            Sleep(1);
            continue;
        }
        data += count;
        size -= count;
    }
    return true;
}

}  // namespace morvane

#endif
