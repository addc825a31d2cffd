// The parts of a file counted by a crew of threads add up to what one part
// over the whole file counts, for totals, lines and block maps, also when
// no thread can be started. Built once more under ThreadSanitizer by
// `make tsan-check`, where the workers and the caller share a descriptor.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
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
    byte_file file = {-1, 0, false};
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

std::vector<part_job> jobs()
{
    const kernel_set &kernels = installed_kernels();
    return {
        {&total_measure, {&kernels, -1, 0, nullptr, nullptr, 0}},
        {&total_measure, {&kernels, '\n', 0, nullptr, nullptr, 0}},
        {&line_measure, {&kernels, -1, 0, nullptr, nullptr, 0}},
        {&block_measure, {&kernels, -1, 4096, nullptr, nullptr, 0}},
        {&block_measure, {&kernels, 0, 1000, nullptr, nullptr, 0}},
        {&histogram_measure, {&kernels, -1, 0, nullptr, nullptr, 0}},
        {&match_measure, {&kernels, -1, 0, nullptr, crlf, 2}},
        {&match_measure, {&kernels, -1, 0, nullptr, zeros, 2}},
        {&match_measure, {&kernels, -1, 0, nullptr, zeros, 3}},
        {&match_measure, {&kernels, -1, 0, nullptr, absent, 9}},
        {&match_measure, {&kernels, -1, 0, nullptr, crlf + 1, 1}},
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
        const part_job job = {&match_measure, {&kernels, -1, 0, nullptr, bytes_of, m}};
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

} // namespace
