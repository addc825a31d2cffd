#include "formats/block_cuts.h"

unsigned cut_at_blocks(const byte_file &file, const file_format &format, uint64_t length, unsigned parts,
                       uint64_t *edges)
{
    unsigned found = 1;
    edges[0] = 0;
    uint64_t at = 0;
    uint8_t head[FORMAT_HEAD_BYTES];
    while (found < parts) {
        int reason = 0;
        if (read_byte_file(&file, head, sizeof head, at, &reason) != static_cast<long long>(sizeof head))
            break;
        const uint64_t size = format.block_bytes(head);
        if (size == 0)
            break;
        // The share of the next part begins here or before.
        if (at > 0 && at >= length / parts * found)
            edges[found++] = at;
        at += size;
    }
    edges[found] = UINT64_MAX;
    return found;
}
