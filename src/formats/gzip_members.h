// What may follow a gzip member, whichever library inflates it: another
// member, or zero bytes to the end of the file; anything else is an error
// at the offset where the last member ended.
#ifndef VANTREL_GZIP_MEMBERS_H
#define VANTREL_GZIP_MEMBERS_H

#include <cstddef>
#include <cstdint>

#include "formats/decoder.h"

struct gzip_members {
    uint64_t offset; // of the next input byte in the file
    uint64_t ended;  // where the last member ended
    bool between;    // a member ended; the next bytes are not yet told
    bool padding;    // zero bytes follow the last member
    bool held;       // the input ended on 0x1f, which another member may begin with
    bool any;        // a member began
};

enum class member_next {
    member,      // the input goes on with a member (held or at *next)
    needs_input, // all given was padding or a held byte
    failed,
};

// Looks at the bytes after a member, taking padding and a held byte off
// the input; its type fits zlib's and ISA-L's input pointers alike.
template <typename Byte, typename Count>
member_next after_member(gzip_members *members, Byte **next, Count *avail, decode_failure *failure)
{
    static const char NOT_A_MEMBER[] = "the bytes after the last member, at offset %.0f, are not a gzip member";
    while (*avail > 0) {
        const uint8_t byte = static_cast<uint8_t>(**next);
        if (members->held) {
            if (byte != 0x8b)
                break;
            members->between = false;
            return member_next::member;
        }
        if (members->padding || byte == 0) {
            if (byte != 0)
                break;
            members->padding = true;
        } else if (byte == 0x1f) {
            if (*avail == 1) {
                members->held = true;
            } else if (static_cast<uint8_t>((*next)[1]) != 0x8b) {
                break;
            } else {
                members->between = false;
                return member_next::member;
            }
        } else {
            break;
        }
        ++*next;
        --*avail;
        members->offset++;
    }
    if (*avail == 0)
        return member_next::needs_input;
    *failure = {NOT_A_MEMBER, true, members->ended};
    return member_next::failed;
}

// At the end of the input: whether the last member ended whole.
inline bool members_complete(const gzip_members &members, decode_failure *failure)
{
    if (members.between && members.held) {
        *failure = {"the bytes after the last member, at offset %.0f, are not a gzip member", true, members.ended};
        return false;
    }
    if (members.between)
        return true;
    *failure = {"unexpected end of file", false, 0};
    return false;
}

#endif
