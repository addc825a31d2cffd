library(testthat)
library(VantrelDownstream)

test_check("VantrelDownstream")
