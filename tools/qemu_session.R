# One R session on an emulated processor, through the registered routines.
# Arguments: the expected automatic choice, then the backends this processor
# must refuse as not supported.
args <- commandArgs(trailingOnly = TRUE)
expected <- args[1]
refused <- args[-1]
library(Vantrel)
call <- function(routine, ...) .Call(routine, ..., PACKAGE = "Vantrel")
check <- function(ok, ...) if (!isTRUE(ok)) stop(..., call. = FALSE)

first <- call("RC_simd_backend")
check(identical(first, expected), "automatic choice ", first, ", expected ", expected)
info <- call("RC_simd_info")
check(identical(info$requested_backend, "auto"), "fresh request reads ", info$requested_backend)

for (backend in refused) {
  message <- tryCatch({
    call("RC_simd_set_backend", backend)
    "accepted"
  }, error = conditionMessage)
  check(identical(message, sprintf("SIMD backend '%s' is not supported on this CPU/runtime", backend)),
        backend, ": ", message)
  check(identical(call("RC_simd_backend"), expected), "refusal of ", backend, " changed the state")
}

catalogue <- c("scalar", "sse2", "sse41", "avx2", "avx512")
check(identical(info$available_backends, setdiff(catalogue, refused)),
      "available: ", paste(info$available_backends, collapse = ","))

set.seed(7)
bytes <- as.raw(sample(c(rep(0L, 200), 1:255), 70000, replace = TRUE))
for (backend in info$available_backends) {
  call("RC_simd_set_backend", backend)
  for (n in c(0:300, 4096, 65537)) {
    x <- bytes[seq_len(n) + 3L]
    check(identical(call("RC_count_nonzero", x), as.double(sum(x != as.raw(0)))),
          backend, " miscounts ", n, " bytes")
  }
}
check(identical(call("RC_simd_set_backend", "auto"), expected), "auto after forcing")
cat(sprintf("auto %s; refused %s; counted with %s\n", expected,
            if (length(refused)) paste(refused, collapse = ",") else "none",
            paste(info$available_backends, collapse = ",")))
