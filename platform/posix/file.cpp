/*
 * Wraps a POSIX descriptor in a heap record the caller must close; the descriptor holds the
 * position that seeks set and reads advance.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

struct InputFile {
    int descriptor;
};

InputFile* OpenInputFile(const char* name) {
    if (!name) return nullptr;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto* file = static_cast<InputFile*>(std::malloc(sizeof(InputFile)));
    if (!file) {
        close(fd);
        return nullptr;
    }
    file->descriptor = fd;
    return file;
}

bool SeekInputFile(InputFile* file, uint64_t offset) {
    // off_t is signed, so an offset past INT64_MAX would turn negative.
    if (!file || offset > uint64_t(INT64_MAX)) return false;
    return lseek(file->descriptor, off_t(offset), SEEK_SET) >= 0;
}

uint32_t ReadInputFile(InputFile* file, void* destination, uint32_t count) {
    if (!file) return 0;
    uint32_t done = 0;
    // read() may deliver less than asked before the end of the file.
    while (done < count) {
        ssize_t got = read(file->descriptor, static_cast<char*>(destination) + done, count - done);
        // A signal interrupted read before any byte came, so retry; end of file or another error
        // keeps the bytes so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += uint32_t(got);
    }
    return done;
}

void CloseInputFile(InputFile* file) {
    if (!file) return;
    close(file->descriptor);
    std::free(file);
}
