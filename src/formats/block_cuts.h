// Where the parts of a file of blocks that decode on their own may begin:
// the blocks are found by their headers alone, none decoded.
#ifndef VANTREL_BLOCK_CUTS_H
#define VANTREL_BLOCK_CUTS_H

#include <cstdint>

#include "files/byte_file.h"
#include "formats/formats.h"

// Sets edges[0 .. parts] to the offsets where `parts` parts of the file
// begin, each at the first block at or after its even share of `length`
// bytes, and edges[parts] to UINT64_MAX; returns how many parts there are,
// fewer where blocks are few or a header is not a block's (the part from
// there on is then decoded whole and fails where the data does).
unsigned cut_at_blocks(const byte_file &file, const file_format &format, uint64_t length, unsigned parts,
                       uint64_t *edges);

#endif
