// BGZF by libdeflate, a block at a time: a block's size is in its header,
// so each is inflated whole, straight from the input where it lies in one
// piece and into the caller's buffer where its text fits (a block holds at
// most 64 KiB of text). Only a block split between two reads is gathered
// first, and only a block's text that does not fit is held for the next
// call.
#include "formats/formats.h"

#ifdef VTL_HAVE_LIBDEFLATE
#include <cstdlib>
#include <cstring>

#include <libdeflate.h>

namespace {

constexpr size_t MOST_BLOCK_BYTES = size_t{1} << 16;

struct bgzf_blocks {
    libdeflate_decompressor *decompressor;
    uint8_t *gathered; // a block split between two reads, then a block's text that did not fit
    uint8_t *text;
    size_t held;      // bytes of the split block gathered so far
    size_t text_at;   // the held text not yet handed out
    size_t text_left;
    const uint8_t *next;
    size_t avail;
    uint64_t offset; // of the next input byte in the file
    uint64_t ended;  // where the last block ended
    bool padding;    // zero bytes follow the last block
};

const char NOT_A_BLOCK[] = "the bytes after the last block, at offset %.0f, are not a BGZF block";

bool open_blocks(decoder_state *state, uint64_t offset, unsigned, decode_failure *failure)
{
    bgzf_blocks *blocks = decoder_as<bgzf_blocks>(state);
    *blocks = {};
    blocks->offset = offset;
    blocks->ended = offset;
    blocks->decompressor = libdeflate_alloc_decompressor();
    blocks->gathered = static_cast<uint8_t *>(std::malloc(2 * MOST_BLOCK_BYTES));
    if (blocks->decompressor == nullptr || blocks->gathered == nullptr) {
        *failure = {"cannot allocate its state", false, 0};
        return false;
    }
    blocks->text = blocks->gathered + MOST_BLOCK_BYTES;
    return true;
}

void give_blocks_input(decoder_state *state, const uint8_t *data, size_t n)
{
    bgzf_blocks *blocks = decoder_as<bgzf_blocks>(state);
    blocks->next = data;
    blocks->avail = n;
}

void take_input(bgzf_blocks *blocks, size_t n)
{
    blocks->next += n;
    blocks->avail -= n;
    blocks->offset += n;
}

// The next whole block, from the input or gathered; null when the input
// ran out first or the bytes are not a block (then *failed says so).
const uint8_t *next_block(bgzf_blocks *blocks, uint64_t *size, bool *failed)
{
    *failed = false;
    if (blocks->held == 0) {
        while (blocks->avail > 0 && blocks->next[0] == 0) {
            blocks->padding = true;
            take_input(blocks, 1);
        }
        if (blocks->avail == 0)
            return nullptr;
        if (blocks->padding) {
            *failed = true;
            return nullptr;
        }
        *size = blocks->avail >= FORMAT_HEAD_BYTES ? bgzf_block_bytes(blocks->next) : 0;
        if (*size > 0 && blocks->avail >= *size) {
            const uint8_t *block = blocks->next;
            take_input(blocks, static_cast<size_t>(*size));
            return block;
        }
    }
    // Gathered from two reads or more: the header first, then the rest.
    const size_t head = blocks->held < FORMAT_HEAD_BYTES ? FORMAT_HEAD_BYTES : 0;
    if (head > 0) {
        const size_t taken = blocks->avail < head - blocks->held ? blocks->avail : head - blocks->held;
        std::memcpy(blocks->gathered + blocks->held, blocks->next, taken);
        blocks->held += taken;
        take_input(blocks, taken);
        if (blocks->held < FORMAT_HEAD_BYTES)
            return nullptr;
    }
    *size = bgzf_block_bytes(blocks->gathered);
    if (*size == 0) {
        *failed = true;
        return nullptr;
    }
    const size_t missing = static_cast<size_t>(*size) - blocks->held;
    const size_t taken = blocks->avail < missing ? blocks->avail : missing;
    std::memcpy(blocks->gathered + blocks->held, blocks->next, taken);
    blocks->held += taken;
    take_input(blocks, taken);
    if (blocks->held < *size)
        return nullptr;
    blocks->held = 0;
    return blocks->gathered;
}

decode_step decode_blocks(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    bgzf_blocks *blocks = decoder_as<bgzf_blocks>(state);
    *produced = 0;
    while (*produced < n) {
        if (blocks->text_left > 0) {
            const size_t given = blocks->text_left < n - *produced ? blocks->text_left : n - *produced;
            std::memcpy(out + *produced, blocks->text + blocks->text_at, given);
            blocks->text_at += given;
            blocks->text_left -= given;
            *produced += given;
            continue;
        }
        uint64_t size = 0;
        bool failed = false;
        const uint8_t *block = next_block(blocks, &size, &failed);
        if (failed) {
            *failure = {NOT_A_BLOCK, true, blocks->ended};
            return decode_step::failed;
        }
        if (block == nullptr)
            return decode_step::needs_input;
        const bool fits = n - *produced >= MOST_BLOCK_BYTES;
        uint8_t *into = fits ? out + *produced : blocks->text;
        size_t text = 0;
        const libdeflate_result result = libdeflate_gzip_decompress(blocks->decompressor, block, static_cast<size_t>(size),
                                                                    into, MOST_BLOCK_BYTES, &text);
        if (result != LIBDEFLATE_SUCCESS) {
            *failure = {result == LIBDEFLATE_BAD_DATA ? "compressed data is corrupt" : "a block holds more than 64 KiB",
                        false, 0};
            return decode_step::failed;
        }
        blocks->ended = blocks->offset;
        if (fits) {
            *produced += text;
        } else {
            blocks->text_at = 0;
            blocks->text_left = text;
        }
    }
    return decode_step::output_full;
}

bool finish_blocks(decoder_state *state, decode_failure *failure)
{
    const bgzf_blocks *blocks = decoder_as<bgzf_blocks>(state);
    if (blocks->held == 0 && blocks->text_left == 0)
        return true;
    *failure = {blocks->held > 0 ? "unexpected end of file" : "text left undelivered", false, 0};
    return false;
}

void close_blocks(decoder_state *state)
{
    bgzf_blocks *blocks = decoder_as<bgzf_blocks>(state);
    if (blocks->decompressor != nullptr)
        libdeflate_free_decompressor(blocks->decompressor);
    std::free(blocks->gathered);
    *blocks = {};
}

} // namespace

const decoder_kind bgzf_by_libdeflate = {"libdeflate", false, open_blocks, give_blocks_input, decode_blocks,
                                         finish_blocks, close_blocks};

#endif
