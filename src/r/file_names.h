// The file names R gives, checked and made into what the system's calls
// take: translated to the native encoding (UTF-8 on Windows) with `~`
// expanded, as path.expand() does, but refused where the translation would
// lose characters, as readBin() refuses, rather than opening another file.
#ifndef VANTREL_FILE_NAMES_H
#define VANTREL_FILE_NAMES_H

#include <Rinternals.h>

struct file_name {
    const char *opened; // for the system's calls
    const char *shown;  // for messages, in the native encoding
};

// The names of `path`, a character vector without NA (of length one when
// `single`), each checked and translated before any file is opened. They
// live until the .Call returns; *count is their number.
const file_name *checked_file_names(SEXP path, bool single, R_xlen_t *count);

#endif
