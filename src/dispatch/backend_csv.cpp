// The backend lists as comma-separated texts, from a ring of three buffers so
// that a caller can hold a few results at once without copying.
#include <cstring>

#include "dispatch/catalogue.h"
#include "vantrel.h"

namespace {

enum { CSV_SLOT_COUNT = 3, CSV_SLOT_SIZE = 128 };

char csv_slots[CSV_SLOT_COUNT][CSV_SLOT_SIZE];
int csv_next_slot = 0;

void append(char *buf, const char *text)
{
    std::strncat(buf, text, CSV_SLOT_SIZE - 1 - std::strlen(buf));
}

// Exactly one flag is set by each caller; it chooses the filter.
const char *backend_csv(int compiled, int cpu_supported, int available)
{
    char *buf = csv_slots[csv_next_slot];
    buf[0] = '\0';
    csv_next_slot = (csv_next_slot + 1) % CSV_SLOT_COUNT;
    for (const backend_entry &entry : backend_catalogue) {
        const int passes = (compiled && vtl_backend_compiled(entry.name)) ||
                           (cpu_supported && vtl_backend_cpu_supported(entry.name)) ||
                           (available && vtl_backend_available(entry.name));
        if (!passes)
            continue;
        if (buf[0] != '\0')
            append(buf, ",");
        append(buf, entry.name);
    }
    if (buf[0] == '\0')
        append(buf, "none");
    return buf;
}

} // namespace

extern "C" {

const char *vtl_compiled_backends_csv(void)
{
    return backend_csv(1, 0, 0);
}

const char *vtl_cpu_supported_backends_csv(void)
{
    return backend_csv(0, 1, 0);
}

const char *vtl_available_backends_csv(void)
{
    return backend_csv(0, 0, 1);
}

} // extern "C"
