// The decoders under the file parts, without R: a BGZF file cut at its
// blocks and decoded on a crew of threads counts as on one, whichever
// decoder the build gives BGZF, and only members or zero padding may
// follow a gzip member. Built once more under ThreadSanitizer by
// `make tsan-check`.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "dispatch/dispatch.h"
#include "dispatch/line_tally.h"
#include "dispatch/parts.h"
#include "files/file_part.h"
#include "files/worker_crew.h"
#include "formats/block_cuts.h"
#include "formats/formats.h"
#include "measures/measures.h"

namespace {

// One gzip member of `text`; with `bc`, its extra field holds BGZF's BC
// subfield.
std::vector<uint8_t> member_of(const std::vector<uint8_t> &text, bool bc)
{
    z_stream zlib = {};
    EXPECT_EQ(deflateInit2(&zlib, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> deflated(deflateBound(&zlib, text.size()) + 16);
    zlib.next_in = const_cast<Bytef *>(text.data());
    zlib.avail_in = static_cast<uInt>(text.size());
    zlib.next_out = deflated.data();
    zlib.avail_out = static_cast<uInt>(deflated.size());
    EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
    deflated.resize(zlib.total_out);
    deflateEnd(&zlib);
    std::vector<uint8_t> member = {0x1f, 0x8b, 8, static_cast<uint8_t>(bc ? 4 : 0), 0, 0, 0, 0, 0, 0xff};
    const size_t size = 10 + (bc ? 8 : 0) + deflated.size() + 8;
    if (bc)
        member.insert(member.end(), {6, 0, 'B', 'C', 2, 0, static_cast<uint8_t>((size - 1) & 0xff),
                                     static_cast<uint8_t>((size - 1) >> 8)});
    member.insert(member.end(), deflated.begin(), deflated.end());
    const uLong crc = crc32(0, text.data(), static_cast<uInt>(text.size()));
    for (int i = 0; i < 4; i++)
        member.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    for (int i = 0; i < 4; i++)
        member.push_back(static_cast<uint8_t>(text.size() >> (8 * i)));
    return member;
}

class decoded_file : public testing::Test {
protected:
    void write(const std::vector<uint8_t> &bytes)
    {
        char name[] = "/tmp/vantrel-decoded-XXXXXX";
        const int descriptor = mkstemp(name);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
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
    std::string path;
    byte_file file = {-1, 0, false};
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

// Decodes the file in up to `most` parts cut at its blocks, a crew taking
// all but the last; the lines, or UINT64_MAX with *reason on a failure.
uint64_t decoded_lines(const byte_file &file, const file_format &format, unsigned most, unsigned *parts,
                       std::string *reason)
{
    const part_job job = {&line_measure, {&installed_kernels(), -1, 0}};
    uint64_t edges[MAX_THREADS + 1] = {0, UINT64_MAX};
    *parts = format.block_bytes != nullptr ? cut_at_blocks(file, format, file.size, most, edges) : 1;
    std::vector<file_part> each(*parts);
    std::vector<std::vector<uint8_t>> buffers(2 * *parts, std::vector<uint8_t>(100000));
    for (unsigned i = 0; i < *parts; i++) {
        start_part(&each[i], job, edges[i], edges[i + 1], {});
        each[i].buffer = buffers[2 * i].data();
        each[i].buffer_bytes = buffers[2 * i].size();
        each[i].decoder = format.decoder;
        each[i].input = buffers[2 * i + 1].data();
        each[i].input_bytes = 7777; // blocks straddle reads
    }
    crew_parts context = {each.data(), &file, &job};
    unsigned started = 0;
    worker_crew *crew = start_crew(*parts - 1, count_crew_part, &context, &started);
    const std::atomic<bool> go{false};
    count_part_to_end(&each[*parts - 1], file, job, go);
    for (unsigned i = started; i + 1 < *parts; i++)
        count_part_to_end(&each[i], file, job, go);
    while (crew != nullptr && !crew_settled(crew, 10)) {
    }
    stop_crew(crew);
    measure_state joined;
    line_measure.start(&joined, job.setup);
    bool failed = false;
    for (file_part &part : each) {
        close_part_decoder(&part);
        if (part.failure.decoding.reason != nullptr && !failed) {
            char text[256];
            std::snprintf(text, sizeof text, part.failure.decoding.reason, static_cast<double>(part.failure.decoding.offset));
            *reason = text;
            failed = true;
        }
        line_measure.join(&joined, &part.measure);
    }
    return failed ? UINT64_MAX : line_measure.result(&joined);
}

TEST_F(decoded_file, bgzf_parts_on_threads_decode_as_one_part)
{
    std::mt19937 random(11);
    std::vector<uint8_t> text(3 << 20);
    const uint8_t alphabet[] = {'a', 'b', '\n', '\r', 0, ','};
    for (uint8_t &byte : text)
        byte = alphabet[random() % 6];
    std::vector<uint8_t> bytes;
    const size_t block = 60000;
    for (size_t at = 0; at < text.size(); at += block) {
        // A CRLF astride every block edge.
        const size_t end = std::min(at + block, text.size());
        text[end - 1] = '\r';
        if (end < text.size())
            text[end] = '\n';
    }
    for (size_t at = 0; at < text.size(); at += block) {
        const std::vector<uint8_t> piece(text.begin() + at, text.begin() + std::min(at + block, text.size()));
        const std::vector<uint8_t> member = member_of(piece, true);
        bytes.insert(bytes.end(), member.begin(), member.end());
    }
    const std::vector<uint8_t> last = member_of({}, true);
    bytes.insert(bytes.end(), last.begin(), last.end());
    write(bytes);
    const file_format *format = format_of(bytes.data(), bytes.size());
    ASSERT_NE(format, nullptr);
    ASSERT_STREQ(format->name, "BGZF");
    const uint64_t plain = count_lines_threaded(installed_kernels(), text.data(), text.size(), 1);
    std::string reason;
    for (unsigned most : {1u, 2u, 5u, 8u}) {
        unsigned parts = 0;
        EXPECT_EQ(decoded_lines(file, *format, most, &parts, &reason), plain) << most << " parts: " << reason;
        EXPECT_EQ(parts, most);
    }
}

TEST_F(decoded_file, only_members_or_zero_padding_follow_a_gzip_member)
{
    const std::vector<uint8_t> member = member_of({'a', '\n'}, false);
    struct follow {
        std::vector<uint8_t> bytes;
        uint64_t lines; // UINT64_MAX: refused at the member's end
    };
    const std::vector<follow> cases = {
        {{0x78, 0x9c, 0x4b, 0xe2, 0x02, 0x00, 0x01, 0x1f, 0x00, 0xc0}, UINT64_MAX},
        {std::vector<uint8_t>(3000, 0), 1},
        {{0, 0, 1}, UINT64_MAX},
        {{0x1f}, UINT64_MAX},
        {member, 2},
    };
    for (const follow &each : cases) {
        std::vector<uint8_t> bytes = member;
        bytes.insert(bytes.end(), each.bytes.begin(), each.bytes.end());
        write(bytes);
        std::string reason;
        unsigned parts = 0;
        EXPECT_EQ(decoded_lines(file, *format_of(bytes.data(), bytes.size()), 1, &parts, &reason), each.lines);
        if (each.lines == UINT64_MAX)
            EXPECT_EQ(reason, "the bytes after the last member, at offset " + std::to_string(member.size()) +
                                  ", are not a gzip member");
        TearDown();
        path.clear();
    }
}

} // namespace
