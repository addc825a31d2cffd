// Opening, reading and closing a file by the system's own calls, so that a
// descriptor is all there is to close and every failure has its errno.
#include "files/byte_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __APPLE__
#include <sys/disk.h>
#include <sys/ioctl.h>
#endif

namespace {

// The kind of file a stat result describes, as far as counting cares.
open_outcome kind_of(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return open_outcome::opened;
#ifdef S_IFBLK
    case S_IFBLK:
        return open_outcome::opened;
#endif
    case S_IFDIR:
        return open_outcome::directory;
#ifdef S_IFIFO
    case S_IFIFO:
        return open_outcome::fifo;
#endif
    case S_IFCHR:
        return open_outcome::character_device;
#ifdef S_IFSOCK
    case S_IFSOCK:
        return open_outcome::socket;
#endif
    default:
        return open_outcome::other_kind;
    }
}

#ifdef _WIN32

// Windows names files in UTF-16: the wide calls reach every name, the
// narrow ones only those of the current code page.
wchar_t *wide_path(const char *path)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    wchar_t *wide = static_cast<wchar_t *>(std::malloc(sizeof(wchar_t) * length));
    if (wide != nullptr)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, length);
    return wide;
}

// A directory cannot be opened by _wopen at all (EACCES), so its kind is
// asked of the name first.
open_outcome open_wide(const wchar_t *path, byte_file *file, int *error)
{
    struct _stat64 status;
    if (_wstat64(path, &status) != 0) {
        *error = errno;
        return open_outcome::failed;
    }
    if (kind_of(status.st_mode) != open_outcome::opened)
        return kind_of(status.st_mode);
    const int descriptor = _wopen(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        *error = errno;
        return open_outcome::failed;
    }
    if (_fstat64(descriptor, &status) != 0) {
        *error = errno;
        _close(descriptor);
        return open_outcome::failed;
    }
    // The name may have been replaced between the two looks.
    if (kind_of(status.st_mode) != open_outcome::opened) {
        _close(descriptor);
        return kind_of(status.st_mode);
    }
    file->descriptor = descriptor;
    file->size = static_cast<uint64_t>(status.st_size);
    file->sparse = false;
    file->unstored = false;
    return open_outcome::opened;
}

#else

// A block device's size is not in its stat result.
uint64_t block_device_size(int descriptor)
{
#ifdef __APPLE__
    uint32_t block_size = 0;
    uint64_t blocks = 0;
    if (ioctl(descriptor, DKIOCGETBLOCKSIZE, &block_size) == 0 &&
        ioctl(descriptor, DKIOCGETBLOCKCOUNT, &blocks) == 0)
        return blocks * block_size;
    return 0;
#else
    const off_t end = lseek(descriptor, 0, SEEK_END);
    lseek(descriptor, 0, SEEK_SET);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
#endif
}

#endif

} // namespace

open_outcome open_byte_file(const char *path, byte_file *file, int *error)
{
#ifdef _WIN32
    wchar_t *wide = wide_path(path);
    if (wide == nullptr) {
        *error = EINVAL;
        return open_outcome::failed;
    }
    const open_outcome outcome = open_wide(wide, file, error);
    std::free(wide);
    return outcome;
#else
    // The kind is asked of the name before anything is opened: opening a
    // FIFO, even without blocking, releases a writer waiting on its other
    // end, and a socket cannot be opened at all.
    struct stat status;
    if (stat(path, &status) != 0) {
        *error = errno;
        return open_outcome::failed;
    }
    if (kind_of(status.st_mode) != open_outcome::opened)
        return kind_of(status.st_mode);
    // Non-blocking, should the name have become a FIFO since; no
    // controlling terminal from a tty.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#ifdef O_CLOEXEC
    flags |= O_CLOEXEC;
#endif
    const int descriptor = open(path, flags);
    if (descriptor < 0) {
        *error = errno;
        return open_outcome::failed;
    }
    if (fstat(descriptor, &status) != 0) {
        *error = errno;
        close(descriptor);
        return open_outcome::failed;
    }
    // The name may have been replaced between the two looks.
    const open_outcome kind = kind_of(status.st_mode);
    if (kind != open_outcome::opened) {
        close(descriptor);
        return kind;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL); // a larger read-ahead from disk
#endif
    file->descriptor = descriptor;
    file->size = S_ISBLK(status.st_mode) ? block_device_size(descriptor) : static_cast<uint64_t>(status.st_size);
    // As GNU cp asks: a file that stores all its bytes has no hole to find.
    file->sparse = S_ISREG(status.st_mode) &&
                   static_cast<uint64_t>(status.st_blocks) * 512 < static_cast<uint64_t>(status.st_size);
    file->unstored = file->sparse && status.st_blocks == 0;
    return open_outcome::opened;
#endif
}

const char *refused_kind(open_outcome outcome)
{
    switch (outcome) {
    case open_outcome::directory:
        return "a directory";
    case open_outcome::fifo:
        return "a FIFO";
    case open_outcome::character_device:
        return "a character device";
    case open_outcome::socket:
        return "a socket";
    default:
        return "neither a regular file nor a block device";
    }
}

long long read_byte_file(const byte_file *file, uint8_t *buffer, size_t n, uint64_t offset, int *error)
{
#ifdef _WIN32
    // A read at an offset of its own: ReadFile given one in an OVERLAPPED
    // on a handle opened for synchronous reads.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file->descriptor));
    if (!ReadFile(handle, buffer, static_cast<DWORD>(n < INT_MAX ? n : INT_MAX), &got, &at)) {
        const DWORD reason = GetLastError();
        if (reason == ERROR_HANDLE_EOF)
            return 0;
        *error = reason == ERROR_ACCESS_DENIED ? EACCES : EIO;
        return -1;
    }
#else
    const ssize_t got = pread(file->descriptor, buffer, n, static_cast<off_t>(offset));
    if (got < 0) {
        *error = errno;
        return -1;
    }
#endif
    return static_cast<long long>(got);
}

#if defined(SEEK_DATA) && defined(SEEK_HOLE) && !defined(_WIN32)

namespace {

bool tells_no_holes(int reason)
{
#ifdef EOPNOTSUPP
    if (reason == EOPNOTSUPP)
        return true;
#endif
    return reason == EINVAL || reason == ENOTSUP;
}

} // namespace

data_outcome find_data(const byte_file *file, uint64_t offset, uint64_t *begin, uint64_t *end, int *error)
{
    const off_t data = lseek(file->descriptor, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        const int reason = errno;
        // No data from the start of a file that has some is a file system
        // that cannot tell, unless the file stores no block at all.
        if (tells_no_holes(reason) || (reason == ENXIO && offset == 0 && file->size > 0 && !file->unstored))
            return data_outcome::unsupported;
        if (reason != ENXIO) {
            *error = reason;
            return data_outcome::failed;
        }
        // No data after `offset`: the rest of the file, whatever it is now, is a hole.
        const off_t size = lseek(file->descriptor, 0, SEEK_END);
        if (size < 0) {
            *error = errno;
            return data_outcome::failed;
        }
        *begin = *end = static_cast<uint64_t>(size);
        return data_outcome::found;
    }
    const off_t hole = lseek(file->descriptor, data, SEEK_HOLE);
    if (hole < 0) {
        *error = errno;
        return data_outcome::failed;
    }
    *begin = static_cast<uint64_t>(data);
    *end = static_cast<uint64_t>(hole);
    return data_outcome::found;
}

#else

data_outcome find_data(const byte_file *, uint64_t, uint64_t *, uint64_t *, int *)
{
    return data_outcome::unsupported;
}

#endif

void close_byte_file(byte_file *file)
{
    if (file->descriptor < 0)
        return;
#ifdef _WIN32
    _close(file->descriptor);
#else
    close(file->descriptor);
#endif
    file->descriptor = -1;
}
