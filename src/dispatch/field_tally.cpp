// The fields of records from the kernel's masks: each 64-byte word's record
// ends and separators outside quotes, walked end by end, so that the
// separators before an end close one record.
#include "dispatch/field_tally.h"

#include <vector>

#include "dispatch/parts.h"

void field_table::add(uint64_t fields, uint64_t records)
{
    if (fields < DENSE_FIELDS) {
        dense_[fields] += records;
        return;
    }
    size_t at = 0;
    while (at < wide_count_ && wide_[at].fields < fields)
        at++;
    if (at < wide_count_ && wide_[at].fields == fields) {
        wide_[at].records += records;
        return;
    }
    if (wide_count_ == WIDE_SLOTS) {
        overflowed_ = true;
        return;
    }
    for (size_t i = wide_count_; i > at; i--)
        wide_[i] = wide_[i - 1];
    wide_[at] = {fields, records};
    wide_count_++;
}

void field_table::add(const field_table &other)
{
    other.each([this](uint64_t fields, uint64_t records) { add(fields, records); });
    overflowed_ = overflowed_ || other.overflowed_;
}

size_t field_table::distinct() const
{
    size_t count = wide_count_;
    for (uint64_t records : dense_)
        count += records != 0;
    return count;
}

void record_run::add(uint64_t fields)
{
    table.add(fields, 1);
    records++;
    if (records == 1)
        first_fields = fields;
    else if (first_ragged == 0 && fields != first_fields)
        first_ragged = records;
}

void record_run::add(const record_run &after)
{
    if (after.records == 0)
        return;
    if (records == 0) {
        *this = after;
        return;
    }
    if (first_ragged == 0 && after.first_fields != first_fields)
        first_ragged = records + 1;
    else if (first_ragged == 0 && after.first_ragged != 0)
        first_ragged = records + after.first_ragged;
    records += after.records;
    table.add(after.table);
}

namespace {

// A record end after `separators` more separators.
void close_record(field_state &state, uint64_t separators)
{
    if (state.ends == 0)
        state.head += separators;
    else
        state.inner.add(state.tail + separators + 1);
    state.tail = 0;
    state.ends++;
}

void add_separators(field_state &state, uint64_t separators)
{
    (state.ends == 0 ? state.head : state.tail) += separators;
}

// Adds the masks of n > 0 bytes to state. The kernel's inside mask is the
// outside one for bytes that start inside quotes; `start` says which, or
// that the text has no quotes: 0 outside, 1 inside, 2 unquoted.
void walk_words(field_state &state, const quoted_word *words, size_t n, unsigned start)
{
    const size_t count = (n + 63) / 64;
    uint64_t last_ends = 0;
    for (size_t i = 0; i < count; i++) {
        const uint64_t outside = start == 2 ? ~uint64_t{0} : start == 1 ? words[i].inside : ~words[i].inside;
        uint64_t ends = words[i].ends & outside;
        uint64_t separators = words[i].separators & outside;
        last_ends = ends;
        while (ends != 0) {
            const uint64_t end = ends & (0 - ends);
            const uint64_t before = end - 1;
            close_record(state, static_cast<uint64_t>(__builtin_popcountll(separators & before)));
            separators &= ~(before | end);
            ends ^= end;
        }
        add_separators(state, static_cast<uint64_t>(__builtin_popcountll(separators)));
    }
    state.open = (last_ends >> ((n - 1) % 64) & 1) == 0;
}

// Adds n > 0 bytes that fit one pass of the kernel.
void add_chunk(field_tally &tally, const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes)
{
    // The LF of a CRLF split between two passes: the CR ended the record.
    if (tally.any && tally.last_was_cr && data[0] == '\n') {
        tally.last_was_cr = false;
        if (--n == 0)
            return;
        data++;
    }
    quoted_word words[FIELD_CHUNK / 64];
    const quoted_counts counts = kernels.count_quoted(data, n, bytes.quote, bytes.sep, words);
    for (unsigned start = 0; start < 2; start++)
        walk_words(tally.state[start], words, n, bytes.quoted ? start ^ tally.flips : 2);
    if (!tally.any)
        tally.first_was_lf = data[0] == '\n';
    tally.any = true;
    tally.flips ^= bytes.quoted && counts.open_at_end;
    tally.last_was_cr = data[n - 1] == '\r';
}

// Adds `after` to `state`. `crlf`: state ends in a CR and after starts with
// the LF of the same end, outside quotes, which both counted.
void append_state(field_state &state, const field_state &after, bool crlf)
{
    if (after.ends == 0) {
        add_separators(state, after.head);
        state.open = state.open || after.open;
        return;
    }
    if (state.ends == 0)
        state.head += after.head;
    else if (!crlf)
        state.inner.add(state.tail + after.head + 1);
    state.inner.add(after.inner);
    state.ends += after.ends - crlf;
    state.tail = after.tail;
    state.open = after.open;
}

} // namespace

void add_fields(field_tally &tally, const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes)
{
    for (size_t offset = 0; offset < n; offset += FIELD_CHUNK)
        add_chunk(tally, kernels, data + offset, n - offset < FIELD_CHUNK ? n - offset : FIELD_CHUNK, bytes);
}

void append_fields(field_tally &tally, const field_tally &after)
{
    if (!after.any)
        return;
    if (!tally.any) {
        tally = after;
        return;
    }
    const bool crlf = tally.last_was_cr && after.first_was_lf;
    field_state joined[2] = {tally.state[0], tally.state[1]};
    for (unsigned start = 0; start < 2; start++) {
        const unsigned between = start ^ tally.flips;
        append_state(joined[start], after.state[between], crlf && between == 0);
    }
    tally.state[0] = joined[0];
    tally.state[1] = joined[1];
    tally.flips = tally.flips != after.flips;
    tally.last_was_cr = after.last_was_cr;
}

record_run field_records(const field_tally &tally)
{
    const field_state &state = tally.state[0];
    record_run records;
    if (state.ends > 0 || state.open)
        records.add(state.head + 1);
    records.add(state.inner);
    if (state.ends > 0 && state.open)
        records.add(state.tail + 1);
    return records;
}

field_tally count_fields_threaded(const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes,
                                  unsigned threads)
{
    const unsigned parts = part_count(n, threads);
    std::vector<field_tally> tallies(parts);
    run_in_parts(n, PART_UNIT, parts, [&](unsigned part, size_t begin, size_t end) {
        add_fields(tallies[part], kernels, data + begin, end - begin, bytes);
    });
    for (unsigned part = 1; part < parts; part++)
        append_fields(tallies[0], tallies[part]);
    return tallies[0];
}
