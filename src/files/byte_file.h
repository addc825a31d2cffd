// A file opened for counting its bytes: regular files and block devices
// only, so that nothing is read from a directory, a FIFO or a device that
// never ends. Plain data without a destructor: it stays alive across R calls
// that may jump, and whoever holds it closes it.
#ifndef VANTREL_BYTE_FILE_H
#define VANTREL_BYTE_FILE_H

#include <cstddef>
#include <cstdint>

struct byte_file {
    int descriptor;
    // The size when it was opened; 0 where the system does not tell it.
    uint64_t size;
    // Fewer blocks are stored than the size needs: the file may have holes.
    bool sparse;
    // No block at all is stored: where the system reports holes, all hole.
    bool unstored;
};

// Why a file was not opened for counting.
enum class open_outcome {
    opened,
    failed,            // the system refused: see the error number
    directory,
    fifo,
    character_device,
    socket,
    other_kind,
};

// Opens `path` (UTF-8 on Windows, the native encoding elsewhere) without
// reading any of it. On `failed`, *error holds the system's error number.
open_outcome open_byte_file(const char *path, byte_file *file, int *error);

// What a refused kind of file is, for a message: "a directory".
const char *refused_kind(open_outcome outcome);

// Reads once, up to n bytes at `offset` into buffer, leaving the file's
// own offset alone, so that several threads may read one descriptor: how
// many, which may be fewer than n before the end (procfs, signals) and 0
// only at the end; or -1 with the system's error number in *error. EINTR
// says that a signal came first: the caller may check for an interrupt and
// read on (see interrupt_restart.h for why one comes).
long long read_byte_file(const byte_file *file, uint8_t *buffer, size_t n, uint64_t offset, int *error);

// What the system says of the data after an offset.
enum class data_outcome {
    found,       // [*begin, *end) holds data; the bytes before *begin are a hole
    unsupported, // the system or the file system does not tell: read everything
    failed,      // see the error number
};

// The first data extent at or after `offset`, where the system reports holes
// (Linux, macOS, FreeBSD; never on Windows). With no data after `offset`,
// *begin and *end are both the file's end as it is now, which may be before
// `offset` if the file shrank. Safe from several threads at once: the
// offset that lseek moves is one that no read uses.
data_outcome find_data(const byte_file *file, uint64_t offset, uint64_t *begin, uint64_t *end, int *error);

void close_byte_file(byte_file *file);

#endif
