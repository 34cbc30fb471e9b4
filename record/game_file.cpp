#include "record/game_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "record/pgn.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace morvane {

namespace {

std::string reason(const char* what, const std::string& file, int error) {
    std::string text = std::string(what) + " " + file;
    if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

// The temporary file is always a new one: whatever has the name already (a
// file left by a crash, a link planted there) is removed, not written
// through, and a name that comes back meanwhile makes the save fail.
// Returns 0 on success, else the error.
#if defined(_WIN32)
int errorOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return ENOENT;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

int writeNewFile(const std::string& path, const std::string& text, bool& created) {
    DeleteFileA(path.c_str());
    // CREATE_NEW refuses any name that exists; the reparse-point flag keeps
    // a link from being followed.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errorOf(GetLastError());
    created = true;
    std::size_t done = 0;
    int error = 0;
    while (done < text.size() && error == 0) {
        DWORD written = 0;
        const std::size_t left = text.size() - done;
        const DWORD chunk = left > (1u << 20) ? DWORD(1u << 20) : DWORD(left);
        if (!WriteFile(file, text.data() + done, chunk, &written, nullptr) || written == 0)
            error = errorOf(GetLastError());
        done += written;
    }
    if (!CloseHandle(file) && error == 0) error = errorOf(GetLastError());
    return error;
}

// Replaces `target` by `source` in one step, also where the target exists.
bool replaceFile(const std::string& source, const std::string& target) {
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFile(const std::string& path) { DeleteFileA(path.c_str()); }
#else
int writeNewFile(const std::string& path, const std::string& text, bool& created) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    created = true;
    std::size_t done = 0;
    int error = 0;
    while (done < text.size() && error == 0) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written > 0)
            done += std::size_t(written);
        else if (written == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Replaces `target` by `source` in one step, also where the target exists;
// a link at `target` is replaced, never followed.
bool replaceFile(const std::string& source, const std::string& target) {
    return std::rename(source.c_str(), target.c_str()) == 0;
}

void removeFile(const std::string& path) { unlink(path.c_str()); }
#endif

}  // namespace

std::string saveGameFile(const Board& board, const std::string& name) {
    std::ostringstream game;
    if (!writePgn(board, game)) return "a move of the game does not replay";
    const std::string partial = name + ".tmp";
    bool created = false;
    const int error = writeNewFile(partial, game.str(), created);
    if (error != 0) {
        // Only a file this save made is removed.
        if (created) removeFile(partial);
        return reason(created ? "cannot write" : "cannot create", partial, error);
    }
    errno = 0;
    if (!replaceFile(partial, name)) {
        const int replaceError = errno;
        removeFile(partial);
        return reason("cannot replace", name, replaceError);
    }
    return {};
}

}  // namespace morvane
