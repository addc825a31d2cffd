// Once the file is open, every R call that may jump (an allocation, the
// progress bar, the interrupt check, an error) runs under R_UnwindProtect,
// whose cleanup closes the descriptor, frees the buffers and the inflater
// and gives SIGINT its restart back. Nothing alive meanwhile has a
// destructor: the state is plain data.
#include "r/file_reading.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <cli/progress.h>

#include "r/arguments.h"
#include "r/file_state.h"

namespace {

// Reads of this size are counted from the cache they were just copied into:
// on a 2-core Zen 5 VM, 256 KiB to 2 MiB read a cached file equally fast,
// 4 MiB a little slower and 16 MiB a quarter slower.
constexpr size_t CHUNK_BYTES = size_t{1} << 20;
// Smaller files get a buffer of their own size, but not less than this.
constexpr size_t LEAST_BUFFER_BYTES = size_t{64} << 10;

enum { KEPT_BAR, KEPT_COUNTS, KEPT_SIZE };

// Opens the file or refuses it, before any byte is read.
void open_for_count(file_count *count)
{
    int reason = 0;
    const open_outcome outcome = open_byte_file(count->name->opened, &count->file, &reason);
    if (outcome == open_outcome::failed)
        Rf_error("cannot open '%s': %s", count->name->shown, std::strerror(reason));
    if (outcome != open_outcome::opened)
        Rf_error("cannot count '%s': it is %s, not a regular file or block device", count->name->shown,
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

// The progress bar, in bytes of the file, for files that take more than one
// read; cli shows it only once the count has lasted its usual delay. It
// does not end itself on reaching the size at opening: a file that grows is
// read on.
void start_progress(file_count *count)
{
    if (count->length <= static_cast<double>(count->buffer_bytes))
        return;
    SEXP config = PROTECT(Rf_allocVector(VECSXP, 1));
    SET_VECTOR_ELT(config, 0, Rf_ScalarLogical(FALSE));
    Rf_setAttrib(config, R_NamesSymbol, PROTECT(Rf_mkString("auto_terminate")));
    SET_VECTOR_ELT(count->kept, KEPT_BAR, cli_progress_bar(count->length, config));
    UNPROTECT(2);
    cli_progress_set_type(VECTOR_ELT(count->kept, KEPT_BAR), "download"); // counts in bytes
}

// Options that are not FALSE leave holes to be skipped.
bool holes_wanted()
{
    SEXP option = Rf_GetOption1(Rf_install("vantrel.skip_holes"));
    return !(TYPEOF(option) == LGLSXP && XLENGTH(option) == 1 && LOGICAL(option)[0] == FALSE);
}

// Counts n zero bytes of a hole without reading them, in pieces that a
// 32-bit size holds.
void count_hole(file_count *count, uint64_t n)
{
    const file_measure measure = count->order.measure;
    const size_t each = measure == file_measure::byte && count->order.byte == 0 ? 1 : 0;
    if (measure == file_measure::lines) {
        line_tally_add_zeros(&count->lines, n);
        return;
    }
    if (count->order.block == 0) {
        count->total += n * each;
        return;
    }
    constexpr uint64_t PIECE = uint64_t{1} << 30;
    for (; n > 0; n -= n < PIECE ? n : PIECE) {
        const size_t piece = static_cast<size_t>(n < PIECE ? n : PIECE);
        tally_uniform(&count->tally, piece, each, block_counts_for(count, piece));
    }
}

void seek_to(file_count *count, uint64_t offset)
{
    int reason = 0;
    if (!seek_byte_file(&count->file, offset, &reason))
        Rf_error("cannot read '%s' after %.0f bytes: %s", count->name->shown, static_cast<double>(offset),
                 std::strerror(reason));
}

// Once the data found last is read, asks where the next data begins,
// counts the hole before it and reads on from there. A system that cannot
// tell has every byte read.
void skip_hole(file_count *count)
{
    if (!count->holes || count->offset < count->data_end)
        return;
    const uint64_t at = static_cast<uint64_t>(count->offset);
    uint64_t begin = 0;
    uint64_t end = 0;
    int reason = 0;
    const data_outcome outcome = find_data(&count->file, at, &begin, &end, &reason);
    if (outcome == data_outcome::failed)
        Rf_error("cannot find the data of '%s' after %.0f bytes: %s", count->name->shown, count->offset,
                 std::strerror(reason));
    if (outcome == data_outcome::unsupported) {
        count->holes = false;
        seek_to(count, at);
        return;
    }
    const double hole_end = std::fmin(static_cast<double>(begin), count->stop);
    if (hole_end > count->offset) {
        count_hole(count, static_cast<uint64_t>(hole_end - count->offset));
        count->offset = hole_end;
    }
    // The data ends where it begins when the file ends there, or before.
    count->data_end = static_cast<double>(end > at ? end : at);
    seek_to(count, begin > at ? begin : at);
}

// Reads the next chunk into the buffer, counting any hole before it; at the
// end of the file, sets *ended.
size_t read_piece(file_count *count, bool *ended)
{
    skip_hole(count);
    const double end = count->holes ? std::fmin(count->data_end, count->stop) : count->stop;
    const double left = end - count->offset;
    if (left <= 0) {
        *ended = true;
        return 0;
    }
    const size_t n = left < static_cast<double>(count->buffer_bytes) ? static_cast<size_t>(left) : count->buffer_bytes;
    return fill_from_file(count, count->buffer, n, ended);
}

// The range of the order, checked against the file's size; the whole file
// without one.
void set_range(file_count *count)
{
    const double size = static_cast<double>(count->file.size);
    count->stop = HUGE_VAL;
    count->length = size;
    if (count->order.from == R_NilValue && count->order.to == R_NilValue)
        return;
    SEXP from = count->order.from == R_NilValue ? Rf_ScalarReal(1) : count->order.from;
    PROTECT(from);
    SEXP to = count->order.to == R_NilValue ? Rf_ScalarReal(size) : count->order.to;
    PROTECT(to);
    const byte_range range = checked_range_of(from, to, size, "the file's size");
    UNPROTECT(2);
    count->start = static_cast<double>(range.offset);
    count->stop = count->start + static_cast<double>(range.length);
    count->length = static_cast<double>(range.length);
    count->offset = count->start;
    seek_to(count, range.offset);
}

// The lines of a range of a gzip file's text would need all the text
// before it inflated: a range of one is refused, whichever bytes it takes.
void refuse_gzip_range(file_count *count)
{
    uint8_t magic[2];
    bool ended = false;
    seek_to(count, 0);
    count->offset = 0;
    const size_t got = fill_from_file(count, magic, sizeof magic, &ended);
    if (has_gzip_magic(magic, got))
        Rf_error("cannot count a range of '%s': it is gzip-compressed; count the lines of the whole file",
                 count->name->shown);
    count->offset = count->start;
    seek_to(count, static_cast<uint64_t>(count->start));
}

SEXP count_chunks(void *data)
{
    file_count *count = static_cast<file_count *>(data);
    drop_interrupt_restart(&count->restart);
    set_range(count);
    count->buffer_bytes = buffer_bytes(static_cast<uint64_t>(count->length), chunk_bytes(count->order.block));
    count->buffer = count_buffer(count, count->buffer_bytes);
    if (count->order.block > 0)
        SET_VECTOR_ELT(count->kept, KEPT_COUNTS,
                       Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(static_cast<uint64_t>(count->length),
                                                                                count->order.block))));
    const bool ranged = count->stop < HUGE_VAL;
    // A gzip file's magic is looked for in its first bytes as they are.
    const bool may_inflate = count->order.measure == file_measure::lines && !ranged;
    if (count->order.measure == file_measure::lines && ranged)
        refuse_gzip_range(count);
    start_progress(count);
    bool ended = false;
    count->holes = count->skip_holes && count->file.sparse && !may_inflate;
    size_t got = read_piece(count, &ended);
    if (may_inflate && has_gzip_magic(count->buffer, got)) {
        inflate_and_count(count, got, ended);
        return R_NilValue;
    }
    if (may_inflate) {
        count->holes = count->skip_holes && count->file.sparse;
        count->data_end = count->offset;
    }
    for (;;) {
        count_piece(count, count->buffer, got);
        if (ended)
            return R_NilValue;
        check_in(count);
        got = read_piece(count, &ended);
    }
}

// Runs on the way out, jump or not: the descriptor is closed first, so that
// nothing the bar's R code does can leave it open.
void release(void *data, Rboolean jump)
{
    file_count *count = static_cast<file_count *>(data);
    restore_interrupt_restart(&count->restart);
    close_byte_file(&count->file);
    end_gzip(&count->gzip);
    std::free(count->buffer);
    std::free(count->input);
    count->buffer = nullptr;
    count->input = nullptr;
    if (jump)
        cli_progress_done(VECTOR_ELT(count->kept, KEPT_BAR));
}

// Counts the file into *count, whose kept list the caller protects.
void run_count(file_count *count)
{
    SEXP cont = PROTECT(R_MakeUnwindCont());
    count->file.descriptor = -1;
    const bound_kernel kernel = count->order.measure == file_measure::byte
                                    ? byte_kernel_for(*count->order.kernels, count->order.byte)
                                    : nonzero_kernel(*count->order.kernels);
    count->tally = {kernel, count->order.block, 0, 0, 0};
    count->skip_holes = holes_wanted();
    open_for_count(count);
    R_UnwindProtect(count_chunks, count, release, count, cont);
    cli_progress_done(VECTOR_ELT(count->kept, KEPT_BAR));
    UNPROTECT(1);
}

} // namespace

size_t fill_from_file(file_count *count, uint8_t *buffer, size_t n, bool *ended)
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
            Rf_error("cannot read '%s' after %.0f bytes: %s", count->name->shown,
                     count->offset + static_cast<double>(filled), std::strerror(reason));
        }
    }
    count->offset += static_cast<double>(filled);
    return filled;
}

void count_piece(file_count *count, const uint8_t *data, size_t n)
{
    if (count->order.measure == file_measure::lines)
        line_tally_add(&count->lines, *count->order.kernels, data, n);
    else if (count->order.block > 0)
        tally_chunk(&count->tally, data, n, block_counts_for(count, n));
    else
        count->total += count->tally.count(data, n);
}

// The bar's R code runs with R's own SIGINT handling. Past the bytes the
// count expected (a file that grew) the bar stays full: cli fails on more
// than full.
void check_in(file_count *count)
{
    R_CheckUserInterrupt();
    if (!CLI_SHOULD_TICK)
        return;
    const double done = count->offset - count->start;
    restore_interrupt_restart(&count->restart);
    cli_progress_set(VECTOR_ELT(count->kept, KEPT_BAR), done < count->length ? done : count->length);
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
    count.name = &name;
    count.order = order;
    count.kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    run_count(&count);
    UNPROTECT(1);
    if (order.measure == file_measure::lines)
        return static_cast<double>(line_tally_lines(count.lines));
    return static_cast<double>(count.total);
}

SEXP count_file_blocks(const file_name &name, const count_order &order)
{
    file_count count = {};
    count.name = &name;
    count.order = order;
    count.kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    run_count(&count);
    SEXP counts = VECTOR_ELT(count.kept, KEPT_COUNTS);
    tally_end(&count.tally, INTEGER(counts));
    if (count.tally.finished != static_cast<size_t>(XLENGTH(counts)))
        counts = Rf_xlengthgets(counts, static_cast<R_xlen_t>(count.tally.finished)); // it shrank, or grew
    UNPROTECT(1);
    return counts;
}
