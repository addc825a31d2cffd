# The C interface as its users read it: the header and the help page.

test_that("the C interface's help page gives every function the header declares", {
  header <- readLines(system.file("include", "vantrel.h", package = "Vantrel"))
  declared <- regmatches(header, regexpr("(?<=FUNCTION\\()([^,]+, )?vtl_[a-z0-9_]+", header, perl = TRUE))
  declared <- unique(sub(".*, ", "", declared))
  expect_true(all(c("vtl_count_nonzero", "vtl_count_lines", "vtl_init_dispatch") %in% declared))
  page <- paste(as.character(tools::Rd_db("Vantrel")[["vantrel-c-api.Rd"]]), collapse = "")
  documented <- unique(regmatches(page, gregexpr("vtl_[a-z0-9_]+", page))[[1]])
  expect_identical(setdiff(declared, documented), character(0))
})
