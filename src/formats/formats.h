// The formats a file's bytes can be in, told by its first bytes and never
// by its name, with the decoder this build reads each with. Plain text is
// every file that begins as none of them does.
#ifndef VANTREL_FORMATS_H
#define VANTREL_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "formats/decoder.h"

// Bytes enough to tell a format, to find a BGZF block's size and to read
// the longest header of a zstd frame.
constexpr size_t FORMAT_HEAD_BYTES = 18;

// A walk over the headers of a file of units that decode on their own
// (BGZF blocks, zstd frames), which finds where each begins and decodes
// none: plain data, moved one header at a time by its format.
struct unit_walk {
    uint64_t at;   // of the next header
    bool inside;   // of a unit: the next header is one of its blocks
    bool checksum; // the unit ends with 4 bytes of checksum
};

enum class walk_step {
    unit_ended, // walk->at begins the next unit, if the file goes on
    inside,     // walk->at is the next header inside the unit
    file_ended, // the file ends, or ends in padding, where a unit would begin
    broken,     // the header is none of the format's, or the file ends in it
};

struct file_format {
    const char *name;
    const decoder_kind *decoder; // null when this build does not read it
    const char *refusal;         // why not, when it does not
    // For a format of units that decode on their own: moves the walk past
    // the header whose first n bytes (FORMAT_HEAD_BYTES, fewer at the
    // file's end) are at head. Null for a format decoded from its start.
    walk_step (*walk)(unit_walk *walk, const uint8_t *head, size_t n);
};

// The format of a file that begins with the n bytes at head; null for text.
const file_format *format_of(const uint8_t *head, size_t n);

// Every format a build knows, those it reads first.
const file_format *const *known_formats(size_t *n);

// The size of the BGZF block a head of FORMAT_HEAD_BYTES begins, else 0.
uint64_t bgzf_block_bytes(const uint8_t *head);

// The walks of BGZF's blocks and of zstd's frames, skippable ones included.
walk_step walk_bgzf_blocks(unit_walk *walk, const uint8_t *head, size_t n);
walk_step walk_zstd_frames(unit_walk *walk, const uint8_t *head, size_t n);

extern const decoder_kind gzip_by_zlib;
#ifdef VTL_HAVE_ISAL
extern const decoder_kind gzip_by_isal;
#endif
#ifdef VTL_HAVE_LIBDEFLATE
extern const decoder_kind bgzf_by_libdeflate;
#endif
#ifdef VTL_HAVE_ZSTD
extern const decoder_kind zstd_by_libzstd;
#endif
#ifdef VTL_HAVE_LZMA
extern const decoder_kind xz_by_liblzma;
#endif
#ifdef VTL_HAVE_BZ2
extern const decoder_kind bzip2_by_libbz2;
#endif

#endif
