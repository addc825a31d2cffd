// The headers that say where the next unit of a file begins, read without
// decoding: a BGZF block's holds its size; a zstd frame's says how long
// its own header is, then each of its blocks' 3 bytes give that block's
// size, the last marked, and a skippable frame's give its size.
#include "formats/formats.h"

namespace {

// No block of a zstd frame holds more than 128 KiB, compressed or not.
constexpr uint32_t ZSTD_MOST_BLOCK_BYTES = uint32_t{1} << 17;

uint32_t little_endian(const uint8_t *bytes, unsigned n)
{
    uint32_t value = 0;
    for (unsigned i = n; i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

bool zstd_magic(const uint8_t *head)
{
    return head[0] == 0x28 && head[1] == 0xb5 && head[2] == 0x2f && head[3] == 0xfd;
}

bool skippable_magic(const uint8_t *head)
{
    return (head[0] & 0xf0) == 0x50 && head[1] == 0x2a && head[2] == 0x4d && head[3] == 0x18;
}

// A frame's header: the magic number, the descriptor byte, then the window
// byte unless the frame is one segment, the dictionary's id and the
// content's size, each as long as the descriptor says.
walk_step walk_frame_header(unit_walk *walk, const uint8_t *head, size_t n)
{
    if (n == 0)
        return walk_step::file_ended;
    if (n >= 8 && skippable_magic(head)) {
        walk->at += 8 + uint64_t{little_endian(head + 4, 4)};
        return walk_step::unit_ended;
    }
    if (n < 5 || !zstd_magic(head) || (head[4] & 0x08) != 0)
        return walk_step::broken;
    const uint8_t descriptor = head[4];
    const bool one_segment = (descriptor & 0x20) != 0;
    static const unsigned DICTIONARY_BYTES[] = {0, 1, 2, 4};
    static const unsigned SIZE_BYTES[] = {0, 2, 4, 8};
    const unsigned size_flag = descriptor >> 6;
    const unsigned size_bytes = size_flag == 0 && one_segment ? 1 : SIZE_BYTES[size_flag];
    const size_t header = 5 + (one_segment ? 0 : 1) + DICTIONARY_BYTES[descriptor & 3] + size_bytes;
    if (n < header)
        return walk_step::broken;
    walk->at += header;
    walk->inside = true;
    walk->checksum = (descriptor & 0x04) != 0;
    return walk_step::inside;
}

// A block's header: whether it is the frame's last, its type (raw, one
// byte repeated, compressed, or the reserved type) and its size, which
// for a repeated byte is the text's and the block holds one byte.
walk_step walk_block_header(unit_walk *walk, const uint8_t *head, size_t n)
{
    if (n < 3)
        return walk_step::broken;
    const uint32_t header = little_endian(head, 3);
    const unsigned type = (header >> 1) & 3;
    const uint32_t size = header >> 3;
    if (type == 3 || size > ZSTD_MOST_BLOCK_BYTES)
        return walk_step::broken;
    walk->at += 3 + (type == 1 ? 1 : uint64_t{size});
    if ((header & 1) == 0)
        return walk_step::inside;
    walk->at += walk->checksum ? 4 : 0;
    walk->inside = false;
    return walk_step::unit_ended;
}

} // namespace

// Zero bytes after the last block are padding, which the decoder checks
// to the end.
walk_step walk_bgzf_blocks(unit_walk *walk, const uint8_t *head, size_t n)
{
    if (n == 0 || head[0] == 0)
        return walk_step::file_ended;
    const uint64_t size = n == FORMAT_HEAD_BYTES ? bgzf_block_bytes(head) : 0;
    if (size == 0)
        return walk_step::broken;
    walk->at += size;
    return walk_step::unit_ended;
}

walk_step walk_zstd_frames(unit_walk *walk, const uint8_t *head, size_t n)
{
    return walk->inside ? walk_block_header(walk, head, n) : walk_frame_header(walk, head, n);
}
