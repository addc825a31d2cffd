// The counts of bytes: one total, or one count a block.
#include "files/block_tally.h"
#include "files/bound_kernel.h"
#include "measures/measures.h"

namespace {

// The sign is tested before the cast, since -1 narrowed to eight bits would turn into byte 255.
bound_kernel kernel_for(const measure_setup &setup)
{
    return setup.byte < 0 ? nonzero_kernel(*setup.kernels)
                          : byte_kernel_for(*setup.kernels, static_cast<uint8_t>(setup.byte));
}

// Whether a zero byte counts.
size_t zero_counts(const bound_kernel &kernel)
{
    // The byte field decides only when no nonzero kernel is bound; otherwise a kernel that skips
    // zeros could pass for one looking for byte 0.
    return kernel.nonzero == nullptr && kernel.byte == 0 ? 1 : 0;
}

struct byte_total {
    bound_kernel count;
    uint64_t total;
};

void start_total(measure_state *state, const measure_setup &setup)
{
    *state_as<byte_total>(state) = {kernel_for(setup), 0};
}

void add_total(measure_state *state, const uint8_t *data, size_t n)
{
    byte_total *total = state_as<byte_total>(state);
    total->total += total->count(data, n);
}

void add_total_zeros(measure_state *state, uint64_t n)
{
    byte_total *total = state_as<byte_total>(state);
    // A hole is weighed, not read: 4096 zeros add 4096 when byte 0 is counted and nothing
    // otherwise.
    total->total += n * zero_counts(total->count);
}

void join_totals(measure_state *into, measure_state *next)
{
    state_as<byte_total>(into)->total += state_as<byte_total>(next)->total;
}

uint64_t total_of(const measure_state *state)
{
    return state_as<byte_total>(state)->total;
}

// The counts array belongs to the caller; room is its whole length in blocks. Both stay empty
// until give_block_output, and block_room then answers 0.
struct block_map {
    block_tally<bound_kernel> tally;
    int *counts;
    size_t room;
};

void start_blocks(measure_state *state, const measure_setup &setup)
{
    *state_as<block_map>(state) = {{kernel_for(setup), setup.block, 0, 0, 0}, nullptr, 0};
}

void add_blocks(measure_state *state, const uint8_t *data, size_t n)
{
    block_map *map = state_as<block_map>(state);
    // The tally is not told the room, so callers must keep n within block_room.
    tally_chunk(&map->tally, data, n, map->counts);
}

// In pieces a 32-bit size holds.
void add_block_zeros(measure_state *state, uint64_t n)
{
    block_map *map = state_as<block_map>(state);
    // A hole of 2.5 GiB goes in as 1, 1 and 0.5 GiB; the tally carries an unfinished block from
    // piece to piece.
    constexpr uint64_t PIECE = uint64_t{1} << 30;
    const size_t each = zero_counts(map->tally.count);
    while (n > 0) {
        const uint64_t piece = n < PIECE ? n : PIECE;
        tally_uniform(&map->tally, static_cast<size_t>(piece), each, map->counts);
        n -= piece;
    }
}

// The bytes of the blocks it has room for, less what the unfinished block
// holds already.
uint64_t block_room(const measure_state *state)
{
    const block_map *map = state_as<block_map>(state);
    const size_t free_counts = map->room - map->tally.finished;
    // With blocks of 1000 bytes, room 5, 2 finished and 300 bytes carried, this gives 3 * 1000 -
    // 300 = 2700. A full array must return early, or subtracting the carried bytes from 0 would
    // wrap. Widening before the product keeps it from overflowing a 32-bit size_t.
    return free_counts == 0 ? 0 : uint64_t{free_counts} * map->tally.size - map->tally.carried;
}

// Leaves the tally as it is: blocks already finished still count against the new room.
void give_block_output(measure_state *state, measure_output output)
{
    block_map *map = state_as<block_map>(state);
    map->counts = output.counts;
    map->room = output.room;
}

// Parts begin on block edges, and only the last part joined can end inside
// a block: its counts follow those joined before.
void join_blocks(measure_state *into, measure_state *next)
{
    block_map *after = state_as<block_map>(next);
    // Must come before finished is read, so that a last block cut short is in the sum. Only the
    // number of blocks is joined here; no counts are copied.
    tally_end(&after->tally, after->counts);
    state_as<block_map>(into)->tally.finished += after->tally.finished;
}

uint64_t blocks_of(const measure_state *state)
{
    return state_as<block_map>(state)->tally.finished;
}

} // namespace

// Shared with the other measures whose state does not grow with the data.
uint64_t unlimited_room(const measure_state *)
{
    return UINT64_MAX;
}

void no_output(measure_state *, measure_output)
{
}

const measure_kind total_measure = {"bytes",        start_total, add_total, add_total_zeros,
                                    unlimited_room, no_output,   join_totals, total_of};

const measure_kind block_measure = {"blocks",   start_blocks,      add_blocks,  add_block_zeros,
                                    block_room, give_block_output, join_blocks, blocks_of};
