// Reading files on Win32.
#include "platform/file.h"

#include <windows.h>

#include <new>

// Wraps a Win32 file handle for sequential reading with seeks from the start; the InputFile from
// OpenInputFile owns the handle until CloseInputFile.
struct InputFile {
    HANDLE handle;
};

InputFile* OpenInputFile(const char* name) {
    if (!name) return nullptr;
    HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null.
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    InputFile* file = new (std::nothrow) InputFile{handle};
    if (!file) CloseHandle(handle);
    return file;
}

bool SeekInputFile(InputFile* file, uint64_t offset) {
    // The Win32 distance is signed, so a larger offset would turn negative.
    if (!file || offset > uint64_t(INT64_MAX)) return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file->handle, distance, nullptr, FILE_BEGIN) != FALSE;
}

// Returns the bytes actually read; a count below the one asked for means end of file or a failed
// read, with no distinction.
uint32_t ReadInputFile(InputFile* file, void* destination, uint32_t count) {
    if (!file) return 0;
    uint32_t done = 0;
    // A read may deliver less than asked before the end of the file.
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(file->handle, static_cast<char*>(destination) + done, count - done, &got,
                      nullptr) ||
            got == 0)
            break;
        done += got;
    }
    return done;
}

void CloseInputFile(InputFile* file) {
    if (!file) return;
    CloseHandle(file->handle);
    delete file;
}
