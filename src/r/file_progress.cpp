// cli's C interface ticks per compilation unit: every bar of the file
// counts is made and asked here, so that its timer is the one the counts'
// loops read.
#include "r/file_progress.h"

#include <chrono>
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

// The format, with the sizes written in, before each drawing; cli draws
// only when its delay has passed.
void draw(call_progress *progress, double current, double reading)
{
    SEXP bar = bar_of(progress);
    char read[32];
    char text[160];
    if (progress->files == 1) {
        char length[32];
        format_bytes(current, read, sizeof read);
        format_bytes(progress->length, length, sizeof length);
        std::snprintf(text, sizeof text, "{cli::pb_bar} {cli::pb_percent} | %s of %s | ETA: {cli::pb_eta}", read,
                      length);
    } else {
        format_bytes(progress->bytes_done + reading, read, sizeof read);
        std::snprintf(text, sizeof text, "{cli::pb_bar} %.0f of %.0f files | %s read | {cli::pb_elapsed}",
                      progress->files_done, progress->files, read);
    }
    cli_progress_set_format(bar, "%s", text);
    cli_progress_set(bar, current);
}

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where each drawing writes a line (a log, a terminal that cannot redraw),
// cli would write one every 3 seconds: the bar is drawn there once cli's
// delay has passed, then each time the call has lasted twice as long as
// at the last line, so that an hour's count writes a dozen lines.
bool line_due(call_progress *progress)
{
    const double now = seconds_now() - progress->started;
    if (now < progress->next_line)
        return false;
    progress->next_line = 2 * now;
    return true;
}

// cli's delay before a bar shows, in seconds.
double show_after()
{
    SEXP option = Rf_GetOption1(Rf_install("cli.progress_show_after"));
    return Rf_isNumeric(option) && XLENGTH(option) == 1 ? Rf_asReal(option) : 2;
}

// Whether the output cannot redraw a line, as cli decides it.
bool writes_lines()
{
    SEXP call = PROTECT(Rf_lang1(Rf_install("is_dynamic_tty")));
    SEXP dynamic = Rf_eval(call, R_FindNamespace(PROTECT(Rf_mkString("cli"))));
    const bool lines = !(TYPEOF(dynamic) == LGLSXP && XLENGTH(dynamic) == 1 && LOGICAL(dynamic)[0] == TRUE);
    UNPROTECT(2);
    return lines;
}

// A bar that does not end itself on reaching its total: a file that grows
// is read on.
void start_bar(call_progress *progress, double total)
{
    SEXP config = PROTECT(Rf_allocVector(VECSXP, 1));
    SET_VECTOR_ELT(config, 0, Rf_ScalarLogical(FALSE));
    Rf_setAttrib(config, R_NamesSymbol, PROTECT(Rf_mkString("auto_terminate")));
    progress->next_line = show_after();
    progress->lines = progress->next_line > 0 && writes_lines(); // no delay: every update, as cli draws it
    progress->started = seconds_now();
    SET_VECTOR_ELT(progress->kept, 0, cli_progress_bar(total, config));
    UNPROTECT(2);
    draw(progress, 0, 0);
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
    call_progress progress = {kept, files, 0, 0, 0, false, 0, 0};
    if (files > 1)
        start_bar(&progress, files);
    return progress;
}

void start_file_progress(call_progress *progress, double length, double least)
{
    progress->length = length;
    if (progress->files == 1 && length > least)
        start_bar(progress, length);
}

bool progress_due()
{
    return CLI_SHOULD_TICK;
}

void show_progress(call_progress *progress, double reading)
{
    if (bar_of(progress) == R_NilValue)
        return;
    // Past the bytes a file was expected to hold (it grew) its bar stays
    // full: cli fails on more than full. Of several files, the bar moves
    // through each file as it is read.
    const double read = reading < progress->length ? reading : progress->length;
    const double current = progress->files == 1 ? read
                           : progress->files_done + (progress->length > 0 ? read / progress->length : 0);
    if (progress->lines && !line_due(progress))
        return;
    draw(progress, current, reading);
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
