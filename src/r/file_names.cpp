// Names are translated here rather than by path.expand() in R: R 4.2's
// path.expand() replaces what the native encoding cannot hold by "<U+00E9>"
// and returns the name of another file.
#include "r/file_names.h"

#include <cstring>

#include <R_ext/Utils.h>

#include "r/arguments.h"

#ifdef _WIN32
// Declared by R's headers only where Win32 is defined.
extern "C" const char *R_ExpandFileNameUTF8(const char *);
#else
#include <R_ext/Riconv.h>
#endif

namespace {

// A copy that lives until the .Call returns, whatever R_ExpandFileName's
// buffer holds by then.
const char *kept_copy(const char *text)
{
    const size_t length = std::strlen(text);
    char *copy = R_alloc(length + 1, 1);
    std::memcpy(copy, text, length + 1);
    return copy;
}

#ifndef _WIN32

bool is_ascii(const char *text)
{
    for (; *text != '\0'; text++)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// The name in the native encoding, or null when a character of it has no
// place there.
const char *native_name(SEXP name)
{
    const cetype_t encoding = Rf_getCharCE(name);
    if ((encoding != CE_UTF8 && encoding != CE_LATIN1) || is_ascii(CHAR(name)))
        return Rf_translateChar(name); // nothing to translate, or R's own refusal of "bytes"
    const char *in = CHAR(name);
    size_t in_left = std::strlen(in);
    // Native encodings take at most four bytes a character.
    size_t out_left = 4 * in_left;
    char *native = R_alloc(out_left + 1, 1);
    char *out = native;
    void *converter = Riconv_open("", encoding == CE_UTF8 ? "UTF-8" : "CP1252");
    if (converter == reinterpret_cast<void *>(-1))
        return nullptr;
    const size_t converted = Riconv(converter, &in, &in_left, &out, &out_left);
    Riconv_close(converter);
    if (converted == static_cast<size_t>(-1))
        return nullptr;
    *out = '\0';
    return native;
}

#endif

file_name translated(SEXP name)
{
#ifdef _WIN32
    // Windows opens by UTF-16, which every name converts to.
    const char *opened = kept_copy(R_ExpandFileNameUTF8(Rf_translateCharUTF8(name)));
    return {opened, Rf_reEnc(opened, CE_UTF8, CE_NATIVE, 1)};
#else
    const char *native = native_name(name);
    if (native == nullptr)
        Rf_error("cannot open '%s': the name cannot be translated to the native encoding",
                 Rf_translateChar(name));
    const char *opened = kept_copy(R_ExpandFileName(native));
    return {opened, opened};
#endif
}

// What a path that is no character vector is, as every refusal says it.
[[noreturn]] void refuse_path(SEXP path, const char *wanted)
{
    char given[64];
    describe_kind(path, given, sizeof given);
    Rf_error("path must be %s, not %s", wanted, given);
}

void check_single(SEXP path)
{
    if (TYPEOF(path) != STRSXP)
        refuse_path(path, "a single file name");
    if (XLENGTH(path) != 1)
        Rf_error("path must be a single file name, not a character vector of length %.0f",
                 static_cast<double>(XLENGTH(path)));
    if (STRING_ELT(path, 0) == R_NaString)
        Rf_error("path must be a single file name, not NA");
}

void check_vector(SEXP path)
{
    if (TYPEOF(path) != STRSXP)
        refuse_path(path, "a character vector of file names");
    for (R_xlen_t i = 0; i < XLENGTH(path); i++)
        if (STRING_ELT(path, i) == R_NaString)
            Rf_error("path[%.0f] must be a file name, not NA", static_cast<double>(i + 1));
}

} // namespace

const file_name *checked_file_names(SEXP path, bool single, R_xlen_t *count)
{
    if (single)
        check_single(path);
    else
        check_vector(path);
    *count = XLENGTH(path);
    file_name *names = reinterpret_cast<file_name *>(R_alloc(static_cast<size_t>(*count), sizeof(file_name)));
    for (R_xlen_t i = 0; i < *count; i++)
        names[i] = translated(STRING_ELT(path, i));
    return names;
}
