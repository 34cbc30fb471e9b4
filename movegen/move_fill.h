// Writing one generated move into a list slot.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/types.h"

namespace morvane {

// from, to, captured and promotion packed as Move::identity packs them.
constexpr uint32_t packedIdentity(int from, int to, int captured, int promotion) {
    return uint32_t(uint8_t(from)) | (uint32_t(uint8_t(to)) << 8) | (uint32_t(uint8_t(captured)) << 16) |
           (uint32_t(uint8_t(promotion)) << 24);
}

// A whole move from its packed identity, its flags and its score, with extra
// 0: two stores where the fields take seven.
inline void writeMove(Move& move, uint32_t identity, uint16_t flags, int32_t score) {
    static_assert(offsetof(Move, flags) == 4 && offsetof(Move, extra) == 6 && offsetof(Move, score) == 8);
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t head = uint64_t(identity) | (uint64_t(flags) << 32);
        std::memcpy(reinterpret_cast<char*>(&move), &head, sizeof head);
        std::memcpy(reinterpret_cast<char*>(&move) + offsetof(Move, score), &score, sizeof score);
    } else {
        move.from = int8_t(identity);
        move.to = int8_t(identity >> 8);
        move.captured = int8_t(identity >> 16);
        move.promotion = int8_t(identity >> 24);
        move.flags = flags;
        move.extra = 0;
        move.score = score;
    }
}

// The four identifying fields and no flags: list slots beyond the terminator
// hold nothing worth keeping (they are not value-initialised).
inline void fillMove(Move& move, int from, int to, int captured, int promotion) {
    move.from = int8_t(from);
    move.to = int8_t(to);
    move.captured = int8_t(captured);
    move.promotion = int8_t(promotion);
    move.flags = 0;
    move.extra = 0;
    move.score = 0;
}

}  // namespace morvane
