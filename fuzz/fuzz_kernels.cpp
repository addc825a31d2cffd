// Differential fuzzing: every kernel of every backend that this processor
// runs must agree with a plain byte loop on a buffer, length and start offset
// drawn from the input, with the buffer ending flush against a PROT_NONE page;
// the typed kernels read its last whole int32 and double values, the
// delimited-text job must give the loop's counts and masks, the fields job
// the loop's walks of those masks, and the fixed-string count looks for a
// piece of the buffer itself.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dispatch/catalogue.h"
#include "guarded_buffer.h"

namespace {

constexpr size_t BUFFER_PAGES = 2;

void check(const char *job, const char *backend, size_t got, size_t expected, size_t n, size_t offset);

// The oracles are the harness's own loops, not kernels of the library.
struct reference_counts {
    size_t nonzero, byte, line_ends;
};

reference_counts reference_count(const uint8_t *data, size_t n, uint8_t byte)
{
    reference_counts counts = {};
    for (size_t i = 0; i < n; i++) {
        counts.nonzero += data[i] != 0;
        counts.byte += data[i] == byte;
        counts.line_ends += data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n'));
    }
    return counts;
}

// The delimited-text job: its counts and its masks, 64 bytes a word.
struct reference_quoted {
    quoted_counts counts;
    quoted_word words[BUFFER_PAGES * 4096 / 64 + 1];
};

void reference_quoted_text(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep, reference_quoted *out)
{
    std::memset(out, 0, sizeof *out);
    bool inside = false;
    for (size_t i = 0; i < n; i++) {
        const uint64_t bit = uint64_t{1} << (i % 64);
        inside = inside != (data[i] == quote);
        const bool end = data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n'));
        out->counts.line_ends += end;
        out->counts.outside_ends += end && !inside;
        out->words[i / 64].ends |= end ? bit : 0;
        out->words[i / 64].separators |= data[i] == sep ? bit : 0;
        out->words[i / 64].inside |= inside ? bit : 0;
    }
    out->counts.open_at_end = inside;
}

// The fields job on those masks, for both starting states, bit by bit: the
// walks it ends with, and how many runs it handed on, summed by their
// fields and records.
struct reference_fields {
    field_walk walks[2];
    uint64_t runs[2], run_sum[2];
};

void take_run_sum(void *to, uint64_t fields, uint64_t records)
{
    uint64_t *sum = static_cast<uint64_t *>(to);
    sum[0]++;
    sum[1] = sum[1] * 31 + fields * 7 + records;
}

void reference_field_word(field_walk &walk, uint64_t ends, uint64_t separators)
{
    for (unsigned bit = 0; bit < 64; bit++) {
        if (ends >> bit & 1) {
            if (walk.ends++ > 0) {
                if (walk.run_length != 0 && walk.tail + 1 == walk.run_fields) {
                    walk.run_length++;
                } else {
                    if (walk.run_length != 0)
                        walk.hand_on(walk.to, walk.run_fields, walk.run_length);
                    walk.run_fields = walk.tail + 1;
                    walk.run_length = 1;
                }
            }
            walk.tail = 0;
        }
        if (separators >> bit & 1)
            (walk.ends == 0 ? walk.head : walk.tail)++;
    }
}

void reference_field_walks(const quoted_word *words, size_t count, bool flipped, reference_fields *out)
{
    uint64_t sums[2][2] = {};
    for (unsigned s = 0; s < 2; s++)
        out->walks[s] = {0, 0, 0, 0, 0, take_run_sum, sums[s]};
    for (size_t i = 0; i < count; i++) {
        const uint64_t inside = words[i].inside ^ (flipped ? ~uint64_t{0} : 0);
        reference_field_word(out->walks[0], words[i].ends & ~inside, words[i].separators & ~inside);
        reference_field_word(out->walks[1], words[i].ends & inside, words[i].separators & inside);
    }
    for (unsigned s = 0; s < 2; s++) {
        out->runs[s] = sums[s][0];
        out->run_sum[s] = sums[s][1];
        out->walks[s].to = nullptr;
    }
}

void check_fields(const backend_entry &entry, const quoted_word *words, size_t count, bool flipped,
                  const reference_fields &expected, size_t n, size_t offset)
{
    uint64_t sums[2][2] = {};
    field_walk walks[2];
    for (unsigned s = 0; s < 2; s++)
        walks[s] = {0, 0, 0, 0, 0, take_run_sum, sums[s]};
    entry.kernels->count_fields(words, count, flipped, true, walks, 2);
    for (unsigned s = 0; s < 2; s++) {
        const field_walk &got = walks[s], &want = expected.walks[s];
        check("count_fields ends", entry.name, got.ends, want.ends, n, offset);
        check("count_fields head", entry.name, got.head, want.head, n, offset);
        check("count_fields tail", entry.name, got.tail, want.tail, n, offset);
        check("count_fields run", entry.name, got.run_fields, want.run_fields, n, offset);
        check("count_fields run length", entry.name, got.run_length, want.run_length, n, offset);
        check("count_fields runs handed on", entry.name, sums[s][0], expected.runs[s], n, offset);
        check("count_fields runs' sum", entry.name, sums[s][1], expected.run_sum[s], n, offset);
    }
}

// The histogram and the fixed-string count, by the plainest loops.
void reference_histogram(const uint8_t *data, size_t n, uint64_t *counts)
{
    for (size_t i = 0; i < n; i++)
        counts[data[i]]++;
}

size_t reference_matches(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m, size_t *last_end)
{
    size_t count = 0;
    *last_end = 0;
    for (size_t i = 0; i + m <= n;) {
        if (std::memcmp(data + i, pattern, m) == 0) {
            count++;
            i += m;
            *last_end = i;
        } else {
            i++;
        }
    }
    return count;
}

// Of a buffer read as values: those neither zero nor NA, and the NAs.
struct typed_counts {
    size_t nonzero, na;
};

bool is_na(int32_t x) { return x == INT32_MIN; }
bool is_na(double x) { return std::isnan(x); }

template <typename T>
typed_counts reference_typed(const T *data, size_t n)
{
    typed_counts counts = {};
    for (size_t i = 0; i < n; i++) {
        const bool na = is_na(data[i]);
        counts.na += na;
        counts.nonzero += !na && data[i] != T(0);
    }
    return counts;
}

void check(const char *job, const char *backend, size_t got, size_t expected, size_t n, size_t offset)
{
    if (got == expected)
        return;
    std::fprintf(stderr, "%s of %s counted %zu, expected %zu, n %zu, offset %zu\n", job, backend, got, expected, n,
                 offset);
    std::abort();
}

void check_quoted(const backend_entry &entry, const uint8_t *data, size_t n, uint8_t quote, uint8_t sep,
                  const reference_quoted &expected, size_t offset)
{
    static quoted_word words[sizeof expected.words / sizeof expected.words[0]];
    const quoted_counts got = entry.kernels->count_quoted(data, n, quote, sep, words);
    check("count_quoted line ends", entry.name, got.line_ends, expected.counts.line_ends, n, offset);
    check("count_quoted outside ends", entry.name, got.outside_ends, expected.counts.outside_ends, n, offset);
    check("count_quoted open", entry.name, got.open_at_end, expected.counts.open_at_end, n, offset);
    const quoted_counts counted = entry.kernels->count_quoted(data, n, quote, sep, nullptr);
    check("count_quoted without masks", entry.name, counted.outside_ends, expected.counts.outside_ends, n, offset);
    check("count_quoted masks", entry.name, std::memcmp(words, expected.words, (n + 63) / 64 * sizeof(quoted_word)),
          0, n, offset);
}

// The compiled entries this processor runs, probed once: CPUID is slow in a
// virtual machine and would dominate every run.
struct runnable_kernels {
    const backend_entry *entries[BACKEND_COUNT];
    int count;
};

runnable_kernels find_runnable_kernels(void)
{
    runnable_kernels found = {};
    for (const backend_entry &entry : backend_catalogue)
        if (entry.kernels != nullptr && entry.cpu_supported())
            found.entries[found.count++] = &entry;
    return found;
}

// The whole values of the last n bytes before `end`, which is page-aligned.
template <typename T>
void check_typed(const char *job, const backend_entry &entry, size_t (*kernel)(const T *, size_t, size_t *),
                 const uint8_t *end, size_t n)
{
    const size_t values = n / sizeof(T);
    const T *data = reinterpret_cast<const T *>(end) - values;
    const typed_counts expected = reference_typed(data, values);
    size_t na = 0;
    check(job, entry.name, kernel(data, values, &na), expected.nonzero, values, 0);
    check(job, entry.name, na, expected.na, values, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size)
{
    static guarded_buffer buf = guarded_buffer_make(BUFFER_PAGES);
    static const runnable_kernels runnable = find_runnable_kernels();
    if (size < 1)
        return 0;
    // First byte: where counting starts in the buffer drawn from the rest;
    // the buffer lies flush against the guard page, so the counted range does too.
    const size_t length = size - 1;
    if (length > static_cast<size_t>(buf.end - buf.begin))
        return 0;
    uint8_t *buffer = buf.end - length;
    std::memcpy(buffer, input + 1, length);
    const size_t offset = length == 0 ? 0 : input[0] % (length + 1);
    const uint8_t *data = buffer + offset;
    const size_t n = length - offset;
    // A byte the buffer holds, so that its count is rarely 0.
    const uint8_t byte = n > 0 ? data[n / 2] : input[0];
    const reference_counts expected = reference_count(data, n, byte);
    // Quote and separator bytes from the text too, so that both occur.
    const uint8_t quote = n > 0 ? data[n / 4] : '"', sep = n > 0 ? data[3 * n / 4] : ',';
    static reference_quoted quoted;
    reference_quoted_text(data, n, quote, sep, &quoted);
    const bool flipped = input[0] & 1;
    static reference_fields fields;
    reference_field_walks(quoted.words, (n + 63) / 64, flipped, &fields);
    uint64_t expected_histogram[256] = {};
    reference_histogram(data, n, expected_histogram);
    // A pattern of 2 to 8 bytes cut from the buffer, so that it occurs.
    const size_t m = 2 + input[0] % 7;
    const uint8_t *pattern = n >= m ? data + (n - m) / 3 : nullptr;
    size_t expected_end = 0;
    const size_t expected_matches = pattern != nullptr ? reference_matches(data, n, pattern, m, &expected_end) : 0;
    for (int i = 0; i < runnable.count; i++) {
        const backend_entry &entry = *runnable.entries[i];
        check("count_nonzero", entry.name, entry.kernels->count_nonzero(data, n), expected.nonzero, n, offset);
        check("count_byte", entry.name, entry.kernels->count_byte(data, n, byte), expected.byte, n, offset);
        check("count_line_ends", entry.name, entry.kernels->count_line_ends(data, n), expected.line_ends, n, offset);
        uint64_t histogram[256] = {};
        entry.kernels->count_bytes(data, n, histogram);
        for (size_t value = 0; value < 256; value++)
            check("count_bytes", entry.name, histogram[value], expected_histogram[value], n, offset);
        if (pattern != nullptr) {
            size_t end = 0;
            check("count_matches", entry.name, entry.kernels->count_matches(data, n, pattern, m, &end),
                  expected_matches, n, offset);
            check("count_matches' last end", entry.name, end, expected_end, n, offset);
        }
        check_typed("count_nonzero_int32", entry, entry.kernels->count_nonzero_int32, buf.end, n);
        check_typed("count_nonzero_double", entry, entry.kernels->count_nonzero_double, buf.end, n);
        check_quoted(entry, data, n, quote, sep, quoted, offset);
        check_fields(entry, quoted.words, (n + 63) / 64, flipped, fields, n, offset);
    }
    return 0;
}
