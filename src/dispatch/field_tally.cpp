// The fields of records from the kernel's masks: each 64-byte word's record
// ends and separators outside quotes, walked by the fields job of the same
// kernel set, which hands on each run of records of one field count.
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

void record_run::flush()
{
    if (run_length == 0)
        return;
    table.add(run_fields, run_length);
    if (records == 0)
        first_fields = run_fields;
    else if (first_ragged == 0 && run_fields != first_fields)
        first_ragged = records + 1;
    records += run_length;
    run_length = 0;
}

void record_run::add(const record_run &after)
{
    if (after.records == 0 && after.run_length == 0)
        return;
    if (records == 0 && run_length == 0) {
        *this = after;
        return;
    }
    flush();
    if (after.records > 0) {
        if (first_ragged == 0 && after.first_fields != first_fields)
            first_ragged = records + 1;
        else if (first_ragged == 0 && after.first_ragged != 0)
            first_ragged = records + after.first_ragged;
        records += after.records;
        table.add(after.table);
    }
    add_run(after.run_fields, after.run_length);
}

namespace {

void add_separators(field_state &state, uint64_t separators)
{
    (state.ends == 0 ? state.head : state.tail) += separators;
}

// Takes a run that a walk hands on.
void take_run(void *to, uint64_t fields, uint64_t records)
{
    record_run *run = static_cast<record_run *>(to);
    run->run_fields = fields;
    run->run_length = records;
    run->flush();
}

field_walk walk_of(field_state &state)
{
    return {state.ends, state.head, state.tail, state.inner.run_fields, state.inner.run_length, take_run, &state.inner};
}

void keep_walk(field_state &state, const field_walk &walk, bool open)
{
    state.ends = walk.ends;
    state.head = walk.head;
    state.tail = walk.tail;
    state.inner.run_fields = walk.run_fields;
    state.inner.run_length = walk.run_length;
    state.open = open;
}

// Adds the masks of n > 0 bytes to the states the tally keeps: both, or
// only the first where the tally begins the text. The kernel's inside mask
// is for text that starts outside quotes; the bytes before these flip it
// when they hold an odd number of quotes, and text that starts inside has
// its complement. Unquoted text has one state only.
void walk_words(field_tally &tally, const kernel_set &kernels, const quoted_word *words, size_t n, bool quoted)
{
    const unsigned states = quoted && !tally.leads ? 2 : 1;
    const size_t count = (n + 63) / 64;
    field_walk walks[2] = {walk_of(tally.state[0]), walk_of(tally.state[1])};
    kernels.count_fields(words, count, tally.flips, quoted, walks, states);
    const uint64_t in_quotes = quoted ? words[count - 1].inside ^ (tally.flips ? ~uint64_t{0} : 0) : 0;
    const uint64_t last_end = words[count - 1].ends & uint64_t{1} << ((n - 1) % 64);
    keep_walk(tally.state[0], walks[0], (last_end & ~in_quotes) == 0);
    if (states == 2)
        keep_walk(tally.state[1], walks[1], (last_end & in_quotes) == 0);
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
    walk_words(tally, kernels, words, n, bytes.quoted);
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
    records.flush();
    return records;
}

field_tally count_fields_threaded(const kernel_set &kernels, const uint8_t *data, size_t n, field_bytes bytes,
                                  unsigned threads)
{
    const unsigned parts = part_count(n, threads);
    std::vector<field_tally> tallies(parts);
    tallies[0].leads = true;
    run_in_parts(n, PART_UNIT, parts, [&](unsigned part, size_t begin, size_t end) {
        add_fields(tallies[part], kernels, data + begin, end - begin, bytes);
    });
    for (unsigned part = 1; part < parts; part++)
        append_fields(tallies[0], tallies[part]);
    return tallies[0];
}
