# One R session on an emulated processor, through the registered routines.
# Arguments: the expected automatic choice, then the backends this processor
# must refuse as not supported.
args <- commandArgs(trailingOnly = TRUE)
expected <- args[1]
refused <- args[-1]
# The library alone, without the package's R code: its namespace would load
# cli, whose timer thread outlives the session, and qemu-x86_64 7.2 crashes
# when R, exiting, forks to remove its temporary folder beside that thread.
dyn.load(system.file("libs", paste0("Vantrel", .Platform$dynlib.ext), package = "Vantrel", mustWork = TRUE))
call <- function(routine, ...) .Call(routine, ..., PACKAGE = "Vantrel")
check <- function(ok, ...) if (!isTRUE(ok)) stop(..., call. = FALSE)

first <- call("RC_simd_backend")
check(identical(first, expected), "automatic choice ", first, ", expected ", expected)

# What this model answers, field by field, from its row of the matrix and the
# backends the library says it compiled: the model runs each of them but the
# refused ones. Each cpu_ field of the report is named after a backend.
info <- call("RC_simd_info")
supported <- setdiff(info$compiled_backends, refused)
cpu_fields <- grep("^cpu_", setdiff(names(info), "cpu_supported_backends"), value = TRUE)
model_fields <- c(
  list(requested_backend = "auto", selected_backend = expected,
       cpu_supported_backends = supported, available_backends = supported),
  sapply(cpu_fields, function(field) sub("^cpu_", "", field) %in% supported, simplify = FALSE)
)
check_fields <- function(info, fields, when) {
  for (field in names(fields)) {
    check(identical(info[[field]], fields[[field]]), when, field, " is ",
          deparse(info[[field]]), ", expected ", deparse(fields[[field]]))
  }
}
check(all(refused %in% info$compiled_backends), "refused backends not compiled: ",
      paste(setdiff(refused, info$compiled_backends), collapse = ","))
check_fields(info, model_fields, "")

for (backend in refused) {
  message <- tryCatch({
    call("RC_simd_set_backend", backend)
    "accepted"
  }, error = conditionMessage)
  check(identical(message, sprintf("SIMD backend '%s' is not supported on this CPU/runtime", backend)),
        backend, ": ", message)
  check_fields(call("RC_simd_info"), model_fields[c("requested_backend", "selected_backend")],
               paste0("after refusing ", backend, ": "))
}

set.seed(7)
bytes <- as.raw(sample(c(rep(0L, 200), 1:255), 70000, replace = TRUE))
for (backend in info$available_backends) {
  call("RC_simd_set_backend", backend)
  for (n in c(0:300, 4096, 65537)) {
    x <- bytes[seq_len(n) + 3L]
    check(identical(call("RC_count_nonzero", x), as.double(sum(x != as.raw(0)))),
          backend, " miscounts ", n, " bytes")
    check(identical(call("RC_count_byte", x, 10L, 1, length(x)), as.double(sum(x == as.raw(10)))),
          backend, " miscounts the LF bytes of ", n, " bytes")
  }
  text <- charToRaw(paste(rep("ab\r\ncd\ref\n", 3000), collapse = ""))
  for (n in c(0:300, 4096, 65537)) {
    x <- text[seq_len(n) + 1L]
    lf <- x == as.raw(10)
    lone_cr <- x == as.raw(13) & !c(lf[-1], FALSE)
    lines <- sum(lf | lone_cr) + (n > 0 && !(x[n] %in% as.raw(c(10, 13))))
    check(identical(call("RC_count_lines", x), as.double(lines)), backend, " miscounts the lines of ",
          n, " bytes")
  }
}
check(identical(call("RC_simd_set_backend", "auto"), expected), "auto after forcing")
cat(sprintf("auto %s; refused %s; counted with %s\n", expected,
            if (length(refused)) paste(refused, collapse = ",") else "none",
            paste(info$available_backends, collapse = ",")))
