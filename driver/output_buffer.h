// Standard output's stream buffer: a stream library's own gives up for good
// at the first write a full non-blocking pipe refuses, and the engine's
// moves would never arrive. This one hands every flush to writeOutput,
// which waits for the pipe to drain.
#pragma once

#include <cstdint>
#include <streambuf>

namespace morvane {

class OutputBuffer : public std::streambuf {
  public:
    explicit OutputBuffer(std::intptr_t native);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    static constexpr int Capacity = 8192;

    bool flushBuffer();

    std::intptr_t handle;
    char buffer[Capacity];
};

}  // namespace morvane
