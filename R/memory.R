# The bytes of memory this process can count on: the least of the physical
# memory, the memory limit of its cgroup and of every cgroup above it, and what
# RLIMIT_AS leaves beyond the address space already in use. A container's
# limit is lower than the machine's, and going past it ends in the kernel
# killing R instead of an R error. Inf where none can be read (outside
# Linux). The folders are arguments so that tests can stage a system.
usable_memory <- function(proc = "/proc", cgroup_fs = "/sys/fs/cgroup") {
  min(physical_memory(proc), cgroup_memory_max(proc, cgroup_fs), address_space_left(proc))
}

physical_memory <- function(proc) {
  proc_kib(file.path(proc, "meminfo"), "MemTotal") * 1024
}

# v1's memory controller is mounted under memory/.
cgroup_memory_max <- function(proc, cgroup_fs) {
  groups <- cgroup_groups(lines_of(file.path(proc, "self", "cgroup")))
  min(group_limit(cgroup_fs, groups$v2, "memory.max"),
      group_limit(file.path(cgroup_fs, "memory"), groups$v1_memory, "memory.limit_in_bytes"))
}

# The process's groups in the lines of /proc/self/cgroup: cgroup v2 names
# its group on the line "0::/path", v1 the memory controller's on
# "N:memory:/path", where other controllers may share the hierarchy
# ("N:cpuset,memory:/path"). character() for a group not named.
cgroup_groups <- function(lines) {
  v1_memory <- "^[0-9]+:([^:]*,)?memory(,[^:]*)?:"
  list(v2 = sub("^0::", "", grep("^0::/", lines, value = TRUE)),
       v1_memory = sub(v1_memory, "", grep(paste0(v1_memory, "/"), lines, value = TRUE)))
}

# The least limit that `group` or a group above it sets in `file`, Inf for
# none. Walking up also finds a container's own limit, which it sees at the
# root of its mount while its group names a path of the host.
group_limit <- function(root, group, file) {
  if (length(group) != 1L) return(Inf)
  limits <- Inf
  repeat {
    limits <- c(limits, number_in(file.path(root, group, file)))
    if (group == "/") break
    group <- dirname(group)
  }
  min(limits)
}

# The soft limit of "Max address space" in /proc/self/limits, less VmSize.
address_space_left <- function(proc) {
  line <- grep("^Max address space ", lines_of(file.path(proc, "self", "limits")), value = TRUE)
  if (length(line) != 1L) return(Inf)
  soft <- suppressWarnings(as.numeric(strsplit(sub("^Max address space +", "", line), " +")[[1L]][1L]))
  if (is.na(soft)) return(Inf)
  used <- proc_kib(file.path(proc, "self", "status"), "VmSize") * 1024
  if (is.finite(used)) soft - used else soft
}

# The number of the line "name:  123 kB" of a /proc file, or Inf.
proc_kib <- function(path, name) {
  line <- grep(paste0("^", name, ":"), lines_of(path), value = TRUE)
  value <- suppressWarnings(as.numeric(sub("^[^:]*:[[:space:]]*([0-9]+) kB$", "\\1", line)))
  if (length(value) == 1L && isTRUE(value >= 0)) value else Inf
}

# The number a one-line file holds, or Inf ("max", missing, unreadable).
number_in <- function(path) {
  limit_in(lines_of(path))
}

# The limit the first of a file's lines states: Inf for "max", for nothing
# and for what is not a number of bytes.
limit_in <- function(lines) {
  value <- suppressWarnings(as.numeric(lines[1L]))
  if (isTRUE(value >= 0)) value else Inf
}

lines_of <- function(path) {
  if (!file.exists(path)) return(character())
  tryCatch(readLines(path, warn = FALSE), error = function(e) character())
}
