/*
 * Loads a whole file into a string, or only tests that it could be opened, within a byte limit.
 * Both entry points go through one helper that opens the path and then examines the open
 * descriptor rather than the path, so the file that was checked is the one that gets read. The
 * helper hands back a descriptor its caller must close, or -1 with the reason filled in.
 */
#include "engine/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace eng {

namespace {

// Whole multiples of 1024 * 1024 print as MB, so 16777216 gives "16 MB" and 1500 gives "1500
// bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Opens without blocking (a FIFO with no writer would wait forever) and checks what it is.
int OpenChecked(const std::string& path, std::size_t maxBytes, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errno == ENOENT ? "does not exist" : std::string("cannot be read: ") + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // Only the last branch returns the descriptor; the others set the reason and fall through to
    // the close. A size exactly equal to maxBytes passes.
    if (::fstat(fd, &st) != 0) {
        *error = std::string("cannot be read: ") + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        *error = "is a directory, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        *error = "is not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        *error = "is larger than " + SizeText(maxBytes);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

Result<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes) {
    std::string why;
    int fd = OpenChecked(path, maxBytes, &why);
    if (fd < 0) return Fail(why);
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // It may have grown since it was looked at.
        if (out.size() > maxBytes) {
            why = "is larger than " + SizeText(maxBytes);
            break;
        }
    }
    ::close(fd);
    // A failure part way discards what was already read; callers never get a truncated text.
    if (!why.empty()) return Fail(why);
    return out;
}

Result<> CheckTextFile(const std::string& path, std::size_t maxBytes) {
    std::string why;
    int fd = OpenChecked(path, maxBytes, &why);
    if (fd < 0) return Fail(why);
    ::close(fd);
    return Ok();
}

}  // namespace eng
