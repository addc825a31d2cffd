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

// A time as cli writes it: "8s", "3m", "1.5h".
void format_seconds(double seconds, char *text, size_t size)
{
    if (seconds < 60)
        std::snprintf(text, size, "%.0fs", seconds);
    else if (seconds < 3600)
        std::snprintf(text, size, "%.0fm", seconds / 60);
    else
        std::snprintf(text, size, "%.1fh", seconds / 3600);
}

// The format, with the sizes and times written in, before each drawing.
// The times are the call's: the bar starts only once cli's delay has
// passed, and cli's own would count from there.
void draw(call_progress *progress, double current, double reading, double elapsed)
{
    char read[32];
    char time[32];
    char text[160];
    if (progress->files == 1) {
        char length[32];
        format_bytes(current, read, sizeof read);
        format_bytes(progress->length, length, sizeof length);
        if (current > 0)
            format_seconds(elapsed * (progress->length - current) / current, time, sizeof time);
        else
            std::snprintf(time, sizeof time, "?");
        std::snprintf(text, sizeof text, "{cli::pb_bar} {cli::pb_percent} | %s of %s | ETA: %s", read, length, time);
    } else {
        format_bytes(progress->bytes_done + reading, read, sizeof read);
        format_seconds(elapsed, time, sizeof time);
        std::snprintf(text, sizeof text, "{cli::pb_bar} %.0f of %.0f files | %s read | %s", progress->files_done,
                      progress->files, read, time);
    }
    cli_progress_set_format(bar_of(progress), "%s", text);
    cli_progress_set(bar_of(progress), current);
}

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where each drawing writes a line (a log, a terminal that cannot redraw),
// cli would write one every 3 seconds: the bar is drawn there once cli's
// delay has passed, then each time the call has lasted twice as long as
// at the last line, so that an hour's count writes a dozen lines.
bool line_due(call_progress *progress, double elapsed)
{
    if (elapsed < progress->next_line)
        return false;
    progress->next_line = 2 * elapsed;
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

// A bar shown at once, the delay having passed, that does not end itself
// on reaching its total: a file that grows is read on.
void start_bar(call_progress *progress, double elapsed)
{
    SEXP config = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(config, 0, Rf_ScalarLogical(FALSE));
    SET_VECTOR_ELT(config, 1, Rf_ScalarReal(0));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(names, 0, Rf_mkChar("auto_terminate"));
    SET_STRING_ELT(names, 1, Rf_mkChar("show_after"));
    Rf_setAttrib(config, R_NamesSymbol, names);
    progress->lines = progress->show_after > 0 && writes_lines(); // no delay: every update, as cli draws it
    progress->next_line = elapsed;
    const double total = progress->files == 1 ? progress->length : progress->files;
    SET_VECTOR_ELT(progress->kept, 0, cli_progress_bar(total, config));
    UNPROTECT(2);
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
    cli_progress_init_timer(); // for progress_due() before any bar
    return {kept, files, 0, 0, 0, files > 1, show_after(), seconds_now(), false, 0};
}

void start_file_progress(call_progress *progress, double length, double least)
{
    progress->length = length;
    if (progress->files == 1)
        progress->wanted = length > least;
}

bool progress_due()
{
    return CLI_SHOULD_TICK;
}

void show_progress(call_progress *progress, double reading)
{
    const double elapsed = seconds_now() - progress->started;
    if (bar_of(progress) == R_NilValue && (!progress->wanted || elapsed < progress->show_after))
        return;
    if (bar_of(progress) == R_NilValue)
        start_bar(progress, elapsed);
    // Past the bytes a file was expected to hold (it grew) its bar stays
    // full: cli fails on more than full. Of several files, the bar moves
    // through each file as it is read.
    const double read = reading < progress->length ? reading : progress->length;
    const double current = progress->files == 1 ? read
                           : progress->files_done + (progress->length > 0 ? read / progress->length : 0);
    if (progress->lines && !line_due(progress, elapsed))
        return;
    draw(progress, current, reading, elapsed);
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
