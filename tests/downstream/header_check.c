/* Compiled by `make header-check` as C99 and as C++11, for the library's
 * own build and for a downstream package, with every warning an error. */
#include <vantrel.h>

size_t count_through_header(const uint8_t *data, size_t n);
size_t count_lines_through_header(const uint8_t *data, size_t n);

size_t count_through_header(const uint8_t *data, size_t n)
{
    vtl_set_backend("auto");
    return vtl_count_nonzero(data, n);
}

size_t count_lines_through_header(const uint8_t *data, size_t n)
{
    return vtl_count_lines(data, n);
}
