# Thin wrappers over the routines; each calls the C interface directly.

# Counts the non-zero bytes of a raw vector from C or from C++.
count_c <- function(x) .Call(vd_count_c, x)
count_cpp <- function(x) .Call(vd_count_cpp, x)

# Forces a backend (or "auto") from C or from C++; returns the one installed.
set_backend_c <- function(name) .Call(vd_set_backend_c, name)
set_backend_cpp <- function(name) .Call(vd_set_backend_cpp, name)

# The dispatch state, the three backend lists (as comma-separated texts) and
# the build target, as one named character vector.
dispatch_state <- function() .Call(vd_dispatch_state)

# What the catalogue says of one name: known, compiled, cpu_supported,
# available.
backend_flags <- function(name) .Call(vd_backend_flags, name)

# The processor probes: sse2, sse41, avx2, avx512, neon.
cpu_flags <- function() .Call(vd_cpu_flags)

# The block map of a raw vector (as doubles), and a count on up to `threads`
# threads (0: Vantrel's setting), from C.
count_blocks_c <- function(x, size) .Call(vd_count_blocks_c, x, size)
count_threads_c <- function(x, threads) .Call(vd_count_threads_c, x, threads)

# The lines of a raw vector, from C.
count_lines_c <- function(x) .Call(vd_count_lines_c, x)

# The values of a logical, integer or double vector neither zero nor NA, and
# the NAs, as c(nonzero, na), from C.
count_values_c <- function(x) .Call(vd_count_values_c, x)

# The byte histogram of a raw vector, as 256 doubles, from C.
count_bytes_c <- function(x) .Call(vd_count_bytes_c, x)

# vtl_set_backend() given the library's own "selected" or "requested" text.
set_backend_to_own_name <- function(which) .Call(vd_set_backend_to_own_name, which)

# What `workers` threads of this package's own see through the C interface,
# one column each: `counts` (plain, threaded and block-summed counts of x,
# the typed counts of a fixed sample, the lines of x), `flags` (backend_flags() of each of `names`, then cpu_flags()) and `target`
# (arch and os). Fails if a worker had to look a function up.
call_in_workers <- function(x, names, workers) .Call(vd_call_in_workers, x, names, workers)
