// Counts of a file's bytes, or of its blocks, read in chunks that stay in
// the cache while they are counted, so memory does not grow with the file.
//
// Once the file is open, every R call that may jump (an allocation, the
// progress bar, the interrupt check, an error) runs under R_UnwindProtect,
// whose cleanup closes the descriptor. Nothing alive meanwhile has a
// destructor: the state is plain data.
#include "r/routines.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cli/progress.h>

#include "dispatch/counting.h"
#include "files/block_tally.h"
#include "files/byte_file.h"
#include "r/arguments.h"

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
    uint8_t *buffer;
    size_t buffer_bytes;
    count_kernel kernel;
    bool by_block;
    block_tally tally;
    size_t total;
    SEXP kept; // [0] the progress bar, [1] the block counts; protected by the routine
};

enum { KEPT_BAR, KEPT_COUNTS, KEPT_SIZE };

// The name R gave, in the encoding the system's calls take.
const char *system_path(SEXP path)
{
    if (TYPEOF(path) == NILSXP)
        Rf_error("path must be a single file name, not NULL");
    if (TYPEOF(path) != STRSXP)
        Rf_error("path must be a single file name, not a %s vector", Rf_type2char(TYPEOF(path)));
    if (XLENGTH(path) != 1)
        Rf_error("path must be a single file name, not a character vector of length %.0f",
                 static_cast<double>(XLENGTH(path)));
    if (STRING_ELT(path, 0) == R_NaString)
        Rf_error("path must be a single file name, not NA");
#ifdef _WIN32
    return Rf_translateCharUTF8(STRING_ELT(path, 0));
#else
    return Rf_translateChar(STRING_ELT(path, 0));
#endif
}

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
// shows it only once the count has lasted its usual delay.
void start_progress(file_count *count)
{
    if (count->file.size <= count->buffer_bytes)
        return;
    SET_VECTOR_ELT(count->kept, KEPT_BAR, cli_progress_bar(static_cast<double>(count->file.size), nullptr));
    cli_progress_set_type(VECTOR_ELT(count->kept, KEPT_BAR), "download"); // counts in bytes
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
    const SEXP bar = VECTOR_ELT(count->kept, KEPT_BAR);
    double offset = 0;
    for (;;) {
        int reason = 0;
        const long long got = read_byte_file(&count->file, count->buffer, count->buffer_bytes, &reason);
        if (got < 0)
            Rf_error("cannot read '%s' after %.0f bytes: %s", count->shown_path, offset, std::strerror(reason));
        count_chunk(count, static_cast<size_t>(got));
        offset += static_cast<double>(got);
        if (static_cast<size_t>(got) < count->buffer_bytes)
            return R_NilValue; // the end of the file
        R_CheckUserInterrupt();
        if (CLI_SHOULD_TICK)
            cli_progress_set(bar, offset);
    }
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
    const char *opened = system_path(path);
    return count_file(opened, Rf_translateChar(STRING_ELT(path, 0)), 0);
}

SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size)
{
    const char *opened = system_path(path);
    const size_t block = static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
    return count_file(opened, Rf_translateChar(STRING_ELT(path, 0)), block);
}

} // extern "C"
