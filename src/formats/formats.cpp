// The one place that tells a format by its bytes: a table of magic numbers,
// read in order, and the decoder of each that this build links.
#include "formats/formats.h"

#include <cstring>

namespace {

#define READ_FORMATS "gzip, BGZF, zstd, xz and bzip2"
#define BUILT_WITHOUT(library, debian, fedora, brew)                                                               \
    "the package was built without " library "; install " debian " (Debian, Ubuntu), " fedora " (Fedora) or " brew \
    " (Homebrew) and reinstall Vantrel"

#ifdef VTL_HAVE_ZSTD
const file_format zstd = {"zstd", &zstd_by_libzstd, nullptr, walk_zstd_frames};
#else
const file_format zstd = {"zstd", nullptr, BUILT_WITHOUT("libzstd", "libzstd-dev", "libzstd-devel", "zstd"), nullptr};
#endif
#ifdef VTL_HAVE_LZMA
const file_format xz = {"xz", &xz_by_liblzma, nullptr, nullptr};
#else
const file_format xz = {"xz", nullptr, BUILT_WITHOUT("liblzma", "liblzma-dev", "xz-devel", "xz"), nullptr};
#endif
#ifdef VTL_HAVE_BZ2
const file_format bzip2 = {"bzip2", &bzip2_by_libbz2, nullptr, nullptr};
#else
const file_format bzip2 = {"bzip2", nullptr, BUILT_WITHOUT("libbz2", "libbz2-dev", "bzip2-devel", "bzip2"), nullptr};
#endif

#ifdef VTL_HAVE_ISAL
const file_format gzip = {"gzip", &gzip_by_isal, nullptr, nullptr};
#else
const file_format gzip = {"gzip", &gzip_by_zlib, nullptr, nullptr};
#endif
#ifdef VTL_HAVE_LIBDEFLATE
const file_format bgzf = {"BGZF", &bgzf_by_libdeflate, nullptr, walk_bgzf_blocks};
#else
const file_format bgzf = {"BGZF", gzip.decoder, nullptr, walk_bgzf_blocks};
#endif
const char *const NOT_READ = "Vantrel reads " READ_FORMATS " files and plain text";
const file_format lz4 = {"lz4", nullptr, NOT_READ, nullptr};
const file_format compress = {"Unix compress", nullptr, NOT_READ, nullptr};
const file_format lzip = {"lzip", nullptr, NOT_READ, nullptr};

struct magic {
    uint8_t bytes[6];
    size_t n;
    const file_format *format;
};

// BGZF before gzip: it is gzip with a block size in its header.
const magic MAGICS[] = {
    {{0x1f, 0x8b}, 2, &gzip},
    {{0x28, 0xb5, 0x2f, 0xfd}, 4, &zstd},
    {{0xfd, '7', 'z', 'X', 'Z', 0}, 6, &xz},
    {{'B', 'Z', 'h'}, 3, &bzip2},
    {{0x04, 0x22, 0x4d, 0x18}, 4, &lz4},
    {{0x1f, 0x9d}, 2, &compress},
    {{'L', 'Z', 'I', 'P'}, 4, &lzip},
};

const file_format *const KNOWN[] = {&gzip, &bgzf, &zstd, &xz, &bzip2, &lz4, &compress, &lzip};

// A zstd file may begin with a skippable frame: 0x184d2a50 to 0x184d2a5f.
bool skippable_frame(const uint8_t *head, size_t n)
{
    return n >= 4 && (head[0] & 0xf0) == 0x50 && head[1] == 0x2a && head[2] == 0x4d && head[3] == 0x18;
}

} // namespace

// A BGZF block: a gzip member whose extra field begins with the BC
// subfield, which holds the block's size less one.
uint64_t bgzf_block_bytes(const uint8_t *head)
{
    const bool bgzf = head[0] == 0x1f && head[1] == 0x8b && head[2] == 8 && (head[3] & 4) != 0 && head[12] == 'B' &&
                      head[13] == 'C' && head[14] == 2 && head[15] == 0;
    return bgzf ? uint64_t{head[16]} + (uint64_t{head[17]} << 8) + 1 : 0;
}

const file_format *format_of(const uint8_t *head, size_t n)
{
    if (n >= FORMAT_HEAD_BYTES && bgzf_block_bytes(head) > 0)
        return &bgzf;
    if (skippable_frame(head, n))
        return &zstd;
    for (const magic &each : MAGICS)
        if (n >= each.n && std::memcmp(head, each.bytes, each.n) == 0)
            return each.format;
    return nullptr;
}

const file_format *const *known_formats(size_t *n)
{
    *n = sizeof KNOWN / sizeof KNOWN[0];
    return KNOWN;
}
