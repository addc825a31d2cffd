// The fields of each record of delimited text (record_tally.h's records):
// the separator bytes outside quotes, plus one. Text arrives in pieces, as
// for the records, and a piece's tally holds its fields for both starting
// quote states, so that pieces counted apart are joined in order; only the
// piece that begins the text knows its state, and keeps that one alone.
#ifndef VANTREL_FIELD_TALLY_H
#define VANTREL_FIELD_TALLY_H

#include <cstddef>
#include <cstdint>

#include "kernels/kernels.h"

// How many records have each number of fields, as plain data (a file's
// count keeps it in each part's state): one slot per count below
// DENSE_FIELDS, and WIDE_SLOTS slots, in increasing order, for the wider
// records. More different wide counts than that overflow the table.
class field_table {
public:
    enum : size_t { DENSE_FIELDS = 128, WIDE_SLOTS = 128 };

    void add(uint64_t fields, uint64_t records);
    void add(const field_table &other);
    // visit(fields, records) for each number of fields, in increasing order.
    template <typename Visit>
    void each(const Visit &visit) const
    {
        for (size_t fields = 0; fields < DENSE_FIELDS; fields++)
            if (dense_[fields] != 0)
                visit(static_cast<uint64_t>(fields), dense_[fields]);
        for (size_t i = 0; i < wide_count_; i++)
            visit(wide_[i].fields, wide_[i].records);
    }
    size_t distinct() const;
    bool overflowed() const { return overflowed_; }

private:
    struct wide_slot {
        uint64_t fields, records;
    };
    uint64_t dense_[DENSE_FIELDS] = {};
    wide_slot wide_[WIDE_SLOTS] = {};
    uint32_t wide_count_ = 0;
    bool overflowed_ = false;
};

// Whole records in order: their table, how many, the fields of the first,
// and the number (from 1) of the first whose fields differ from the
// first's, 0 while all agree. Records of one field count in a row wait as
// one run before they go to the table, so most records cost a compare.
struct record_run {
    field_table table;
    uint64_t records = 0, first_fields = 0, first_ragged = 0; // of the records in the table
    uint64_t run_fields = 0, run_length = 0;                  // the records still waiting

    void add(uint64_t fields) { add_run(fields, 1); }
    void add_run(uint64_t fields, uint64_t count)
    {
        if (run_length != 0 && fields == run_fields) {
            run_length += count;
            return;
        }
        flush();
        run_fields = fields;
        run_length = count;
    }
    void add(const record_run &after);
    // Puts the waiting records into the table.
    void flush();
};

// A piece's fields for one starting state.
struct field_state {
    uint64_t ends = 0; // record ends outside quotes
    uint64_t head = 0; // separators outside quotes before the first end, all of them when none
    uint64_t tail = 0; // ... after the last end
    bool open = false; // bytes after the last end; any byte when there is none
    record_run inner;  // the records that the second and later ends end
};

struct field_tally {
    field_state state[2]; // for text that starts outside [0] or inside [1] quotes
    bool leads = false;   // the text begins here, outside quotes: state[0] alone is kept
    bool flips = false;   // an odd number of quote bytes
    bool any = false;     // some byte has been seen
    bool first_was_lf = false;
    bool last_was_cr = false;
};

// What the kernel compares with; text that is not `quoted` has no quote
// byte, and every separator counts.
struct field_bytes {
    uint8_t quote, sep;
    bool quoted;
};

// Bytes a pass of the kernel takes at once: its masks stay in L1.
enum : size_t { FIELD_CHUNK = 16384 };

// Adds the n bytes at data, which follow what tally holds.
void add_fields(field_tally &tally, const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes);

// Adds `after`, the tally of the text that follows.
void append_fields(field_tally &tally, const field_tally &after);

// The records of text that starts outside quotes, with their fields, all
// in the table.
record_run field_records(const field_tally &tally);

// The tally of [data, data+n) on up to `threads` threads, each part but the
// first for both starting states, joined in order. Throws std::bad_alloc.
field_tally count_fields_threaded(const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes,
                                  unsigned threads);

#endif
