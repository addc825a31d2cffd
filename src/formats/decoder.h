// A decoder turns a compressed file's bytes into its text, in chunks, into
// whatever buffer the caller counts, so the text is written once and never
// copied. One decoder a format behind one table of functions; the reader
// knows only the table. The state is plain data kept in the part that
// reads: a library's own state hangs from it and `close` frees it, which
// the reader's cleanup calls on every way out.
#ifndef VANTREL_DECODER_H
#define VANTREL_DECODER_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr size_t DECODER_STATE_BYTES = 512;

struct decoder_state {
    alignas(16) unsigned char bytes[DECODER_STATE_BYTES];
};

template <typename State>
State *decoder_as(decoder_state *state)
{
    static_assert(sizeof(State) <= DECODER_STATE_BYTES, "a decoder's state must fit DECODER_STATE_BYTES");
    static_assert(std::is_trivially_copyable<State>::value, "a decoder's state must be plain data");
    return reinterpret_cast<State *>(state->bytes);
}

// Why decoding failed: the decoder's reason, and where it applies when the
// reason is of a place in the file (it then holds one %.0f for the offset).
struct decode_failure {
    const char *reason;
    bool at_offset;
    uint64_t offset;
};

enum class decode_step {
    output_full, // call again with more room
    needs_input, // every byte given is decoded
    failed,
};

struct decoder_kind {
    const char *library; // what decodes: "zlib"
    bool threaded;       // it may decode one stream on threads of its own
    // Starts on input that begins at `offset` of the file; a threaded
    // decoder may decode on `threads` threads, the others on the caller's.
    bool (*open)(decoder_state *state, uint64_t offset, unsigned threads, decode_failure *failure);
    // The next n bytes of input, which stay in place until it needs more;
    // n = 0 at the end of the input, after which `decode` gives the text
    // the decoder still holds until it needs input.
    void (*give_input)(decoder_state *state, const uint8_t *data, size_t n);
    // Decodes into [out, out + n); *produced is set also when it fails.
    decode_step (*decode)(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure);
    // At the end of the input: whether the data ended whole.
    bool (*finish)(decoder_state *state, decode_failure *failure);
    void (*close)(decoder_state *state);
};

#endif
