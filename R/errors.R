# A routine's refusal is raised again as an error of the user's own call: an
# exported function that works through another passes its sys.call() down,
# so the error names what the user typed rather than an internal helper.

# Evaluates `routine_call`, a .Call. A refusal keeps the routine's message as
# its first line, followed by the lines `explain(message)` adds, and names
# `call`.
call_routine <- function(routine_call, call, explain) {
  tryCatch(routine_call, error = function(e) {
    message <- conditionMessage(e)
    stop(simpleError(paste(c(message, explain(message)), collapse = "\n"), call))
  })
}

# For an unknown name: the names this process accepts, and the one meant when
# the name differs from it only by case, blanks or punctuation ("sse4.1",
# "AVX_2").
explain_backend <- function(backend) {
  function(message) {
    if (!startsWith(message, "unknown SIMD backend")) return(NULL)
    valid <- c("auto", .Call(RC_simd_info)$available_backends)
    hint <- paste0("Valid names here: ", paste0('"', valid, '"', collapse = ", "), ".")
    meant <- valid[valid %in% plain_name(backend)]
    if (length(meant) == 1L) hint <- paste0(hint, ' Did you mean "', meant, '"?')
    hint
  }
}

# The name in lower case without blanks or punctuation, or NA when it holds
# anything but printable ASCII: no backend name does, and case folding could
# fail on it.
plain_name <- function(backend) {
  squeezed <- gsub("[[:space:][:punct:]]", "", backend, useBytes = TRUE)
  if (grepl("[^ -~]", squeezed, useBytes = TRUE)) return(NA_character_)
  tolower(squeezed)
}

# What a value is, in a few words, for a refusal ("x is an integer vector;
# ..."): "an integer vector", "an empty double vector", "a character matrix",
# "a list", "a data frame", 'an object of class "lm"', "NULL". The routines'
# own refusals say it in the same words.
describe_value <- function(x) .Call(RC_describe_value, x)
