// The default thread count's rule. Nothing here reads the system: the
// caller hands over the texts, so every case can be tested on any machine.
#include "dispatch/thread_rule.h"

#include <cctype>

#include "dispatch/parts.h"

namespace {

unsigned at_most(unsigned value, unsigned long long limit)
{
    return limit < value ? static_cast<unsigned>(limit) : value;
}

bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

const char *skip_blanks(const char *p)
{
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        p++;
    return p;
}

// Reads the digits at p into value, refusing none and values that overflow;
// returns the text after them, or null.
const char *read_number(const char *p, unsigned long long &value)
{
    if (!is_digit(*p))
        return nullptr;
    value = 0;
    for (; is_digit(*p); p++) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (~0ULL - digit) / 10)
            return nullptr;
        value = value * 10 + digit;
    }
    return p;
}

// The one number a text holds, blanks (a file's newline) around it allowed;
// false for anything else.
bool whole_text_number(const char *text, unsigned long long &value)
{
    if (text == nullptr)
        return false;
    const char *end = read_number(skip_blanks(text), value);
    return end != nullptr && *skip_blanks(end) == '\0';
}

// A quota of `quota` microseconds per `period` as whole CPUs, rounded up;
// no limit (~0) for a zero period or quota.
unsigned long long quota_cpus(unsigned long long quota, unsigned long long period)
{
    if (quota == 0 || period == 0)
        return ~0ULL;
    return quota / period + (quota % period != 0);
}

// "QUOTA PERIOD"; "max PERIOD" and anything malformed set no limit.
unsigned long long cpu_max_cpus(const char *text)
{
    unsigned long long quota = 0, period = 0;
    if (text == nullptr)
        return ~0ULL;
    const char *p = read_number(skip_blanks(text), quota);
    if (p == nullptr || (*p != ' ' && *p != '\t'))
        return ~0ULL;
    p = read_number(skip_blanks(p), period);
    return p != nullptr && *skip_blanks(p) == '\0' ? quota_cpus(quota, period) : ~0ULL;
}

// The quota is -1 when none is set, which whole_text_number refuses.
unsigned long long cfs_cpus(const char *quota_text, const char *period_text)
{
    unsigned long long quota = 0, period = 0;
    if (!whole_text_number(quota_text, quota) || !whole_text_number(period_text, period))
        return ~0ULL;
    return quota_cpus(quota, period);
}

bool equal_ignoring_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// CRAN's rule, read as R's parallel package reads it.
bool cran_limits_cores(const char *value)
{
    return value != nullptr && value[0] != '\0' && !equal_ignoring_case(value, "false");
}

// OpenMP's limit, when it is a positive number.
unsigned long long omp_limit(const char *text)
{
    unsigned long long limit = 0;
    return whole_text_number(text, limit) && limit > 0 ? limit : ~0ULL;
}

} // namespace

unsigned thread_rule(const thread_rule_inputs &inputs)
{
    unsigned threads = inputs.cpus > 0 ? inputs.cpus : 1;
    threads = at_most(threads, cpu_max_cpus(inputs.cpu_max));
    threads = at_most(threads, cfs_cpus(inputs.cfs_quota_us, inputs.cfs_period_us));
    if (cran_limits_cores(inputs.limit_cores))
        threads = at_most(threads, 2);
    threads = at_most(threads, omp_limit(inputs.omp_thread_limit));
    return at_most(threads, MAX_THREADS);
}
