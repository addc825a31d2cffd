// The parts of a file counted by a crew of threads add up to what one part
// over the whole file counts, for totals, lines and block maps, also when
// no thread can be started. Built once more under ThreadSanitizer by
// `make tsan-check`, where the workers and the caller share a descriptor.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "dispatch/match_count.h"

#include "dispatch/counting.h"
#include "dispatch/dispatch.h"
#include "files/file_part.h"
#include "files/worker_crew.h"
#include "measures/measures.h"
#include "child_check.h"

namespace {

// Whether the next SEEK_DATA answers ENXIO ("no data from here on") rather
// than ask the system, as a file system that finds no data would.
std::atomic<bool> no_data_next{false};

off_t seek_or_no_data(int descriptor, off_t offset, int whence)
{
    if (whence == SEEK_DATA && no_data_next.exchange(false)) {
        errno = ENXIO;
        return -1;
    }
    return static_cast<off_t>(syscall(SYS_lseek, descriptor, offset, whence));
}

} // namespace

// The library's seeks come here first: its objects are linked into this binary.
extern "C" off_t lseek(int descriptor, off_t offset, int whence)
{
    return seek_or_no_data(descriptor, offset, whence);
}

extern "C" off64_t lseek64(int descriptor, off64_t offset, int whence)
{
    return seek_or_no_data(descriptor, offset, whence);
}

namespace {

// A file of n bytes with zeros, line ends and CRLF astride every 4 KiB
// edge, removed with the fixture.
class part_file : public testing::Test {
protected:
    void write(size_t n)
    {
        std::mt19937 random(7);
        const uint8_t alphabet[] = {0, 0, '\n', '\r', 'A', 200};
        bytes.resize(n);
        for (size_t i = 0; i < n; i++)
            bytes[i] = (i + 1) % 4096 == 0 ? '\r' : i % 4096 == 0 && i > 0 ? '\n' : alphabet[random() % 6];
        char name[] = "/tmp/vantrel-part-XXXXXX";
        const int descriptor = mkstemp(name);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, bytes.data(), n), static_cast<ssize_t>(n));
        close(descriptor);
        path = name;
        int error = 0;
        ASSERT_EQ(open_byte_file(path.c_str(), &file, &error), open_outcome::opened);
    }
    void TearDown() override
    {
        close_byte_file(&file);
        if (!path.empty())
            std::remove(path.c_str());
    }
    std::vector<uint8_t> bytes;
    std::string path;
    byte_file file = {-1, 0, false, false};
};

// The measure's result (a total, lines, or how many blocks) and the blocks.
struct counted {
    uint64_t result;
    std::vector<int> blocks;
    bool operator==(const counted &other) const
    {
        return result == other.result && blocks == other.blocks;
    }
};

struct crew_parts {
    file_part *parts;
    const byte_file *file;
    const part_job *job;
};

bool count_crew_part(void *context, unsigned worker, const std::atomic<bool> &stop)
{
    const crew_parts *of = static_cast<const crew_parts *>(context);
    return count_part_to_end(&of->parts[worker], *of->file, *of->job, stop);
}

// Counts the file in `parts` parts cut on multiples of `unit`: a crew takes
// all but the last, the caller the last and any a thread was not started
// for. *started says how many threads were.
counted count_in_parts(const byte_file &file, const part_job &job, unsigned parts, uint64_t unit,
                       unsigned *started)
{
    const uint64_t units = file.size / unit + (file.size % unit != 0);
    std::vector<file_part> each(parts);
    std::vector<std::vector<uint8_t>> buffers(parts, std::vector<uint8_t>(64 << 10));
    const size_t block = job.setup.block;
    std::vector<int> blocks(block > 0 ? block_count(file.size, block) : 0, -1);
    for (unsigned i = 0; i < parts; i++) {
        const uint64_t begin = std::min(units * i / parts * unit, file.size);
        const uint64_t end = std::min(units * (i + 1) / parts * unit, file.size);
        measure_output output = {};
        if (block > 0)
            output = {blocks.data() + begin / block, block_count(end - begin, block)};
        start_part(&each[i], job, begin, end, output);
        each[i].buffer = buffers[i].data();
        each[i].buffer_bytes = buffers[i].size();
    }
    crew_parts context = {each.data(), &file, &job};
    worker_crew *crew = start_crew(parts - 1, count_crew_part, &context, started);
    const std::atomic<bool> go{false};
    count_part_to_end(&each[parts - 1], file, job, go);
    for (unsigned i = *started; i + 1 < parts; i++)
        count_part_to_end(&each[i], file, job, go);
    while (crew != nullptr && !crew_settled(crew, 10)) {
    }
    stop_crew(crew);
    measure_state joined;
    job.measure->start(&joined, job.setup);
    for (file_part &part : each) {
        EXPECT_EQ(part.failure.error, 0);
        EXPECT_EQ(part.offset, part.end);
        job.measure->join(&joined, &part.measure);
    }
    return {job.measure->result(&joined), blocks};
}

// Fixed strings astride the 4 KiB edges the parts are cut on (CRLF), of
// zeros (self-overlapping, and read as text in a hole), and absent.
const uint8_t crlf[] = {'\r', '\n'}, zeros[] = {0, 0, 0}, absent[] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};

measure_setup match_setup(const kernel_set &kernels, const uint8_t *pattern, size_t length)
{
    measure_setup setup = {&kernels, -1, 0};
    setup.pattern = pattern;
    setup.pattern_length = length;
    return setup;
}

std::vector<part_job> jobs()
{
    const kernel_set &kernels = installed_kernels();
    return {
        {&total_measure, {&kernels, -1, 0, 0, 0, false, nullptr}},
        {&total_measure, {&kernels, '\n', 0, 0, 0, false, nullptr}},
        {&line_measure, {&kernels, -1, 0, 0, 0, false, nullptr}},
        {&block_measure, {&kernels, -1, 4096, 0, 0, false, nullptr}},
        {&block_measure, {&kernels, 0, 1000, 0, 0, false, nullptr}},
        // Quoted text with 'A' for the quote, 200 and NUL for separators.
        {&record_measure, {&kernels, -1, 0, 'A', 0, true, nullptr}},
        {&record_measure, {&kernels, -1, 0, 0, 0, true, nullptr}},
        {&field_measure, {&kernels, -1, 0, 'A', 200, true, nullptr}},
        {&field_measure, {&kernels, -1, 0, 'A', 0, true, nullptr}},
        {&histogram_measure, {&kernels, -1, 0}},
        {&match_measure, match_setup(kernels, crlf, 2)},
        {&match_measure, match_setup(kernels, zeros, 2)},
        {&match_measure, match_setup(kernels, zeros, 3)},
        {&match_measure, match_setup(kernels, absent, 9)},
        {&match_measure, match_setup(kernels, crlf + 1, 1)},
    };
}

TEST_F(part_file, parts_on_threads_count_as_one_part)
{
    write((3 << 20) + 4097);
    for (const part_job &job : jobs()) {
        const uint64_t unit = job.setup.block > 0 ? job.setup.block : 4096;
        unsigned started = 0;
        const counted whole = count_in_parts(file, job, 1, unit, &started);
        for (unsigned parts : {2u, 3u, 7u}) {
            EXPECT_TRUE(count_in_parts(file, job, parts, unit, &started) == whole)
                << parts << " parts, " << job.measure->name << ", block " << job.setup.block;
            EXPECT_EQ(started, parts - 1);
        }
    }
}

// Text of 'a' with a 'b' now and then, close to the 4 KiB edges the parts
// are cut on: a match of "aa" runs into the next part there, and in the
// periodic text that follows the part's own count is a byte off for the
// whole part. The parts must still count as one pass does.
TEST_F(part_file, matches_in_parts_count_as_one_pass)
{
    const size_t n = (3 << 20) + 4099;
    std::vector<uint8_t> text(n, 'a');
    for (size_t at : {size_t{4094}, size_t{(1 << 20) + 4096 * 3 - 2}, size_t{(2 << 20) + 1}, n - 5})
        text[at] = 'b';
    bytes = text;
    char name[] = "/tmp/vantrel-part-XXXXXX";
    const int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, bytes.data(), n), static_cast<ssize_t>(n));
    close(descriptor);
    path = name;
    int error = 0;
    ASSERT_EQ(open_byte_file(path.c_str(), &file, &error), open_outcome::opened);
    const kernel_set &kernels = installed_kernels();
    for (const char *pattern : {"aa", "aaa", "ab", "aaaaaaab"}) {
        const size_t m = std::strlen(pattern);
        const uint8_t *bytes_of = reinterpret_cast<const uint8_t *>(pattern);
        const part_job job = {&match_measure, match_setup(kernels, bytes_of, m)};
        const uint64_t expected = count_matches_threaded(kernels, text.data(), n, {bytes_of, m}, 1);
        unsigned started = 0;
        for (unsigned parts : {1u, 2u, 3u, 7u})
            EXPECT_EQ(count_in_parts(file, job, parts, 4096, &started).result, expected)
                << parts << " parts, pattern " << pattern;
    }
}

// Without room for another process, no thread starts: the caller counts
// every part itself. Root is not held to the limit, so the child first
// becomes nobody.
TEST_F(part_file, parts_no_thread_can_start_for_are_counted_by_the_caller)
{
    write((1 << 20) + 11);
    const part_job job = jobs()[3];
    unsigned started = 0;
    const counted whole = count_in_parts(file, job, 1, 4096, &started);
    EXPECT_IN_CHILD_FINDS_NOTHING(([&]() -> std::string {
        if (getuid() == 0 && setuid(65534) != 0)
            return "cannot become nobody";
        const rlimit none = {0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0)
            return "cannot limit the processes";
        unsigned child_started = 99;
        const counted parted = count_in_parts(file, job, 4, 4096, &child_started);
        if (child_started != 0)
            return "a thread started beyond the limit";
        return parted == whole ? "" : "the caller's count differs";
    }()));
}

// A file of `size` bytes made by ftruncate, so one hole, with `data` written
// at `at`; removed with the fixture. Skips where the file system stores the
// hole, or cannot say where data is.
class hole_file : public testing::Test {
protected:
    void make(uint64_t size, uint64_t at, const std::vector<uint8_t> &data)
    {
        char name[] = "/tmp/vantrel-hole-XXXXXX";
        const int descriptor = mkstemp(name);
        ASSERT_GE(descriptor, 0);
        path = name;
        ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(size)), 0);
        ASSERT_EQ(pwrite(descriptor, data.data(), data.size(), static_cast<off_t>(at)), static_cast<ssize_t>(data.size()));
        const bool tells = lseek(descriptor, 0, SEEK_DATA) >= 0 || errno == ENXIO;
        close(descriptor);
        int error = 0;
        ASSERT_EQ(open_byte_file(path.c_str(), &file, &error), open_outcome::opened);
        if (!file.sparse || !tells)
            GTEST_SKIP() << "the file system of /tmp stores holes or does not report them";
    }
    void TearDown() override
    {
        close_byte_file(&file);
        if (!path.empty())
            std::remove(path.c_str());
    }
    // The file's count as one part with its holes skipped, in at most
    // `most` steps; *steps says how many it took.
    counted count_skipping_holes(const part_job &job, int most, int *steps)
    {
        file_part part{};
        std::vector<uint8_t> buffer(64 << 10);
        const size_t block = job.setup.block;
        std::vector<int> blocks(block > 0 ? block_count(file.size, block) : 0, -1);
        measure_output output = {};
        if (block > 0)
            output = {blocks.data(), blocks.size()};
        start_part(&part, job, 0, file.size, output);
        part.holes = true;
        part.buffer = buffer.data();
        part.buffer_bytes = buffer.size();
        part_step step = part_step::more;
        for (*steps = 0; *steps < most && step == part_step::more; ++*steps)
            step = count_part_chunk(&part, file, job);
        EXPECT_EQ(step, part_step::finished);
        EXPECT_EQ(part.failure.error, 0);
        measure_state joined;
        job.measure->start(&joined, job.setup);
        job.measure->join(&joined, &part.measure);
        return {job.measure->result(&joined), blocks};
    }
    std::string path;
    byte_file file = {-1, 0, false, false};
};

// The system finds no data in a file that stores no block: it is all hole,
// counted at once, as zeros, whatever the job.
TEST_F(hole_file, a_file_that_is_all_hole_is_counted_without_a_read)
{
    const uint64_t size = uint64_t{1} << 30;
    make(size, 0, {});
    ASSERT_TRUE(file.unstored);
    const std::vector<part_job> all = jobs();
    const counted expected[] = {
        {0, {}},
        {0, {}},
        {1, {}},
        {size / 4096, std::vector<int>(size / 4096, 0)},
        {block_count(size, 1000), [&] {
             std::vector<int> zeros(block_count(size, 1000), 1000);
             zeros.back() = static_cast<int>(size % 1000);
             return zeros;
         }()},
    };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++) {
        int steps = 0;
        EXPECT_TRUE(count_skipping_holes(all[i], 2, &steps) == expected[i]) << "job " << i;
        EXPECT_EQ(steps, 1) << "job " << i << ": the hole was read";
    }
}

// The same answer from a file that stores blocks is a file system that
// cannot tell: its bytes are read, data and all.
TEST_F(hole_file, no_data_reported_at_the_start_of_a_file_that_stores_some_has_it_read)
{
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? '\n' : 'A');
    make(uint64_t{4} << 20, uint64_t{3} << 20, data);
    ASSERT_FALSE(file.unstored);
    const part_job job = jobs()[0];
    int steps = 0;
    const uint64_t read = count_skipping_holes(job, 1 << 20, &steps).result;
    no_data_next = true;
    EXPECT_EQ(count_skipping_holes(job, 1 << 20, &steps).result, read);
    EXPECT_FALSE(no_data_next) << "the count never asked where data begins";
    EXPECT_EQ(read, 3333u);
}

} // namespace
