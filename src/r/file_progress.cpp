// cli's C interface ticks per compilation unit: every bar of the file
// counts is made and asked here, so that its timer is the one the counts'
// loops read.
#include "r/file_progress.h"

#include <cstdio>

#include <cli/progress.h>

namespace {

SEXP bar_of(const call_progress *progress)
{
    return VECTOR_ELT(progress->kept, 0);
}

// A size as the help writes it: "512 B", "3.5 MiB", "8.0 GiB".
void format_bytes(double bytes, char *text, size_t size)
{
    static const char *const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    unsigned unit = 0;
    while (bytes >= 1024 && unit + 1 < sizeof units / sizeof units[0]) {
        bytes /= 1024;
        unit++;
    }
    std::snprintf(text, size, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
}

// A bar that does not end itself on reaching its total: a file that grows
// is read on.
void start_bar(call_progress *progress, double total)
{
    SEXP config = PROTECT(Rf_allocVector(VECSXP, 1));
    SET_VECTOR_ELT(config, 0, Rf_ScalarLogical(FALSE));
    Rf_setAttrib(config, R_NamesSymbol, PROTECT(Rf_mkString("auto_terminate")));
    SET_VECTOR_ELT(progress->kept, 0, cli_progress_bar(total, config));
    UNPROTECT(2);
    show_progress(progress, 0);
}

SEXP end_bar(void *bar)
{
    cli_progress_done(static_cast<SEXP>(bar));
    return R_NilValue;
}

SEXP ignore_error(SEXP, void *)
{
    return R_NilValue;
}

} // namespace

call_progress start_call_progress(SEXP kept, double files)
{
    call_progress progress = {kept, files, 0, 0, 0};
    if (files > 1)
        start_bar(&progress, files);
    return progress;
}

void start_file_progress(call_progress *progress, double length, double least)
{
    if (progress->files != 1 || length <= least)
        return;
    progress->length = length;
    start_bar(progress, length);
}

bool progress_due()
{
    return CLI_SHOULD_TICK;
}

// Past the bytes a file was expected to hold (it grew) its bar stays full:
// cli fails on more than full. The format is set before each drawing, with
// the sizes written in.
void show_progress(call_progress *progress, double reading)
{
    SEXP bar = bar_of(progress);
    if (bar == R_NilValue)
        return;
    char read[32];
    char text[160];
    if (progress->files == 1) {
        const double done = reading < progress->length ? reading : progress->length;
        char length[32];
        format_bytes(done, read, sizeof read);
        format_bytes(progress->length, length, sizeof length);
        std::snprintf(text, sizeof text, "{cli::pb_bar} {cli::pb_percent} | %s of %s | ETA: {cli::pb_eta}", read,
                      length);
        cli_progress_set_format(bar, "%s", text);
        cli_progress_set(bar, done);
        return;
    }
    format_bytes(progress->bytes_done + reading, read, sizeof read);
    std::snprintf(text, sizeof text, "{cli::pb_bar} %.0f of %.0f files | %s read | {cli::pb_elapsed}",
                  progress->files_done, progress->files, read);
    cli_progress_set_format(bar, "%s", text);
    cli_progress_set(bar, progress->files_done);
}

void end_progress(call_progress *progress)
{
    SEXP bar = bar_of(progress);
    SET_VECTOR_ELT(progress->kept, 0, R_NilValue);
    PROTECT(bar);
    cli_progress_done(bar);
    UNPROTECT(1);
}

void end_progress_quietly(call_progress *progress)
{
    SEXP bar = bar_of(progress);
    SET_VECTOR_ELT(progress->kept, 0, R_NilValue);
    PROTECT(bar);
    R_tryCatchError(end_bar, bar, ignore_error, nullptr);
    UNPROTECT(1);
}
