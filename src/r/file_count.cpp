// Counts of a file's bytes, or of its blocks, read in chunks that stay in
// the cache while they are counted, so memory does not grow with the file.
//
// Once the file is open, every R call that may jump (an allocation, the
// progress bar, the interrupt check, an error) runs under R_UnwindProtect,
// whose cleanup closes the descriptor. Nothing alive meanwhile has a
// destructor: the state is plain data.
#include "r/routines.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cli/progress.h>

#include "dispatch/counting.h"
#include "files/block_tally.h"
#include "files/byte_file.h"
#include "r/arguments.h"
#include "r/file_names.h"

namespace {

// Reads of this size are counted from the cache they were just copied into:
// on a 2-core Zen 5 VM, 256 KiB to 2 MiB read a cached file equally fast,
// 4 MiB a little slower and 16 MiB a quarter slower.
constexpr size_t CHUNK_BYTES = size_t{1} << 20;
// Smaller files get a buffer of their own size, but not less than this.
constexpr size_t LEAST_BUFFER_BYTES = size_t{64} << 10;

// What the protected count works on; the routine's frame owns it.
struct file_count {
    const char *shown_path; // in the native encoding, for messages
    byte_file file;
    double offset; // bytes read so far
    uint8_t *buffer;
    size_t buffer_bytes;
    count_kernel kernel;
    bool by_block;
    block_tally tally;
    size_t total;
    SEXP kept; // [0] the progress bar, [1] the block counts; protected by the routine
};

enum { KEPT_BAR, KEPT_COUNTS, KEPT_SIZE };

// Opens the file or refuses it, before any byte is read.
void open_for_count(const char *path, file_count *count)
{
    int reason = 0;
    const open_outcome outcome = open_byte_file(path, &count->file, &reason);
    if (outcome == open_outcome::failed)
        Rf_error("cannot open '%s': %s", count->shown_path, std::strerror(reason));
    if (outcome != open_outcome::opened)
        Rf_error("cannot count '%s': it is %s, not a regular file or block device", count->shown_path,
                 refused_kind(outcome));
}

// Blocks never straddle two reads when they fit in one.
size_t chunk_bytes(size_t block)
{
    return block == 0 || block > CHUNK_BYTES ? CHUNK_BYTES : CHUNK_BYTES - CHUNK_BYTES % block;
}

size_t buffer_bytes(uint64_t file_size, size_t chunk)
{
    if (file_size >= chunk)
        return chunk;
    return file_size > LEAST_BUFFER_BYTES ? static_cast<size_t>(file_size) : LEAST_BUFFER_BYTES;
}

// Room in the counts for the blocks of n more bytes: more than the size
// at opening promised only when the file grew meanwhile.
int *block_counts_for(file_count *count, size_t n)
{
    SEXP counts = VECTOR_ELT(count->kept, KEPT_COUNTS);
    const size_t needed = count->tally.finished + blocks_ahead(count->tally, n);
    const size_t room = static_cast<size_t>(XLENGTH(counts));
    if (needed > room) {
        const size_t grown = needed > 2 * room ? needed : 2 * room;
        counts = Rf_xlengthgets(counts, static_cast<R_xlen_t>(grown));
        SET_VECTOR_ELT(count->kept, KEPT_COUNTS, counts);
    }
    return INTEGER(counts);
}

void count_chunk(file_count *count, size_t n)
{
    if (count->by_block)
        tally_chunk(&count->tally, count->buffer, n, block_counts_for(count, n));
    else
        count->total += count->kernel(count->buffer, n);
}

// The progress bar, in bytes, for files that take more than one read; cli
// shows it only once the count has lasted its usual delay. It does not end
// itself on reaching the size at opening: a file that grows is read on.
void start_progress(file_count *count)
{
    if (count->file.size <= count->buffer_bytes)
        return;
    SEXP config = PROTECT(Rf_allocVector(VECSXP, 1));
    SET_VECTOR_ELT(config, 0, Rf_ScalarLogical(FALSE));
    Rf_setAttrib(config, R_NamesSymbol, PROTECT(Rf_mkString("auto_terminate")));
    SET_VECTOR_ELT(count->kept, KEPT_BAR, cli_progress_bar(static_cast<double>(count->file.size), config));
    UNPROTECT(2);
    cli_progress_set_type(VECTOR_ELT(count->kept, KEPT_BAR), "download"); // counts in bytes
}

// Past the size at opening the bar stays full: cli fails on more than full.
void show_progress(const file_count *count)
{
    const double size = static_cast<double>(count->file.size);
    if (CLI_SHOULD_TICK)
        cli_progress_set(VECTOR_ELT(count->kept, KEPT_BAR), count->offset < size ? count->offset : size);
}

// Fills n bytes of buffer from the file, fewer only at its end, which sets
// *ended. A read that a signal cut short lets R see an interrupt first.
size_t fill(file_count *count, uint8_t *buffer, size_t n, bool *ended)
{
    size_t filled = 0;
    while (filled < n) {
        int reason = 0;
        const long long got = read_byte_file(&count->file, buffer + filled, n - filled, &reason);
        if (got > 0) {
            filled += static_cast<size_t>(got);
        } else if (got == 0) {
            *ended = true;
            break;
        } else if (reason == EINTR) {
            R_CheckUserInterrupt();
        } else {
            Rf_error("cannot read '%s' after %.0f bytes: %s", count->shown_path,
                     count->offset + static_cast<double>(filled), std::strerror(reason));
        }
    }
    count->offset += static_cast<double>(filled);
    return filled;
}

SEXP count_chunks(void *data)
{
    file_count *count = static_cast<file_count *>(data);
    count->buffer = static_cast<uint8_t *>(std::malloc(count->buffer_bytes));
    if (count->buffer == nullptr)
        Rf_error("cannot allocate a buffer of %.0f bytes to read '%s'", static_cast<double>(count->buffer_bytes),
                 count->shown_path);
    if (count->by_block)
        SET_VECTOR_ELT(count->kept, KEPT_COUNTS,
                       Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(count->file.size, count->tally.size))));
    start_progress(count);
    bool ended = false;
    while (!ended) {
        count_chunk(count, fill(count, count->buffer, count->buffer_bytes, &ended));
        R_CheckUserInterrupt();
        show_progress(count);
    }
    return R_NilValue;
}

// Runs on the way out, jump or not: the descriptor is closed first, so that
// nothing the bar's R code does can leave it open.
void release(void *data, Rboolean jump)
{
    file_count *count = static_cast<file_count *>(data);
    close_byte_file(&count->file);
    std::free(count->buffer);
    count->buffer = nullptr;
    if (jump)
        cli_progress_done(VECTOR_ELT(count->kept, KEPT_BAR));
}

// The count of the file at `path`, by block when block > 0. The path and the
// block size are checked by the caller.
SEXP count_file(const char *path, const char *shown_path, size_t block)
{
    SEXP cont = PROTECT(R_MakeUnwindCont());
    SEXP kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    file_count count = {};
    count.shown_path = shown_path;
    count.file.descriptor = -1;
    count.kernel = installed_kernels().count_nonzero;
    count.by_block = block > 0;
    count.tally.kernel = count.kernel;
    count.tally.size = block;
    count.kept = kept;
    open_for_count(path, &count);
    count.buffer_bytes = buffer_bytes(count.file.size, chunk_bytes(block));
    R_UnwindProtect(count_chunks, &count, release, &count, cont);
    cli_progress_done(VECTOR_ELT(kept, KEPT_BAR));
    SEXP result;
    if (count.by_block) {
        result = VECTOR_ELT(kept, KEPT_COUNTS);
        tally_end(&count.tally, INTEGER(result));
        if (count.tally.finished != static_cast<size_t>(XLENGTH(result)))
            result = Rf_xlengthgets(result, static_cast<R_xlen_t>(count.tally.finished)); // it shrank
    } else {
        result = Rf_ScalarReal(static_cast<double>(count.total));
    }
    UNPROTECT(2);
    return result;
}

} // namespace

extern "C" {

SEXP RC_count_nonzero_file(SEXP path)
{
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, false, &n);
    SEXP counts = PROTECT(Rf_allocVector(REALSXP, n));
    for (R_xlen_t i = 0; i < n; i++)
        REAL(counts)[i] = REAL(count_file(names[i].opened, names[i].shown, 0))[0];
    UNPROTECT(1);
    return counts;
}

SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size)
{
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, true, &n);
    const size_t block = static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
    return count_file(names[0].opened, names[0].shown, block);
}

} // extern "C"
