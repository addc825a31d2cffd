// The formats a file's bytes can be in, told by its first bytes and never
// by its name, with the decoder this build reads each with. Plain text is
// every file that begins as none of them does.
#ifndef VANTREL_FORMATS_H
#define VANTREL_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "formats/decoder.h"

// Bytes enough to tell a format and to find a BGZF block's size.
constexpr size_t FORMAT_HEAD_BYTES = 18;

struct file_format {
    const char *name;
    const decoder_kind *decoder; // null when this build does not read it
    const char *refusal;         // why not, when it does not
    // For a format of blocks that decode on their own: the size of the
    // block a head of FORMAT_HEAD_BYTES begins, 0 when it begins none.
    uint64_t (*block_bytes)(const uint8_t *head);
};

// The format of a file that begins with the n bytes at head; null for text.
const file_format *format_of(const uint8_t *head, size_t n);

// Every format a build knows, those it reads first.
const file_format *const *known_formats(size_t *n);

// The size of the BGZF block a head of FORMAT_HEAD_BYTES begins, else 0.
uint64_t bgzf_block_bytes(const uint8_t *head);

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
