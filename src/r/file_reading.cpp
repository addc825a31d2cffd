// Once the file is open, every R call that may jump (an allocation, the
// progress bar, the interrupt check, an error) runs under R_UnwindProtect,
// whose cleanup stops and joins the workers, closes the descriptor, frees
// the buffers and the decoders and gives SIGINT its restart back. Nothing
// alive meanwhile has a destructor: the state is plain data. Only this
// thread calls R; the workers count their parts and are waited for.
#include "r/file_reading.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dispatch/counting.h"
#include "dispatch/parts.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"
#include "r/file_state.h"

namespace {

// Smaller files get a buffer of their own size, but not less than this.
constexpr size_t LEAST_BUFFER_BYTES = size_t{64} << 10;

enum { KEPT_COUNTS, KEPT_SIZE };

// Set by fail_file() just before the error leaves; only the calling thread
// raises errors.
bool file_failure_raised = false;

// Opens the file or refuses it, before any byte is read.
void open_for_count(file_count *count)
{
    int reason = 0;
    const open_outcome outcome = open_byte_file(count->name->opened, &count->file, &reason);
    if (outcome == open_outcome::failed)
        fail_file("cannot open '%s': %s", count->name->shown, std::strerror(reason));
    if (outcome != open_outcome::opened)
        fail_file("cannot count '%s': it is %s, not a regular file or block device", count->name->shown,
                 refused_kind(outcome));
}

// Blocks never straddle two reads when they fit in one.
size_t chunk_bytes(size_t block)
{
    return block == 0 || block > CHUNK_BYTES ? CHUNK_BYTES : CHUNK_BYTES - CHUNK_BYTES % block;
}

size_t buffer_bytes(uint64_t part_size, size_t chunk)
{
    if (part_size >= chunk)
        return chunk;
    return part_size > LEAST_BUFFER_BYTES ? static_cast<size_t>(part_size) : LEAST_BUFFER_BYTES;
}

// The file's size, for the bar: a call of this one file may show one if the
// file takes more than one read.
void start_progress(file_count *count)
{
    start_file_progress(count->order.progress, static_cast<double>(count->length), static_cast<double>(CHUNK_BYTES));
}

// Whether a file the system sizes at 0 holds bytes all the same, as files
// in /proc and /sys do: its size says nothing of where a range would end.
bool reports_no_size(const file_count *count)
{
    if (count->file.size > 0)
        return false;
    uint8_t byte = 0;
    int reason = 0;
    return read_byte_file(&count->file, &byte, 1, 0, &reason) > 0;
}

// The range of the order, checked against the file's size; the whole file
// without one.
void set_range(file_count *count)
{
    const double size = static_cast<double>(count->file.size);
    count->start = 0;
    count->length = count->file.size;
    count->ranged = count->order.from != R_NilValue || count->order.to != R_NilValue;
    if (!count->ranged)
        return;
    if (reports_no_size(count))
        Rf_error("cannot count a range of '%s': the file reports no size, as files in /proc and /sys do; "
                 "only the whole file can be counted",
                 count->name->shown);
    SEXP from = count->order.from == R_NilValue ? Rf_ScalarReal(1) : count->order.from;
    PROTECT(from);
    SEXP to = count->order.to == R_NilValue ? Rf_ScalarReal(size) : count->order.to;
    PROTECT(to);
    const byte_range range = checked_range_of(from, to, size, "the file's size");
    UNPROTECT(2);
    count->start = range.offset;
    count->length = range.length;
}

// How many threads read the file: the parts a count in memory of as many
// bytes makes, each of whole units. On an 8-core Zen 5 VM two threads read
// a cached 8 MiB file 1.00 times as fast as one, 16 MiB 1.27 times and
// 64 MiB 1.44 times (make bench-files, its last section).
unsigned part_total_for(uint64_t length, uint64_t unit)
{
    const uint64_t units = length / unit + (length % unit != 0);
    const unsigned parts = part_count(length, configured_threads());
    return units > 0 && units < parts ? static_cast<unsigned>(units) : parts;
}

// The parts of the file, each with its buffer and its share of the block
// counts; blocks are never split between two parts. A compressed file's
// parts begin where its decoder can: at a block of a format of blocks
// counted whole, else at the file's start.
void plan_parts(file_count *count)
{
    const size_t block = count->order.setup.block;
    const uint64_t unit = block > 0 ? block : CHUNK_BYTES;
    uint64_t edges[MAX_THREADS + 1];
    unsigned total = part_total_for(count->length, unit);
    if (count->format != nullptr)
        total = decoded_parts(count, edges);
    else
        for (unsigned i = 0; i <= total; i++)
            edges[i] = count->start + part_edge(count->length, unit, total, i);
    count->parts = new (std::nothrow) file_part[total]();
    if (count->parts == nullptr)
        Rf_error("cannot allocate the state of %u threads to read '%s'", total, count->name->shown);
    count->part_total = total;
    int *counts = nullptr;
    if (block > 0) { // a block map
        SEXP vector = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(count->length, block)));
        SET_VECTOR_ELT(count->kept, KEPT_COUNTS, vector);
        counts = INTEGER(vector);
    }
    const size_t buffer = count->format != nullptr ? CHUNK_BYTES : buffer_bytes(count->length / total, chunk_bytes(block));
    for (unsigned i = 0; i < total; i++) {
        file_part *part = &count->parts[i];
        measure_output output = {};
        if (block > 0)
            output = {counts + (edges[i] - count->start) / block,
                      count->format != nullptr ? block_count(count->length, block)
                                                 : block_count(edges[i + 1] - edges[i], block)};
        start_part(part, count->job, edges[i], edges[i + 1], output);
        part->holes = count->format == nullptr && count->skip_holes && count->file.sparse;
        part->buffer = count_buffer(count, buffer);
        part->buffer_bytes = buffer;
        if (count->format != nullptr)
            give_decoder(count, part);
    }
}

// More room in the block counts, for a file that grew. Only the last part
// ever needs it, once the workers are done.
void make_room(file_count *count, file_part *part)
{
    SEXP counts = VECTOR_ELT(count->kept, KEPT_COUNTS);
    const size_t first = static_cast<size_t>(part->output.counts - INTEGER(counts));
    const size_t room = static_cast<size_t>(XLENGTH(counts));
    const size_t grown = room > 4096 ? 2 * room : room + 4096;
    counts = Rf_xlengthgets(counts, static_cast<R_xlen_t>(grown));
    SET_VECTOR_ELT(count->kept, KEPT_COUNTS, counts);
    grow_part_output(part, count->job, {INTEGER(counts) + first, grown - first});
}

// A worker's work: the part of its number.
bool count_worker_part(void *context, unsigned worker, const std::atomic<bool> &stop)
{
    file_count *count = static_cast<file_count *>(context);
    return count_part_to_end(&count->parts[worker], count->file, count->job, stop);
}

bool workers_failed(const file_count *count)
{
    return count->crew != nullptr && crew_failed(count->crew);
}

// Counts a part on this thread, looking up between its chunks.
void count_own_part(file_count *count, file_part *part)
{
    for (;;) {
        const part_step step = count_part_chunk(part, count->file, count->job);
        if (step == part_step::finished || step == part_step::failed)
            return;
        if (step == part_step::no_room)
            make_room(count, part);
        check_in(count);
        if (workers_failed(count))
            return;
    }
}

void wait_for_workers(file_count *count)
{
    if (count->crew == nullptr)
        return;
    while (!crew_settled(count->crew, WAIT_MILLISECONDS))
        check_in(count);
    stop_crew(count->crew);
    count->crew = nullptr;
}

// The first failure in the file's order, as one thread would have met it.
void raise_failure(const file_count *count)
{
    for (unsigned i = 0; i < count->part_total; i++) {
        const part_failure &failure = count->parts[i].failure;
        if (failure.decoding.reason != nullptr)
            raise_decoding_failure(count, failure.decoding);
        if (failure.error == 0)
            continue;
        if (failure.finding_data)
            fail_file("cannot find the data of '%s' after %.0f bytes: %s", count->name->shown,
                     static_cast<double>(failure.offset), std::strerror(failure.error));
        fail_file("cannot read '%s' after %.0f bytes: %s", count->name->shown, static_cast<double>(failure.offset),
                 std::strerror(failure.error));
    }
}

// The parts' counts as one, up to the first part the file ended in: a file
// that shrank is counted as far as the reads found it.
void gather(file_count *count)
{
    for (unsigned i = 0; i < count->part_total; i++) {
        file_part *part = &count->parts[i];
        count->job.measure->join(&count->result, &part->measure);
        if (part->ended)
            return;
    }
}

// Workers count every part but the last, which is this thread's, as is any
// part whose worker could not start. Without a range, the last part reads
// on past the size at opening, for a file that grows.
void count_parts(file_count *count)
{
    plan_parts(count);
    start_progress(count);
    const unsigned workers = count->part_total - 1;
    unsigned started = 0;
    if (workers > 0)
        count->crew = start_crew(workers, count_worker_part, count, &started);
    file_part *last = &count->parts[workers];
    count_own_part(count, last);
    for (unsigned i = started; i < workers && !workers_failed(count); i++)
        count_own_part(count, &count->parts[i]);
    wait_for_workers(count);
    raise_failure(count);
    bool ended = false;
    for (unsigned i = 0; i < count->part_total; i++)
        ended = ended || count->parts[i].ended;
    if (!count->ranged && !ended) {
        last->end = UINT64_MAX;
        count_own_part(count, last);
        raise_failure(count);
    }
    gather(count);
}

// The bytes behind the count so far, across its parts.
double bytes_done(const file_count *count)
{
    if (count->parts == nullptr)
        return static_cast<double>(count->offset - count->start);
    uint64_t done = 0;
    for (unsigned i = 0; i < count->part_total; i++)
        done += count->parts[i].done.load(std::memory_order_relaxed);
    return static_cast<double>(done);
}

// The file's count, its bytes read then added to the call's.
SEXP count_file_data(void *data)
{
    file_count *count = static_cast<file_count *>(data);
    drop_interrupt_restart(&count->restart);
    set_range(count);
    if (count->order.text)
        count->format = text_format(count);
    count_parts(count);
    count->order.progress->bytes_done += bytes_done(count);
    return R_NilValue;
}

// Runs on the way out, jump or not: the workers stop before anything they
// use goes, and the descriptor is closed before the bar's R code runs. A
// call of one file ends its bar here, on an error or an interrupt: one that
// arrived inside cli's own drawing can leave cli's state half-changed.
void release(void *data, Rboolean jump)
{
    file_count *count = static_cast<file_count *>(data);
    stop_crew(count->crew);
    count->crew = nullptr;
    restore_interrupt_restart(&count->restart);
    close_byte_file(&count->file);
    for (unsigned i = 0; count->parts != nullptr && i < count->part_total; i++) {
        close_part_decoder(&count->parts[i]);
        std::free(count->parts[i].buffer);
        std::free(count->parts[i].input);
    }
    delete[] count->parts;
    count->parts = nullptr;
    if (jump && count->order.progress->files == 1)
        end_progress_quietly(count->order.progress);
}

// Counts the file named `name` as `order` says into *count, whose kept
// list the caller protects.
void run_count(file_count *count, const file_name &name, const count_order &order)
{
    SEXP cont = PROTECT(R_MakeUnwindCont());
    count->name = &name;
    count->order = order;
    count->job = job_of(order);
    count->job.measure->start(&count->result, count->job.setup);
    count->file.descriptor = -1;
    count->skip_holes = holes_wanted();
    open_for_count(count);
    R_UnwindProtect(count_file_data, count, release, count, cont);
    UNPROTECT(1);
}

} // namespace

bool holes_wanted()
{
    SEXP option = Rf_GetOption1(Rf_install("vantrel.skip_holes"));
    return !(TYPEOF(option) == LGLSXP && XLENGTH(option) == 1 && LOGICAL(option)[0] == FALSE);
}

part_job job_of(const count_order &order)
{
    return {order.measure, order.setup};
}

size_t read_input(file_count *count, uint8_t *buffer, size_t n, bool *ended)
{
    size_t filled = 0;
    while (filled < n) {
        int reason = 0;
        const long long got = read_byte_file(&count->file, buffer + filled, n - filled, count->offset + filled, &reason);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got == 0) {
            *ended = true;
            break;
        } else if (reason == EINTR) {
            R_CheckUserInterrupt();
        } else {
            fail_file("cannot read '%s' after %.0f bytes: %s", count->name->shown,
                      static_cast<double>(count->offset + filled), std::strerror(reason));
        }
    }
    count->offset += filled;
    return filled;
}

// The bar's R code runs with R's own SIGINT handling.
void check_in(file_count *count)
{
    R_CheckUserInterrupt();
    if (!progress_due())
        return;
    restore_interrupt_restart(&count->restart);
    show_progress(count->order.progress, bytes_done(count));
    drop_interrupt_restart(&count->restart);
}

uint8_t *count_buffer(const file_count *count, size_t n)
{
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(n));
    if (buffer == nullptr)
        Rf_error("cannot allocate a buffer of %.0f bytes to read '%s'", static_cast<double>(n), count->name->shown);
    return buffer;
}

double count_file(const file_name &name, const count_order &order)
{
    file_count count = {};
    count.kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    run_count(&count, name, order);
    UNPROTECT(1);
    return static_cast<double>(order.measure->result(&count.result));
}

SEXP count_file_blocks(const file_name &name, const count_order &order)
{
    file_count count = {};
    count.kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    call_progress progress = start_call_progress(PROTECT(Rf_allocVector(VECSXP, 1)), 1);
    count_order own = order;
    own.progress = &progress;
    run_count(&count, name, own);
    end_progress(&progress);
    SEXP counts = VECTOR_ELT(count.kept, KEPT_COUNTS);
    const uint64_t blocks = order.measure->result(&count.result);
    if (blocks != static_cast<uint64_t>(XLENGTH(counts)))
        counts = Rf_xlengthgets(counts, static_cast<R_xlen_t>(blocks)); // it shrank, or grew
    UNPROTECT(2);
    return counts;
}

void fail_file(const char *format, ...)
{
    char message[8192];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    file_failure_raised = true;
    Rf_error("%s", message);
}

bool take_file_failure()
{
    const bool raised = file_failure_raised;
    file_failure_raised = false;
    return raised;
}
