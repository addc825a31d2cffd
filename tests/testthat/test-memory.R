# Stages a made-up /proc and cgroup folder: `files` maps paths under the
# staged root to their lines.
stage_system <- function(files, env = parent.frame()) {
  root <- withr::local_tempdir(.local_envir = env)
  for (path in names(files)) {
    dir.create(dirname(file.path(root, path)), recursive = TRUE, showWarnings = FALSE)
    writeLines(files[[path]], file.path(root, path))
  }
  list(proc = file.path(root, "proc"), cgroup_fs = file.path(root, "cgroup"))
}

limits_line <- function(soft) {
  c("Limit                     Soft Limit           Hard Limit           Units     ",
    sprintf("Max address space         %-20s unlimited            bytes     ", soft))
}

test_that("the usable memory is the least of the machine, the cgroup and RLIMIT_AS", {
  gib <- 2^30
  meminfo <- list("proc/meminfo" = c("MemTotal:        8388608 kB", "MemFree:         1024 kB"))
  cases <- list(
    list("physical memory alone", meminfo, 8 * gib),
    list("nothing readable", list(), Inf),
    list("cgroup v2, limit set by a parent", c(meminfo, list(
      "proc/self/cgroup" = "0::/user.slice/job",
      "cgroup/user.slice/job/memory.max" = "max",
      "cgroup/user.slice/memory.max" = format(gib, scientific = FALSE))), gib),
    list("cgroup v2, a container's own root", c(meminfo, list(
      "proc/self/cgroup" = "0::/",
      "cgroup/memory.max" = "536870912")), gib / 2),
    list("cgroup v1, a host path unseen in the container", c(meminfo, list(
      "proc/self/cgroup" = c("5:cpu,cpuacct:/", "4:memory:/docker/abc", "0::/"),
      "cgroup/memory/memory.limit_in_bytes" = "268435456")), gib / 4),
    list("cgroup v1 without a limit", c(meminfo, list(
      "proc/self/cgroup" = "4:memory:/",
      "cgroup/memory/memory.limit_in_bytes" = "9223372036854771712")), 8 * gib),
    list("RLIMIT_AS less the address space in use", c(meminfo, list(
      "proc/self/limits" = limits_line(format(2 * gib, scientific = FALSE)),
      "proc/self/status" = c("Name:\tR", "VmSize:\t  524288 kB"))), 1.5 * gib),
    list("RLIMIT_AS unlimited", c(meminfo, list(
      "proc/self/limits" = limits_line("unlimited"),
      "proc/self/status" = "VmSize:\t  524288 kB")), 8 * gib)
  )
  for (case in cases) {
    staged <- stage_system(case[[2]])
    expect_identical(Vantrel:::usable_memory(staged$proc, staged$cgroup_fs), case[[3]],
                     label = case[[1]])
  }
})

test_that("the groups are read from /proc/self/cgroup, co-mounted controllers and all", {
  none <- character()
  cases <- list(
    list("cgroup v2 at its root", "0::/", "/", none),
    list("cgroup v2 deeper, a colon in the path", "0::/user.slice/a:b", "/user.slice/a:b", none),
    list("v1 cpu co-mounted with cpuacct is not memory",
         c("4:cpu,cpuacct:/user.slice", "0::/"), "/", none),
    list("v1 memory among the others",
         c("5:cpu,cpuacct:/", "4:memory:/docker/abc", "0::/"), "/", "/docker/abc"),
    list("v1 memory co-mounted, first", "3:memory,hugetlb:/batch", none, "/batch"),
    list("v1 memory co-mounted, last", "3:cpuset,memory:/batch/job", none, "/batch/job"),
    list("memory in a path, not a controller",
         c("9:pids:/memory/job", "1:name=systemd:/memory.slice"), none, none),
    list("a named hierarchy alone", "1:name=systemd:/user.slice", none, none),
    list("malformed lines", c("garbage", "0:/", "4:memory", ""), none, none),
    list("no file", none, none, none)
  )
  for (case in cases) {
    expect_identical(Vantrel:::cgroup_groups(case[[2]]), list(v2 = case[[3]], v1_memory = case[[4]]),
                     label = case[[1]])
  }
})

test_that("a limit file's text is its number of bytes, or no limit", {
  cases <- list(
    list("536870912", 536870912),
    list("9223372036854771712", 9223372036854771712),
    list(c("1024", "2048"), 1024),
    list("max", Inf),
    list("-1", Inf),
    list("", Inf),
    list("junk", Inf),
    list(character(), Inf)
  )
  for (case in cases) {
    expect_identical(Vantrel:::limit_in(case[[1]]), case[[2]], label = deparse1(case[[1]]))
  }
})

test_that("under a small RLIMIT_AS the benchmark refuses a size before allocating it", {
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/limits"), "no /proc/self/limits")
  rscript <- file.path(R.home("bin"), "Rscript")
  code <- paste0("library(Vantrel); r <- tryCatch(simd_benchmark(2^31, times = 1), ",
                 "error = conditionMessage); cat('refusal:', r)")
  # 1.5 GB of address space: R starts, but a 2 GiB buffer cannot fit.
  shell <- sprintf("ulimit -v 1500000 && %s --vanilla -e %s", shQuote(rscript), shQuote(code))
  out <- withr::with_envvar(c(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)),
                            system2("sh", c("-c", shQuote(shell)), stdout = TRUE, stderr = TRUE))
  # An emulator may need more address space than that for itself.
  skip_if_not(any(startsWith(out, "refusal: ")), "R does not start under that limit here")
  bound <- "bytes must be at most [0-9]+ \\([0-9.]+ (B|KiB|MiB)\\) on this machine"
  expect_match(out[length(out)], paste0("^refusal: ", bound, ", not 2147483648$"))
})
