// The records of delimited text and the fields of each, as file measures:
// each part tallies for both starting quote states (record_tally.h,
// field_tally.h; the fields of a part at the file's start for the outside
// state alone), and parts join in order as the threaded counts in memory
// join them.
#include "dispatch/field_tally.h"
#include "dispatch/record_tally.h"
#include "measures/measures.h"

namespace {

struct record_count {
    const kernel_set *kernels;
    uint8_t quote;
    record_tally tally;
};

void start_records(measure_state *state, const measure_setup &setup)
{
    *state_as<record_count>(state) = {setup.kernels, setup.quote, {}};
}

void add_records(measure_state *state, const uint8_t *data, size_t n)
{
    record_count *records = state_as<record_count>(state);
    if (n > 0)
        records->tally = joined_records(records->tally, record_piece(*records->kernels, data, n, records->quote));
}

// Zeros end no record; they go in or out of quotes only when NUL is the
// quote byte.
void add_record_zeros(measure_state *state, uint64_t n)
{
    record_count *records = state_as<record_count>(state);
    if (n == 0)
        return;
    const record_tally zeros = {{0, 0}, records->quote == 0 && n % 2 == 1, true, false, false, false};
    records->tally = joined_records(records->tally, zeros);
}

void join_records(measure_state *into, measure_state *next)
{
    record_count *before = state_as<record_count>(into);
    before->tally = joined_records(before->tally, state_as<record_count>(next)->tally);
}

uint64_t records_of(const measure_state *state)
{
    const record_tally &tally = state_as<record_count>(state)->tally;
    return 2 * record_tally_records(tally) + record_tally_open(tally);
}

struct field_count {
    const kernel_set *kernels;
    field_bytes bytes;
    field_tally *out;
    field_tally tally;
};

void start_fields(measure_state *state, const measure_setup &setup)
{
    field_count *fields = state_as<field_count>(state);
    fields->kernels = setup.kernels;
    fields->bytes = {setup.quote, setup.sep, setup.quoted};
    fields->out = setup.fields;
    fields->tally = field_tally{};
    fields->tally.leads = setup.starts_text;
}

void add_fields_of(measure_state *state, const uint8_t *data, size_t n)
{
    field_count *fields = state_as<field_count>(state);
    add_fields(fields->tally, *fields->kernels, data, n, fields->bytes);
}

// Zeros are bytes of the record they fall in: read as text where NUL is the
// quote or the separator, else one piece without ends or separators.
void add_field_zeros(measure_state *state, uint64_t n)
{
    static const uint8_t zeros[FIELD_CHUNK] = {};
    field_count *fields = state_as<field_count>(state);
    if (n == 0)
        return;
    if ((fields->bytes.quoted && fields->bytes.quote == 0) || fields->bytes.sep == 0) {
        for (; n > 0; n -= n < FIELD_CHUNK ? n : FIELD_CHUNK)
            add_fields(fields->tally, *fields->kernels, zeros, n < FIELD_CHUNK ? n : FIELD_CHUNK, fields->bytes);
        return;
    }
    field_tally piece;
    piece.any = true;
    piece.state[0].open = piece.state[1].open = true;
    append_fields(fields->tally, piece);
}

void join_fields(measure_state *into, measure_state *next)
{
    append_fields(state_as<field_count>(into)->tally, state_as<field_count>(next)->tally);
}

// The records; the whole count's tally goes to the routine that asked.
uint64_t fields_of(const measure_state *state)
{
    const field_count *fields = state_as<field_count>(state);
    if (fields->out != nullptr)
        *fields->out = fields->tally;
    return field_records(fields->tally).records;
}

} // namespace

const measure_kind record_measure = {"records",      start_records, add_records,  add_record_zeros,
                                     unlimited_room, no_output,     join_records, records_of};

const measure_kind field_measure = {"fields",       start_fields, add_fields_of, add_field_zeros,
                                    unlimited_room, no_output,    join_fields,   fields_of};
