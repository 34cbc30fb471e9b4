// What the driver fuzz targets put in place of the engine's standard output:
// a sink that hands each finished line to a check, and that may fail after
// some bytes (the stream then refuses every later write) or stall on each
// line (a GUI slow to read), so the write paths meet both. Also the checks
// of a move the engine sends, by a legality test of the fuzz support's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <thread>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "fuzz_support.h"
#include "movegen/escape_generator.h"
#include "movegen/moves_generator.h"

namespace morvane::fuzz {

enum class SinkMode { Normal, Failing, Stalling };

class LineSink : public std::streambuf {
  public:
    using LineCheck = std::function<void(const std::string&)>;

    // The mode comes from the input's length, so the corpus keeps its form
    // and the fuzzer reaches every mode by changing the length alone.
    void start(size_t inputSize, LineCheck check) {
        mode = inputSize % 8 == 7   ? SinkMode::Failing
               : inputSize % 8 == 6 ? SinkMode::Stalling
                                    : SinkMode::Normal;
        failAfter = (inputSize * 131) % 4000;
        written = 0;
        current.clear();
        all.clear();
        onLine = std::move(check);
    }
    SinkMode sinkMode() const { return mode; }
    // Everything accepted, for the report of a fault.
    const std::string& text() const { return all; }

  protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize accepted = 0;
        for (; accepted < n; ++accepted) {
            if (mode == SinkMode::Failing && written >= failAfter) break;
            ++written;
            all += s[accepted];
            if (s[accepted] != '\n') {
                current += s[accepted];
                continue;
            }
            if (mode == SinkMode::Stalling) std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (onLine) onLine(current);
            current.clear();
        }
        return accepted;
    }

  private:
    SinkMode mode = SinkMode::Normal;
    size_t failAfter = 0;
    size_t written = 0;
    std::string current;
    std::string all;
    LineCheck onLine;
};

// Whether the coordinate text is a legal move of the board's position,
// judged by an attack test of the fuzz support's own (the check-escape
// generator lists the moves in check). The draw rules are left aside: a
// UCI GUI may play on after them.
inline bool isLegalMoveText(const Board& board, const std::string& text) {
    char fen[128];
    UndoInfo storage[8];
    Board copy(storage);
    copy.ruleDrawsDisabled = true;
    if (!board.toFen(fen) || !copy.setFromFen(fen) || isGameOver(copy.state)) return false;
    char listed[CoordinateBufferSize];
    if (copy.checkCount > 0) {
        EscapeGenerator escapes(NullMove, copy, 0, 0);
        for (;;) {
            const Move& move = escapes.nextMove();
            if (move.to < 0) return false;
            if (formatCoordinateMove(move, listed, false) && text == listed) return keepsKingSafe(copy, move);
        }
    }
    MovesGenerator all(copy);
    for (int i = 0; i < all.count; ++i) {
        const Move& move = all.moves[i];
        if (formatCoordinateMove(move, listed, false) && text == listed && keepsKingSafe(copy, move))
            return true;
    }
    return false;
}

// Whether the side to move has any legal move, by the same test.
inline bool hasLegalMove(const Board& board) {
    char fen[128];
    UndoInfo storage[8];
    Board copy(storage);
    copy.ruleDrawsDisabled = true;
    if (!board.toFen(fen) || !copy.setFromFen(fen)) return false;
    if (isGameOver(copy.state)) return false;
    MovesGenerator all(copy);
    for (int i = 0; i < all.count; ++i)
        if (keepsKingSafe(copy, all.moves[i])) return true;
    return false;
}

}  // namespace morvane::fuzz
