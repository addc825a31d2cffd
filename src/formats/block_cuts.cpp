#include "formats/block_cuts.h"

#include <cerrno>

namespace {

void end_walk(cut_walk *cuts, unsigned found)
{
    cuts->found = found;
    cuts->edges[found] = UINT64_MAX;
    cuts->over = true;
}

// Whether the window holds the header at `at` whole, or all the file has
// of it.
bool header_in_window(const cut_walk &cuts, uint64_t at)
{
    if (at < cuts.window_at)
        return false;
    const uint64_t window_end = cuts.window_at + cuts.window_bytes;
    return at + FORMAT_HEAD_BYTES <= window_end || (cuts.window_ends_file && at <= window_end);
}

// A part ends at the unit start nearest its share's end, this one or the
// one before: with units about a share long (the frames of a zstd file cut
// in eight pieces), the first start past it would give one part two units
// and another none. The file's end is no start, but the last unit's start
// may be nearer the share's end than it.
void cut_near_share(cut_walk *cuts, uint64_t at, bool file_end)
{
    const uint64_t end = cuts->share * cuts->found;
    if (at >= end) {
        const uint64_t before = cuts->last_start;
        const bool before_nearer = before > cuts->edges[cuts->found - 1] && end - before < at - end;
        if (before_nearer || !file_end)
            cuts->edges[cuts->found++] = before_nearer ? before : at;
        if (cuts->found == cuts->parts)
            end_walk(cuts, cuts->found);
    }
    cuts->last_start = at;
}

} // namespace

void start_cut_walk(cut_walk *cuts, uint64_t length, unsigned parts, uint64_t *edges)
{
    *cuts = {};
    cuts->share = length / parts;
    cuts->parts = parts;
    cuts->found = 1;
    cuts->edges = edges;
    edges[0] = 0;
    if (parts == 1)
        end_walk(cuts, 1);
}

bool walk_cuts(cut_walk *cuts, const byte_file &file, const file_format &format, unsigned headers)
{
    for (unsigned i = 0; i < headers && !cuts->over; i++) {
        const uint64_t at = cuts->walk.at;
        if (!header_in_window(*cuts, at)) {
            int reason = 0;
            const long long got = read_byte_file(&file, cuts->window, CUT_WINDOW_BYTES, at, &reason);
            if (got < 0 && reason == EINTR)
                return true;
            cuts->window_at = at;
            cuts->window_bytes = got < 0 ? 0 : static_cast<size_t>(got);
            cuts->window_ends_file = got >= 0 && cuts->window_bytes < CUT_WINDOW_BYTES;
            if (got < 0) {
                end_walk(cuts, 1);
                break;
            }
        }
        const size_t into = static_cast<size_t>(at - cuts->window_at);
        const size_t n = cuts->window_bytes - into < FORMAT_HEAD_BYTES ? cuts->window_bytes - into : FORMAT_HEAD_BYTES;
        const bool unit_begins = !cuts->walk.inside;
        const walk_step step = format.walk(&cuts->walk, cuts->window + into, n);
        if (step == walk_step::broken)
            end_walk(cuts, 1);
        else if (step == walk_step::file_ended) {
            cut_near_share(cuts, at, true);
            end_walk(cuts, cuts->found);
        } else if (unit_begins && at > 0) {
            cut_near_share(cuts, at, false);
        }
    }
    return !cuts->over;
}
