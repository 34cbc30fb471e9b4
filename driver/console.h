// The engine's standard input as the platform gives it: the handle, whether
// it is a pipe or a file, the start-up set-up, raw reads and a test for
// waiting input that never blocks; and the raw writes to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane {

struct InputHandle {
    std::intptr_t native = 0;  // a file descriptor or an operating-system handle
    bool present = false;
};

// Also makes the process ignore the interrupt a GUI may send it.
InputHandle standardInputHandle();

// True when input is not an interactive console. On a console, switches off
// window and mouse input where the platform has them and throws away input
// queued before start-up. Input that the platform cannot test without
// reading is from then on read ahead by a thread that does nothing else.
bool setUpConsole(InputHandle handle);

// Blocks until at least one byte arrives; 0 at end of input or on an error.
std::size_t readInput(InputHandle handle, char* buffer, std::size_t capacity);

// Whether input (or its end, such as a closed pipe) is waiting. Never
// blocks; any other failing call counts as nothing waiting.
bool isInputWaiting(InputHandle handle, bool isPipe);

// The native handle of standard output.
std::intptr_t standardOutputHandle();

// Writes all of data, however the pipe takes it: in parts, retried after
// an interruption, and, when the pipe is full (a non-blocking one says so
// instead of waiting), once the reader has made room. False only when the
// output is gone or broken.
bool writeOutput(std::intptr_t native, const char* data, std::size_t size);

}  // namespace morvane
