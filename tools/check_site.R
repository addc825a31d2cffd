# Loads the built site's home page, reference index, count_nonzero page,
# article and changelog in headless Chromium, from the files, and saves a
# screenshot of each. Fails on a console error or uncaught exception, a
# resource that did not load (an image or stylesheet above all), any request
# beyond the site's own files, a block of text that scrolls sideways, or a
# reference index that lacks a function NAMESPACE exports. Lists the links
# of every page of the site that lead off it, and fails on one to a page of
# this package on a site that indexes R packages: it is published on none.
# Then plants such faults in a copy of the site and fails unless every one
# is reported, so that a check gone blind cannot pass.
# Talks to the browser over the DevTools protocol on a pipe: its events say
# what the page did, where a log on stderr would have to be parsed.
# Usage: R --vanilla --no-echo -f tools/check_site.R --args SITE_DIR SHOTS_DIR PKG_DIR
args <- commandArgs(trailingOnly = TRUE)
site_dir <- normalizePath(args[1L])
shots_dir <- args[2L]
pkg_dir <- normalizePath(args[3L])

pages <- c(home = "index.html", `reference-index` = "reference/index.html",
           count_nonzero = "reference/count_nonzero.html", article = "articles/vantrel.html",
           changelog = "news/index.html")
width <- 1280
max_shot_height <- 4000
page_seconds <- 30

# --- the browser --------------------------------------------------------------
# Chromium reads commands from fd 3 and writes replies and events to fd 4,
# each message ending in a NUL byte. Its output goes to a file, read as raw
# bytes, because R's strings cannot hold the NULs.
start_browser <- function() {
  # Chromium takes a read error such as EAGAIN for the end of the pipe: its
  # end blocks.
  to_browser <- processx::conn_create_pipepair(nonblocking = c(FALSE, FALSE))
  replies <- tempfile("devtools-")
  from_browser <- processx::conn_create_file(replies, read = FALSE, write = TRUE)
  flags <- c("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             paste0("--user-data-dir=", tempfile("chromium-profile-")),
             "--remote-debugging-pipe", "about:blank")
  process <- processx::process$new("/usr/bin/chromium", flags,
                                   connections = list(to_browser[[1L]], from_browser),
                                   stdout = tempfile("chromium-"), stderr = "2>&1",
                                   cleanup_tree = TRUE)
  close(to_browser[[1L]])
  close(from_browser)
  browser <- new.env()
  browser$process <- process
  browser$input <- to_browser[[2L]]
  browser$replies <- replies
  browser$read_bytes <- 0
  browser$pending <- raw()
  browser$events <- list()
  browser$next_id <- 0L
  browser
}

# Messages that arrived since the last call, parsed.
receive <- function(browser) {
  size <- file.size(browser$replies)
  if (is.na(size) || size <= browser$read_bytes) return(list())
  connection <- file(browser$replies, "rb")
  on.exit(close(connection))
  seek(connection, browser$read_bytes)
  bytes <- c(browser$pending, readBin(connection, "raw", size - browser$read_bytes))
  browser$read_bytes <- size
  ends <- which(bytes == as.raw(0))
  starts <- c(1L, head(ends, -1L) + 1L)
  browser$pending <- if (length(ends) > 0L) bytes[-seq_len(max(ends))] else bytes
  lapply(seq_along(ends), function(i) {
    jsonlite::fromJSON(rawToChar(bytes[starts[i]:(ends[i] - 1L)]), simplifyVector = FALSE)
  })
}

# Keeps what arrived among the events.
drain <- function(browser) {
  for (message in receive(browser)) browser$events[[length(browser$events) + 1L]] <- message
}

# Keeps events and returns the first message for which `done` is TRUE.
await <- function(browser, done, what) {
  deadline <- Sys.time() + page_seconds
  repeat {
    drain(browser)
    found <- Filter(done, browser$events)
    if (length(found) > 0L) return(found[[1L]])
    if (!browser$process$is_alive()) stop("Chromium exited while waiting for ", what)
    if (Sys.time() > deadline) stop("no ", what, " from Chromium within ", page_seconds, " s")
    Sys.sleep(0.05)
  }
}

command <- function(browser, method, params = list(), session = NULL) {
  browser$next_id <- browser$next_id + 1L
  id <- browser$next_id
  # An empty named list is what jsonlite writes as {}.
  if (length(params) == 0L) params <- structure(list(), names = character())
  message <- list(id = id, method = method, params = params)
  if (!is.null(session)) message$sessionId <- session
  processx::conn_write(browser$input, c(charToRaw(jsonlite::toJSON(message, auto_unbox = TRUE)),
                                        as.raw(0)))
  reply <- await(browser, function(m) identical(m$id, id), paste("reply to", method))
  browser$events <- Filter(function(m) !identical(m$id, id), browser$events)
  if (!is.null(reply$error)) stop(method, " failed: ", reply$error$message)
  reply$result
}

# Asks Chromium to quit, then ends what is left of its processes.
close_browser <- function(browser) {
  tryCatch(command(browser, "Browser.close"), error = function(e) NULL)
  browser$process$wait(5000)
  invisible(browser$process$kill_tree())
}

open_tab <- function(browser) {
  target <- command(browser, "Target.createTarget", list(url = "about:blank"))$targetId
  session <- command(browser, "Target.attachToTarget",
                     list(targetId = target, flatten = TRUE))$sessionId
  for (domain in c("Page", "Runtime", "Log", "Network")) {
    command(browser, paste0(domain, ".enable"), session = session)
  }
  command(browser, "Page.setLifecycleEventsEnabled", list(enabled = TRUE), session = session)
  command(browser, "Emulation.setDeviceMetricsOverride",
          list(width = width, height = 1000, deviceScaleFactor = 1, mobile = FALSE),
          session = session)
  session
}

# --- one page -----------------------------------------------------------------
# What the page itself reports once loaded: images that did not decode (an
# empty src too, which requests nothing), the start of each block that
# scrolls sideways (the page itself too), and the text of its main part. A
# stylesheet that did not load still has a sheet: the network events say it.
page_state_js <- "JSON.stringify({
  images: Array.from(document.images).filter(i => !i.complete || i.naturalWidth === 0)
    .map(i => i.getAttribute('src')),
  sideways: [document.documentElement].concat(Array.from(document.querySelectorAll('main *')))
    .filter(e => e.scrollWidth > e.clientWidth + 1 && (e === document.documentElement ||
      ['auto', 'scroll'].includes(getComputedStyle(e).overflowX)))
    .map(e => e === document.documentElement ? 'the page' :
      e.tagName.toLowerCase() + ' \"' + e.textContent.trim().slice(0, 50) + '\"'),
  main: (document.querySelector('main') || document.body).innerText,
  height: document.documentElement.scrollHeight
})"

# Loads `url`, saves its screenshot to `shot`, and returns the page's
# problems and main text.
load_page <- function(browser, session, url, shot) {
  browser$events <- list()
  loader <- command(browser, "Page.navigate", list(url = url), session = session)$loaderId
  # Quiet for half a second after the load: every resource and script is done.
  await(browser, function(m) {
    identical(m$method, "Page.lifecycleEvent") && identical(m$params$name, "networkIdle") &&
      identical(m$params$loaderId, loader)
  }, paste("network idle on", url))
  state <- jsonlite::fromJSON(command(browser, "Runtime.evaluate",
                                      list(expression = page_state_js, returnByValue = TRUE),
                                      session = session)$result$value)
  drain(browser)
  problems <- c(event_problems(browser$events),
                sprintf("image did not load: \"%s\"", unlist(state$images)),
                sprintf("scrolls sideways: %s", unlist(state$sideways)))
  height <- min(max(state$height, 1000), max_shot_height)
  png <- command(browser, "Page.captureScreenshot",
                 list(format = "png", captureBeyondViewport = TRUE,
                      clip = list(x = 0, y = 0, width = width, height = height, scale = 1)),
                 session = session)$data
  writeBin(jsonlite::base64_dec(png), shot)
  list(problems = unique(problems), main = state$main)
}

# Console errors, uncaught exceptions, failed loads, and requests that leave
# the site's files.
event_problems <- function(events) {
  urls <- list()
  for (m in events) {
    if (identical(m$method, "Network.requestWillBeSent")) urls[[m$params$requestId]] <- m$params$request$url
  }
  one <- function(m) {
    p <- m$params
    switch(m$method %||% "",
      Runtime.consoleAPICalled = if (p$type %in% c("error", "assert")) {
        paste("console error:", paste(vapply(p$args, function(a) format_value(a), ""), collapse = " "))
      },
      Runtime.exceptionThrown = paste("uncaught exception:",
                                      field(p, "exceptionDetails", "exception", "description") %||%
                                        field(p, "exceptionDetails", "text")),
      Log.entryAdded = if (identical(p$entry$level, "error")) {
        paste("console error:", p$entry$text, p$entry$url %||% "")
      },
      Network.requestWillBeSent = if (!grepl("^(file|data):", p$request$url)) {
        paste("request beyond the site's files:", p$request$url)
      },
      Network.loadingFailed = paste("failed to load", p$type %||% "resource", urls[[p$requestId]],
                                    p$errorText),
      NULL)
  }
  unlist(lapply(events, one))
}

# x[[a]][[b]]..., or NULL where a step is missing.
field <- function(x, ...) {
  for (name in c(...)) {
    if (!is.list(x)) return(NULL)
    x <- x[[name]]
  }
  x
}

format_value <- function(a) as.character(a$value %||% a$description %||% a$type)
`%||%` <- function(a, b) if (is.null(a)) b else a

exported_functions <- function(pkg_dir) {
  parseNamespaceFile(basename(pkg_dir), dirname(pkg_dir))$exports
}

# --- links off the site -------------------------------------------------------
# The sites that index R packages, where a link to a page of this one would
# be dead until it is published there.
package_index_hosts <- paste0("^https?://([a-z0-9-]+\\.)*(rdrr\\.io|rdocumentation\\.org|",
                              "r-project\\.org|rstudio\\.com|r-universe\\.dev|r-pkg\\.org|",
                              "bioconductor\\.org)(/|$)")

# Every link of the site's pages that leads off it, with the page it is on.
outside_links <- function(site) {
  files <- list.files(site, "\\.html$", recursive = TRUE)
  links <- lapply(files, function(file) {
    anchors <- xml2::xml_find_all(xml2::read_html(file.path(site, file)), "//a[@href]")
    hrefs <- xml2::xml_attr(anchors, "href")
    hrefs <- unique(hrefs[grepl("^[a-z][a-z0-9+.-]*:", hrefs) & !startsWith(hrefs, "file:")])
    data.frame(page = rep(file, length(hrefs)), url = hrefs)
  })
  do.call(rbind, links)
}

# A link names this package where the package's name is a whole part of its
# address: a host label, a path segment or a query value.
links_to_package_index <- function(links, package) {
  names_package <- grepl(sprintf("[/.=]%s([/.#?&]|$)", package), links$url, ignore.case = TRUE)
  links[grepl(package_index_hosts, links$url, ignore.case = TRUE) & names_package, ]
}

link_problems <- function(site, package) {
  dead <- links_to_package_index(outside_links(site), package)
  sprintf("%s: a link to this package's page elsewhere, which is published nowhere: %s",
          dead$page, dead$url)
}

print_outside_links <- function(site) {
  links <- outside_links(site)
  counts <- table(links$url)
  cat(sprintf("%d links lead off the site, to %d addresses (pages that hold each):\n",
              nrow(links), length(counts)))
  cat(sprintf("  %3d  %s\n", as.integer(counts), names(counts)), sep = "")
}

# --- the pages ------------------------------------------------------------------
# Every page's problems, the reference index's missing exports and the
# site's dead links among them.
check_site <- function(browser, session, site, exports, shots, package) {
  problems <- link_problems(site, package)
  for (name in names(pages)) {
    page <- load_page(browser, session, paste0("file://", file.path(site, pages[[name]])),
                      file.path(shots, paste0(name, ".png")))
    if (name == "reference-index") {
      missing <- exports[!vapply(paste0(exports, "()"), grepl, TRUE, page$main, fixed = TRUE)]
      page$problems <- c(page$problems, sprintf("not in the reference index: %s()", missing))
    }
    problems <- c(problems, if (length(page$problems) > 0L) paste0(pages[[name]], ": ", page$problems))
  }
  problems
}

# --- planted faults -----------------------------------------------------------
# Faults planted in the pages of a copy of the site, each with the words its
# report must contain.
plant_faults <- function(site, package) {
  copy <- tempfile("site-")
  dir.create(copy)
  file.copy(list.files(site, full.names = TRUE), copy, recursive = TRUE)
  edit <- function(page, from, to) {
    path <- file.path(copy, page)
    html <- readLines(path, warn = FALSE)
    stopifnot(any(grepl(from, html, fixed = TRUE)))
    writeLines(sub(from, to, html, fixed = TRUE), path)
  }
  edit(pages[["home"]], "bootstrap.min.css", "bootstrap-missing.min.css")
  edit(pages[["count_nonzero"]], "</body>", "<script>no_such_function();</script></body>")
  figures <- list.files(file.path(copy, "articles"), "\\.png$", recursive = TRUE, full.names = TRUE)
  stopifnot(length(figures) > 0L)
  unlink(figures[1L])
  long_line <- paste0('<pre style="white-space: pre">', strrep("count_nonzero(x) ", 40), "</pre>")
  edit(pages[["article"]], "</main>", paste0(long_line, "</main>"))
  dead_link <- sprintf('<a href="https://rdrr.io/pkg/%s/man">%s</a>', package, package)
  edit(pages[["changelog"]], "</main>", paste0(dead_link, "</main>"))
  list(site = copy,
       expected = data.frame(
         page = c("home", "count_nonzero", "article", "article", "reference-index", "changelog"),
         words = c("failed to load Stylesheet", "no_such_function", "image did not load",
                   "scrolls sideways: pre", "not in the reference index: no_such_export()",
                   sprintf("page elsewhere, which is published nowhere: https://rdrr.io/pkg/%s/man",
                           package))))
}

# The planted faults that the check of a planted copy failed to report.
unreported_faults <- function(browser, session, site, exports, package) {
  planted <- plant_faults(site, package)
  shots <- tempfile("planted-shots-")
  dir.create(shots)
  found <- check_site(browser, session, planted$site, c(exports, "no_such_export"), shots, package)
  expected <- planted$expected
  reported <- vapply(seq_len(nrow(expected)), function(i) {
    any(startsWith(found, paste0(pages[[expected$page[i]]], ": ")) &
          grepl(expected$words[i], found, fixed = TRUE))
  }, TRUE)
  sprintf("a planted fault went unreported on %s: %s", pages[expected$page[!reported]],
          expected$words[!reported])
}

# --- main ---------------------------------------------------------------------
dir.create(shots_dir, showWarnings = FALSE, recursive = TRUE)
shots_dir <- normalizePath(shots_dir)
browser <- start_browser()
session <- open_tab(browser)
exports <- exported_functions(pkg_dir)
package <- read.dcf(file.path(pkg_dir, "DESCRIPTION"), fields = "Package")[1L, 1L]

print_outside_links(site_dir)
problems <- check_site(browser, session, site_dir, exports, shots_dir, package)
cat(sprintf("%-30s %s\n", pages, file.path(shots_dir, paste0(names(pages), ".png"))), sep = "")
# A clean site only: on a faulty one the planted faults would prove nothing.
if (length(problems) == 0L) {
  problems <- unreported_faults(browser, session, site_dir, exports, package)
}
close_browser(browser)

if (length(problems) > 0L) {
  cat(problems, sep = "\n")
  quit(status = 1)
}
cat("the site's pages load in Chromium without errors and scroll only downwards; every export is",
    "in the reference index; no link leads to a page of this package elsewhere;",
    "each planted fault was reported\n")
