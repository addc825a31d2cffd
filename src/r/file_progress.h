// The progress bar of a file count, one for the whole call: of one file,
// the bytes read of its size; of several, the files done of all and the
// bytes read. Sizes are in binary units (KiB, MiB, GiB), as the help gives
// them. cli shows the bar only once the call has lasted its usual delay;
// where each drawing writes a line, as in a log, ever more seldom after.
#ifndef VANTREL_FILE_PROGRESS_H
#define VANTREL_FILE_PROGRESS_H

#include <Rinternals.h>

// Plain data: it stays alive across R calls that may jump.
struct call_progress {
    SEXP kept;         // a list of one, protected by the caller: the bar, or NULL
    double files;      // the call's files; a call of one shows that file's bytes
    double files_done; // the files done, those that failed included
    double bytes_done; // the bytes read of the files done
    double length;     // the bytes the file being counted expects to read
    bool wanted;       // a bar may show: several files, or one of several reads
    double show_after; // cli's delay before a bar shows, in seconds
    double started;    // when the call started, in seconds
    bool lines;        // each drawing writes a line, so the bar is drawn seldom
    double next_line;  // after how many seconds of the call it may write a line
};

// The state of a call of `files` files, whose bar will live in `kept`. The
// bar itself is made only once the call has lasted cli's delay: making it
// costs more than counting two small files.
call_progress start_call_progress(SEXP kept, double files);

// A file of `length` bytes starts: in a call of one file, a bar may show
// unless the file takes only one read (`least` bytes or fewer); in a call
// of several, the call's bar moves through it.
void start_file_progress(call_progress *progress, double length, double least);

// Whether the bar is due an update: cheap enough to ask between chunks.
bool progress_due();

// Shows the bar, `reading` the bytes read so far of the file being counted;
// makes it first, once the call has lasted cli's delay.
void show_progress(call_progress *progress, double reading);

// Ends the bar; quietly on the way out of an error or an interrupt, where
// an error of cli's drawing must not take the place of the one leaving.
// Either may be called again: a bar ends once.
void end_progress(call_progress *progress);
void end_progress_quietly(call_progress *progress);

#endif
