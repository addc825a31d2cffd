# Builds the pkgdown site into OUT_DIR, offline, from the package that
# library() finds (make site points R_LIBS at build/lib), so nothing is
# compiled again in the source tree.
# Usage: R --vanilla --no-echo -f tools/build_site.R --args OUT_DIR
out_dir <- commandArgs(trailingOnly = TRUE)[1L]
options(pkgdown.internet = FALSE)
pkgdown::build_site(".", override = list(destination = out_dir), preview = FALSE,
                    devel = FALSE, new_process = FALSE, install = FALSE)
