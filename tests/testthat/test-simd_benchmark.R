test_that("the benchmark times every available backend and keeps the request", {
  local_auto_backend()
  forced <- forced_backend()
  simd_set_backend(forced)
  result <- simd_benchmark(bytes = 4096, times = 3)
  expect_identical(names(result), c("backend", "seconds", "gb_per_s", "vs_scalar"))
  expect_identical(result$backend, simd_info()$available_backends)
  expect_true(all(result$seconds >= 0))
  expect_identical(result$vs_scalar[result$backend == "scalar"], 1)
  expect_identical(simd_info()$requested_backend, forced)
})

test_that("the benchmark refuses a size or count that is not positive", {
  expect_error(simd_benchmark(bytes = 0))
  expect_error(simd_benchmark(times = "many"))
})
