/*
 * Writes a game as PGN to name.tmp and puts it in place of the target only once writing, closing
 * and the replay of the moves have succeeded, so a failed save leaves the old file as it was. An
 * empty string means success; otherwise the text says what failed.
 */
#include "record/game_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "record/pgn.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace morvane {

namespace {

std::string reason(const char* what, const std::string& file, int error) {
    std::string text = std::string(what) + " " + file;
    if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

// Replaces `target` by `source` in one step, also where the target exists.
bool replaceFile(const std::string& source, const std::string& target) {
#if defined(_WIN32)
    // Without this flag the Windows call refuses an existing target.
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(source.c_str(), target.c_str()) == 0;
#endif
}

}  // namespace

std::string saveGameFile(const Board& board, const std::string& name) {
    const std::string partial = name + ".tmp";
    errno = 0;
    std::ofstream file(partial, std::ios::out | std::ios::trunc);
    if (!file) return reason("cannot create", partial, errno);
    const bool complete = writePgn(board, file);
    file.flush();
    // Kept before close() and remove(), which may change errno.
    const int writeError = errno;
    const bool written = static_cast<bool>(file);
    file.close();
    if (!written || file.fail()) {
        std::remove(partial.c_str());
        return reason("cannot write", partial, writeError);
    }
    if (!complete) {
        std::remove(partial.c_str());
        return "a move of the game does not replay";
    }
    // Clears a stale cause: MoveFileExA reports through GetLastError, and reason() leaves out a
    // zero.
    errno = 0;
    if (!replaceFile(partial, name)) {
        const int error = errno;
        std::remove(partial.c_str());
        return reason("cannot replace", name, error);
    }
    return {};
}

}  // namespace morvane
