library(testthat)
library(Vantrel)

test_check("Vantrel")
