// Many files in one call: the threads take the paths one at a time, each
// counting a small plain file whole with a buffer of its own. Whatever a
// worker cannot count so (a file large enough for parts of its own, a
// compressed file whose text is counted, one that tells no size, a refusal or a failure of any kind) is left
// to the calling thread, which counts it afterwards as the only file of a
// call, so that it reads as fast and fails with the same message. The results keep the order of
// the paths, whichever thread counted each.
#include "r/file_spread.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "dispatch/parts.h"
#include "dispatch/thread_count.h"
#include "r/file_state.h"

namespace {

// Plain data but for its atomics, which have no destructor: it stays alive
// across R calls that may jump, and its cleanup stops the crew.
struct file_spread {
    const file_name *names;
    size_t n;
    part_job job;
    bool text; // a compressed file's text is counted: its caller decodes it
    bool skip_holes;
    std::atomic<size_t> next; // the next path to take
    double *results;
    uint8_t *left;    // 1 where the caller counts the file
    uint8_t *buffers; // CHUNK_BYTES for each thread, the caller's last
    worker_crew *crew;
    unsigned threads;
    // For the bar: the files counted, and their bytes.
    std::atomic<size_t> counted;
    std::atomic<uint64_t> bytes;
    call_progress *progress;
};

// Counts file i whole on one thread; false leaves it to the caller.
bool count_small_file(file_spread *spread, size_t i, uint8_t *buffer, const std::atomic<bool> &stop)
{
    byte_file file;
    int reason = 0;
    if (open_byte_file(spread->names[i].opened, &file, &reason) != open_outcome::opened)
        return false;
    bool counted = false;
    uint8_t head[FORMAT_HEAD_BYTES];
    const long long got = spread->text ? read_byte_file(&file, head, sizeof head, 0, &reason) : 0;
    const bool compressed = got > 0 && format_of(head, static_cast<size_t>(got)) != nullptr;
    // A file of size 0 may be one of procfs's, whose reads can block until
    // an interrupt: only the caller's reads give way to one.
    if (file.size > 0 && part_count(file.size, spread->threads) == 1 && !compressed) {
        file_part part{};
        start_part(&part, spread->job, 0, UINT64_MAX, {});
        part.holes = spread->skip_holes && file.sparse;
        part.buffer = buffer;
        part.buffer_bytes = CHUNK_BYTES;
        counted = count_part_to_end(&part, file, spread->job, stop) && !stop.load();
        spread->counted += counted;
        spread->bytes += counted ? part.done.load() : 0;
        spread->results[i] = static_cast<double>(spread->job.measure->result(&part.measure));
    }
    close_byte_file(&file);
    return counted;
}

// A worker's work: paths until none is left, or until told to stop.
bool take_files(void *context, unsigned worker, const std::atomic<bool> &stop)
{
    file_spread *spread = static_cast<file_spread *>(context);
    uint8_t *buffer = spread->buffers + size_t{worker} * CHUNK_BYTES;
    for (size_t i = spread->next++; i < spread->n && !stop.load(); i = spread->next++)
        spread->left[i] = !count_small_file(spread, i, buffer, stop);
    return true;
}

// Every file is the caller's until a worker has counted it; the buffers
// are freed by the cleanup.
void allocate_spread(file_spread *spread)
{
    std::memset(spread->left, 1, spread->n);
    spread->buffers = static_cast<uint8_t *>(std::malloc(size_t{spread->threads} * CHUNK_BYTES));
    if (spread->buffers == nullptr)
        Rf_error("cannot allocate buffers of %.0f bytes for %u threads to read files",
                 static_cast<double>(CHUNK_BYTES), spread->threads);
}

// The bar, as far as the threads have counted.
void note_progress(file_spread *spread)
{
    spread->progress->files_done = static_cast<double>(spread->counted.load());
    spread->progress->bytes_done = static_cast<double>(spread->bytes.load());
    if (progress_due())
        show_progress(spread->progress, 0);
}

SEXP count_spread(void *data)
{
    file_spread *spread = static_cast<file_spread *>(data);
    allocate_spread(spread);
    unsigned started = 0;
    spread->crew = start_crew(spread->threads - 1, take_files, spread, &started);
    // The caller takes paths too, and looks for an interrupt between them.
    const std::atomic<bool> go{false};
    uint8_t *buffer = spread->buffers + size_t{spread->threads - 1} * CHUNK_BYTES;
    for (size_t i = spread->next++; i < spread->n; i = spread->next++) {
        spread->left[i] = !count_small_file(spread, i, buffer, go);
        R_CheckUserInterrupt();
        note_progress(spread);
    }
    while (spread->crew != nullptr && !crew_settled(spread->crew, WAIT_MILLISECONDS)) {
        R_CheckUserInterrupt();
        note_progress(spread);
    }
    stop_crew(spread->crew);
    spread->crew = nullptr;
    note_progress(spread);
    return R_NilValue;
}

void release_spread(void *data, Rboolean)
{
    file_spread *spread = static_cast<file_spread *>(data);
    stop_crew(spread->crew);
    spread->crew = nullptr;
    std::free(spread->buffers);
    spread->buffers = nullptr;
}

} // namespace

void spread_files(const file_name *names, size_t n, const count_order &order, unsigned threads, double *counts,
                  uint8_t *left)
{
    file_spread spread = {names,     n,       job_of(order), order.text, holes_wanted(), {0}, counts, left, nullptr,
                          nullptr,   threads, {0},           {0},        order.progress};
    SEXP cont = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(count_spread, &spread, release_spread, &spread, cont);
    UNPROTECT(1);
}
