#ifdef _WIN32

#include <windows.h>

#include "driver/console.h"

namespace morvane {

namespace {

HANDLE nativeHandle(InputHandle handle) { return reinterpret_cast<HANDLE>(handle.native); }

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
    if (!GetConsoleMode(nativeHandle(handle), &mode)) return true;
    SetConsoleMode(nativeHandle(handle),
                   mode & ~static_cast<DWORD>(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
    FlushConsoleInputBuffer(nativeHandle(handle));
    return false;
}

std::size_t readInput(InputHandle handle, char* buffer, std::size_t capacity) {
    DWORD count = 0;
    DWORD wanted = capacity > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity);
    if (!ReadFile(nativeHandle(handle), buffer, wanted, &count, nullptr)) return 0;
    return count;
}

bool isInputWaiting(InputHandle handle, bool isPipe) {
    DWORD count = 0;
    if (isPipe) {
        if (!PeekNamedPipe(nativeHandle(handle), nullptr, 0, nullptr, &count, nullptr)) return false;
        return count > 0;
    }
    if (!GetNumberOfConsoleInputEvents(nativeHandle(handle), &count)) return false;
    return count > 0;
}

}  // namespace morvane

#endif
