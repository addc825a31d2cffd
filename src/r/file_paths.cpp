// The paths of one call: their counts, in their order and named by them
// when there are several, as tools::md5sum() names its result; one bar for
// all of them; and, when the call asks for NA where a file cannot be
// counted, one warning at the end for every file that failed.
#include "r/file_reading.h"

#include <cstdio>
#include <cstring>

#include "dispatch/thread_count.h"
#include "r/file_spread.h"

namespace {

// The failures a warning shows, of however many there were.
constexpr R_xlen_t SHOWN_FAILURES = 5;

enum { KEPT_BAR, KEPT_LEFT, KEPT_FAILURES, KEPT_SIZE };

// Plain data: it stays alive across R calls that may jump. Its list `kept`
// holds the bar, which files the caller counts, and the failures' messages.
struct path_counts {
    const file_name *names;
    R_xlen_t n;
    count_order order; // its progress is `progress`
    call_progress progress;
    double *counts;
    SEXP kept; // protected by count_files
    R_xlen_t next; // the next path the caller counts
    bool failures_to_na;
    R_xlen_t failed;
};

// The caller's files, from `next` on; an error leaves with `next` at the
// file that raised it.
SEXP count_left_files(void *data)
{
    path_counts *call = static_cast<path_counts *>(data);
    const uint8_t *left = RAW(VECTOR_ELT(call->kept, KEPT_LEFT));
    for (; call->next < call->n; call->next++) {
        if (left[call->next]) {
            call->counts[call->next] = count_file(call->names[call->next], call->order);
            call->progress.files_done++;
        }
    }
    return R_NilValue;
}

// R's message of an error condition.
SEXP message_of(SEXP condition)
{
    SEXP names = Rf_getAttrib(condition, R_NamesSymbol);
    for (R_xlen_t i = 0; TYPEOF(names) == STRSXP && i < XLENGTH(names); i++)
        if (std::strcmp(R_CHAR(STRING_ELT(names, i)), "message") == 0 && TYPEOF(VECTOR_ELT(condition, i)) == STRSXP)
            return STRING_ELT(VECTOR_ELT(condition, i), 0);
    return Rf_mkChar("unknown error");
}

// A file that failed is NA, and the count goes on past it. Any other error
// (a time limit, memory, the bar's drawing) is raised again as it came:
// it stops the call, as an interrupt does, which is never caught.
SEXP note_failure(SEXP condition, void *data)
{
    path_counts *call = static_cast<path_counts *>(data);
    if (!take_file_failure()) {
        SEXP raise = PROTECT(Rf_lang2(Rf_install("stop"), condition));
        Rf_eval(raise, R_BaseEnv);
        UNPROTECT(1);
    }
    if (call->failed < SHOWN_FAILURES)
        SET_STRING_ELT(VECTOR_ELT(call->kept, KEPT_FAILURES), call->failed, message_of(condition));
    call->failed++;
    call->counts[call->next] = NA_REAL;
    call->next++;
    call->progress.files_done++;
    return R_NilValue;
}

// One catch for each failure, rather than for each file: a catch costs an
// R call.
void count_left_files_to_na(path_counts *call)
{
    take_file_failure(); // of an earlier call that stopped
    while (call->next < call->n)
        R_tryCatchError(count_left_files, call, note_failure, call);
}

// The spread's files first, then the caller's, under the call's bar.
SEXP count_paths(void *data)
{
    path_counts *call = static_cast<path_counts *>(data);
    call->progress = start_call_progress(VECTOR_ELT(call->kept, KEPT_BAR), static_cast<double>(call->n));
    unsigned threads = configured_threads();
    if (static_cast<R_xlen_t>(threads) > call->n)
        threads = static_cast<unsigned>(call->n);
    uint8_t *left = RAW(VECTOR_ELT(call->kept, KEPT_LEFT));
    std::memset(left, 1, static_cast<size_t>(call->n));
    if (threads > 1)
        spread_files(call->names, static_cast<size_t>(call->n), call->order, threads, call->counts, left);
    if (call->failures_to_na)
        count_left_files_to_na(call);
    else
        count_left_files(call);
    return R_NilValue;
}

void end_bar_on_the_way_out(void *data, Rboolean jump)
{
    if (jump)
        end_progress_quietly(&static_cast<path_counts *>(data)->progress);
}

// "2 of 5 files could not be counted, giving NA:" and a line for each of
// the first few, the path and the reason in the words of its error.
void warn_of_failures(const path_counts *call)
{
    char text[8192];
    int used = std::snprintf(text, sizeof text, "%.0f of %.0f file%s could not be counted, giving NA:",
                             static_cast<double>(call->failed), static_cast<double>(call->n), call->n == 1 ? "" : "s");
    SEXP failures = VECTOR_ELT(call->kept, KEPT_FAILURES);
    for (R_xlen_t i = 0; i < call->failed && i < SHOWN_FAILURES && used < static_cast<int>(sizeof text); i++)
        used += std::snprintf(text + used, sizeof text - used, "\n* %s", R_CHAR(STRING_ELT(failures, i)));
    if (call->failed > SHOWN_FAILURES && used < static_cast<int>(sizeof text))
        std::snprintf(text + used, sizeof text - used, "\n* and %.0f more",
                      static_cast<double>(call->failed - SHOWN_FAILURES));
    Rf_warning("%s", text);
}

// The paths as they were given, without their attributes.
SEXP names_of(SEXP path)
{
    SEXP names = PROTECT(Rf_allocVector(STRSXP, XLENGTH(path)));
    for (R_xlen_t i = 0; i < XLENGTH(path); i++)
        SET_STRING_ELT(names, i, STRING_ELT(path, i));
    UNPROTECT(1);
    return names;
}

} // namespace

SEXP count_files(SEXP path, const file_name *names, R_xlen_t n, const count_order &order, bool failures_to_na)
{
    SEXP counts = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP kept = PROTECT(Rf_allocVector(VECSXP, KEPT_SIZE));
    SET_VECTOR_ELT(kept, KEPT_LEFT, Rf_allocVector(RAWSXP, n));
    SET_VECTOR_ELT(kept, KEPT_FAILURES, Rf_allocVector(STRSXP, SHOWN_FAILURES));
    SET_VECTOR_ELT(kept, KEPT_BAR, Rf_allocVector(VECSXP, 1));
    path_counts call = {names, n, order, {}, REAL(counts), kept, 0, failures_to_na, 0};
    call.progress.kept = VECTOR_ELT(kept, KEPT_BAR);
    call.order.progress = &call.progress;
    SEXP cont = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(count_paths, &call, end_bar_on_the_way_out, &call, cont);
    end_progress(&call.progress);
    if (call.failed > 0)
        warn_of_failures(&call);
    if (n > 1)
        Rf_setAttrib(counts, R_NamesSymbol, names_of(path));
    UNPROTECT(3);
    return counts;
}
