// Calls a function that may raise an R error and returns the error's message,
// or "" when it returned normally.
#ifndef VANTREL_TEST_R_ERROR_H
#define VANTREL_TEST_R_ERROR_H

#include <string>

#include <Rinternals.h>

namespace r_error_detail {

struct call {
    void (*fn)(const char *);
    const char *arg;
};

// Plain functions: R leaves them by longjmp, so nothing here has a destructor.
inline SEXP run(void *data)
{
    const call *c = static_cast<const call *>(data);
    c->fn(c->arg);
    return R_NilValue;
}

inline SEXP keep_condition(SEXP condition, void *)
{
    return condition;
}

} // namespace r_error_detail

inline std::string r_error_message(void (*fn)(const char *), const char *arg)
{
    r_error_detail::call c = {fn, arg};
    SEXP result = R_tryCatchError(r_error_detail::run, &c, r_error_detail::keep_condition, nullptr);
    if (result == R_NilValue)
        return "";
    return R_CHAR(STRING_ELT(VECTOR_ELT(result, 0), 0));
}

#endif
