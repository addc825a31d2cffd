// gzip by Intel's ISA-L, member after member, under the same rules of what
// may follow a member as zlib's decoder: ISA-L inflates the same format
// two to three times as fast. Its state is large, so it is allocated.
#include "formats/formats.h"

#ifdef VTL_HAVE_ISAL
#include <cstdlib>

#include <isa-l/igzip_lib.h>

#include "formats/gzip_members.h"

namespace {

struct isal_gzip {
    // Owned: allocated by open_isal(), freed by close_isal(), null when the allocation failed.
    inflate_state *state;
    gzip_members members;
};

// Most of these are zlib's own messages word for word. They are literals because decode_failure
// keeps only the pointer.
const char *reason_of(int status)
{
    switch (status) {
    case ISAL_INVALID_BLOCK:
        return "invalid block type";
    case ISAL_INVALID_SYMBOL:
        return "invalid code";
    case ISAL_INVALID_LOOKBACK:
        return "invalid distance too far back";
    case ISAL_INVALID_WRAPPER:
        return "incorrect header check";
    case ISAL_UNSUPPORTED_METHOD:
        return "unknown compression method";
    case ISAL_INCORRECT_CHECKSUM:
        return "incorrect data check";
    default:
        return "internal error";
    }
}

// Readies the state for another gzip header and trailer. The input and output fields must survive
// the reset, since decode_isal() goes on with them where the last member stopped.
void start_member(inflate_state *state)
{
    isal_inflate_reset(state);
    state->crc_flag = ISAL_GZIP;
}

bool open_isal(decoder_state *state, uint64_t offset, unsigned, decode_failure *failure)
{
    isal_gzip *gzip = decoder_as<isal_gzip>(state);
    *gzip = {};
    // Counted from the start of the file, not of this decoder's input, so that places in failures
    // are the file's.
    gzip->members.offset = offset;
    gzip->state = static_cast<inflate_state *>(std::malloc(sizeof(inflate_state)));
    if (gzip->state == nullptr) {
        *failure = {"cannot allocate its state", false, 0};
        return false;
    }
    isal_inflate_init(gzip->state);
    gzip->state->crc_flag = ISAL_GZIP;
    return true;
}

void give_isal_input(decoder_state *state, const uint8_t *data, size_t n)
{
    inflate_state *inflating = decoder_as<isal_gzip>(state)->state;
    inflating->next_in = const_cast<uint8_t *>(data);
    inflating->avail_in = static_cast<uint32_t>(n);
}

decode_step decode_isal(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    isal_gzip *gzip = decoder_as<isal_gzip>(state);
    inflate_state &inflating = *gzip->state;
    inflating.next_out = out;
    inflating.avail_out = static_cast<uint32_t>(n);
    decode_step step = decode_step::output_full;
    while (inflating.avail_out > 0) {
        // `between` lives in the state, so a member that ends just as the output fills is followed
        // up in the next call. This comes before the test for empty input, so after_member() also
        // sees an input that has run out.
        if (gzip->members.between) {
            const member_next next = after_member(&gzip->members, &inflating.next_in, &inflating.avail_in, failure);
            if (next != member_next::member) {
                step = next == member_next::failed ? decode_step::failed : decode_step::needs_input;
                break;
            }
            start_member(&inflating);
            // A member's magic byte that ended the last input.
            if (gzip->members.held) {
                // The held byte is no longer in the caller's buffer, so it is fed to ISA-L alone,
                // as an input of one byte. The real input is put back before `held` goes out of
                // scope, and the rest of the header is then read from there.
                uint8_t held = 0x1f;
                uint8_t *rest = inflating.next_in;
                const uint32_t left = inflating.avail_in;
                inflating.next_in = &held;
                inflating.avail_in = 1;
                isal_inflate(&inflating);
                inflating.next_in = rest;
                inflating.avail_in = left;
                gzip->members.held = false;
            }
        }
        if (inflating.avail_in == 0) {
            step = decode_step::needs_input;
            break;
        }
        // Input and room before the call serve two ends: the difference in input moves the file
        // offset (1000 bytes before and 200 after move it by 800), and a call that changes neither
        // is caught below, where it would otherwise loop forever.
        const uint32_t before = inflating.avail_in;
        const uint32_t room = inflating.avail_out;
        const int status = isal_inflate(&inflating);
        gzip->members.offset += before - inflating.avail_in;
        // ISA-L's errors are negative; its positive codes, such as the end of the input, are no
        // failure.
        if (status < 0) {
            *failure = {reason_of(status), false, 0};
            // Leaves the loop instead of returning, so that the text decoded before the error is
            // still counted in *produced.
            step = decode_step::failed;
            break;
        }
        if (inflating.block_state == ISAL_BLOCK_FINISH) {
            gzip->members.between = true;
            // Needs the offset already moved past this call's input, or the member would seem to
            // end where the call began.
            gzip->members.ended = gzip->members.offset;
        } else if (inflating.avail_in == before && inflating.avail_out == room) {
            *failure = {"the decoder made no progress", false, 0};
            step = decode_step::failed;
            break;
        }
    }
    *produced = n - inflating.avail_out;
    return step;
}

bool finish_isal(decoder_state *state, decode_failure *failure)
{
    return members_complete(decoder_as<isal_gzip>(state)->members, failure);
}

void close_isal(decoder_state *state)
{
    isal_gzip *gzip = decoder_as<isal_gzip>(state);
    std::free(gzip->state);
    // Makes a second close harmless, as free() ignores null.
    gzip->state = nullptr;
}

} // namespace

const decoder_kind gzip_by_isal = {"ISA-L", false, open_isal, give_isal_input, decode_isal, finish_isal, close_isal};

#endif
