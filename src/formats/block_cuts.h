// Where the parts of a file of units that decode on their own may begin:
// the units are found by their headers alone, none decoded. The walk goes
// a few headers at a time, so that the thread walking a huge file can look
// for an interrupt between two steps.
#ifndef VANTREL_BLOCK_CUTS_H
#define VANTREL_BLOCK_CUTS_H

#include <cstdint>

#include "files/byte_file.h"
#include "formats/formats.h"

// The headers are read a window at a time: one read finds many where the
// units are small, and costs barely more than a header's where they are
// not.
constexpr size_t CUT_WINDOW_BYTES = 4096;

// Plain data: it may be left at any step.
struct cut_walk {
    unit_walk walk;
    uint64_t share;  // of the file's bytes, for each part
    unsigned parts;  // wanted
    unsigned found;  // edges[0 .. found) are set
    bool over;
    uint64_t *edges;
    uint64_t last_start; // of the unit before the one walked
    uint64_t window_at;
    size_t window_bytes;
    bool window_ends_file; // it was read short
    uint8_t window[CUT_WINDOW_BYTES];
};

// Starts a walk that cuts `length` bytes into up to `parts` parts, each
// beginning at the unit start nearest the end of the part before's even
// share.
void start_cut_walk(cut_walk *cuts, uint64_t length, unsigned parts, uint64_t *edges);

// Walks up to `headers` more headers; false once the walk is
// over, with edges[0 .. cuts->found] set, the last UINT64_MAX. A read that
// a signal cut short ends the call early. There are fewer parts where
// units are few, and one where a header is none of the format's, the file
// ends inside a unit or a read fails: the decoder of that part then fails
// where the data does, as it would on one thread.
bool walk_cuts(cut_walk *cuts, const byte_file &file, const file_format &format, unsigned headers);

#endif
