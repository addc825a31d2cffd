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

const char *backend_csv(backend_filter filter)
{
    char *buf = csv_slots[csv_next_slot];
    buf[0] = '\0';
    csv_next_slot = (csv_next_slot + 1) % CSV_SLOT_COUNT;
    for (const backend_entry &entry : backend_catalogue) {
        if (!backend_passes(entry, filter))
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
    return backend_csv(BACKEND_COMPILED);
}

const char *vtl_cpu_supported_backends_csv(void)
{
    return backend_csv(BACKEND_CPU_SUPPORTED);
}

const char *vtl_available_backends_csv(void)
{
    return backend_csv(BACKEND_AVAILABLE);
}

} // extern "C"
