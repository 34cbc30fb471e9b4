/*
 * Collects characters in a fixed array and hands them to writeOutput when it fills up or the
 * stream is flushed, logging the same bytes first.
 */
#include "driver/output_buffer.h"

#include "driver/console.h"
#include "driver/debug_log.h"

namespace morvane {

OutputBuffer::OutputBuffer(std::intptr_t native) : handle(native) { setp(buffer, buffer + Capacity); }

bool OutputBuffer::flushBuffer() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    // Emptied before the write: a block that fails is dropped, not sent again by the next flush.
    setp(buffer, buffer + Capacity);
    if (size == 0) return true;
    debugLog().sent(buffer, size);
    return writeOutput(handle, buffer, size);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!flushBuffer()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int OutputBuffer::sync() { return flushBuffer() ? 0 : -1; }

}  // namespace morvane
