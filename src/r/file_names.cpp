// Names are translated here rather than by path.expand() in R: R 4.2's
// path.expand() replaces what the native encoding cannot hold by "<U+00E9>"
// and returns the name of another file.
#include "r/file_names.h"

#include <cerrno>
#include <climits>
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

// R expands names in a buffer of PATH_MAX bytes, and R 4.2 cuts a longer
// one with only a warning: the bytes left may name another file.
#ifdef PATH_MAX
constexpr size_t NAME_LIMIT = PATH_MAX;
#else
constexpr size_t NAME_LIMIT = 4096;
#endif

// How many bytes of a long name a refusal shows from each end: the reason
// after the name must survive R's limit on a message's length.
constexpr size_t SHOWN_END_BYTES = 60;

// A name as a refusal shows it: whole, or its start and its end, each cut
// before a character, never inside one.
const char *shown_name(const char *name)
{
    const size_t length = std::strlen(name);
    if (length <= 2 * SHOWN_END_BYTES + 3)
        return name;
    const int head = shown_length(name, SHOWN_END_BYTES);
    const char *tail = name + length - SHOWN_END_BYTES;
    while ((static_cast<unsigned char>(*tail) & 0xC0) == 0x80)
        tail++;
    const size_t tail_length = std::strlen(tail);
    char *shown = R_alloc(static_cast<size_t>(head) + 3 + tail_length + 1, 1);
    std::memcpy(shown, name, static_cast<size_t>(head));
    std::memcpy(shown + head, "...", 3);
    std::memcpy(shown + head + 3, tail, tail_length + 1);
    return shown;
}

// As the system's own refusal would read.
[[noreturn]] void refuse_long_name(const char *name)
{
    Rf_error("cannot open '%s': %s", shown_name(name), std::strerror(ENAMETOOLONG));
}

#ifdef _WIN32
const char SEPARATORS[] = "/\\";
#else
const char SEPARATORS[] = "/";
#endif

// The name with a leading `~` or `~user` expanded as R expands it, or a
// refusal where the result would not fit R's buffer whole. R is given the
// tilde's part alone, so that it has nothing to cut or warn about; the rest
// follows as it was given, as R would keep it.
const char *expanded(const char *name, const char *(*expand)(const char *))
{
    if (std::strlen(name) >= NAME_LIMIT)
        refuse_long_name(name);
    if (name[0] != '~')
        return kept_copy(expand(name));
    const char *rest = std::strpbrk(name, SEPARATORS);
    const size_t tilde_length = rest == nullptr ? std::strlen(name) : static_cast<size_t>(rest - name);
    char *tilde = R_alloc(tilde_length + 1, 1);
    std::memcpy(tilde, name, tilde_length);
    tilde[tilde_length] = '\0';
    const char *home = expand(tilde);
    const size_t home_length = std::strlen(home);
    const size_t rest_length = rest == nullptr ? 0 : std::strlen(rest);
    if (home_length + rest_length >= NAME_LIMIT)
        refuse_long_name(name);
    char *whole = R_alloc(home_length + rest_length + 1, 1);
    std::memcpy(whole, home, home_length);
    std::memcpy(whole + home_length, rest == nullptr ? "" : rest, rest_length + 1);
    return whole;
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
    const char *opened = expanded(Rf_translateCharUTF8(name), R_ExpandFileNameUTF8);
    return {opened, Rf_reEnc(opened, CE_UTF8, CE_NATIVE, 1)};
#else
    const char *native = native_name(name);
    if (native == nullptr)
        Rf_error("cannot open '%s': the name cannot be translated to the native encoding",
                 shown_name(Rf_translateChar(name)));
    const char *opened = expanded(native, R_ExpandFileName);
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
