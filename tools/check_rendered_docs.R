# Fails when a rendered help page still shows markdown (backticks or
# [fun()] links), an exported function has no example, or the package
# overview page is internal; runs every page's examples and prints how long
# each took.
# Usage: R --vanilla --no-echo -f tools/check_rendered_docs.R --args PKGDIR
# with the package installed where library() finds it.
args <- commandArgs(trailingOnly = TRUE)
pkg_dir <- if (length(args) > 0L) args[1L] else "."
pages <- tools::Rd_db(dir = pkg_dir)
problems <- character()

raw_markdown <- c(backtick = "`", link = "\\[[A-Za-z.][A-Za-z0-9._:]*\\(\\)\\]", link = "\\]\\[")
for (name in names(pages)) {
  text <- capture.output(tools::Rd2txt(pages[[name]], out = "", options = list(underline_titles = FALSE)))
  for (kind in unique(names(raw_markdown))) {
    hits <- grep(paste(raw_markdown[names(raw_markdown) == kind], collapse = "|"), text, value = TRUE)
    if (length(hits) > 0L) {
      problems <- c(problems, sprintf("%s shows raw markdown (%s): %s", name, kind, trimws(hits[1L])))
    }
  }
}

section_of <- function(page, tag) Filter(function(x) identical(attr(x, "Rd_tag"), tag), page)
aliases <- lapply(pages, function(page) unlist(section_of(page, "\\alias")))
has_example <- vapply(pages, function(page) length(section_of(page, "\\examples")) > 0L, TRUE)
exports <- parseNamespaceFile(basename(normalizePath(pkg_dir)), dirname(normalizePath(pkg_dir)))$exports
for (fun in exports) {
  documented <- names(pages)[vapply(aliases, function(a) fun %in% a, TRUE)]
  if (!any(has_example[documented])) problems <- c(problems, paste(fun, "has no example"))
}

# help(package = ) leaves out internal pages; the overview must be listed.
package <- read.dcf(file.path(pkg_dir, "DESCRIPTION"), fields = "Package")[1L, 1L]
overview <- vapply(aliases, function(a) paste0(package, "-package") %in% a, TRUE)
keywords <- lapply(pages[overview], function(page) unlist(section_of(page, "\\keyword")))
if (!any(overview)) problems <- c(problems, "no package overview page")
if ("internal" %in% unlist(keywords)) {
  problems <- c(problems, "the package overview page is internal: help(package = ) omits it")
}

library(Vantrel)
grDevices::pdf(NULL)
for (name in names(pages)[has_example]) {
  script <- tempfile(fileext = ".R")
  tools::Rd2ex(pages[[name]], script)
  seconds <- system.time(source(script, local = new.env()))[["elapsed"]]
  cat(sprintf("examples of %-26s %5.2f s\n", name, seconds))
}
invisible(grDevices::dev.off())

if (length(problems) > 0L) {
  cat(problems, sep = "\n")
  quit(status = 1)
}
cat("help pages render without markdown; every export has an example; the overview is listed\n")
