// The decoders under the file parts, without R: a BGZF file cut at its
// blocks and a zstd file cut at its frames, decoded on a crew of threads,
// count as on one, whichever decoder the build gives BGZF; an xz file of
// blocks counts on liblzma's threads as on one; a broken walk falls back
// to one part, which fails as the data does; and only members or zero
// padding may follow a gzip member. Built once more under ThreadSanitizer by
// `make tsan-check`.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>
#ifdef VTL_HAVE_ZSTD
#include <zstd.h>
#endif
#ifdef VTL_HAVE_LZMA
#include <lzma.h>
#endif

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

// Where up to `most` parts of the file begin, as the reader cuts it, and
// last UINT64_MAX.
std::vector<uint64_t> cuts_of(const byte_file &file, const file_format &format, unsigned most)
{
    uint64_t edges[MAX_THREADS + 1];
    cut_walk cuts;
    start_cut_walk(&cuts, file.size, format.walk != nullptr ? most : 1, edges);
    while (walk_cuts(&cuts, file, format, 3)) {
    }
    return std::vector<uint64_t>(edges, edges + cuts.found + 1);
}

// Decodes the file in up to `most` parts cut at its units, a crew taking
// all but the last, a threaded decoder of one part on `most` threads; the
// lines, or UINT64_MAX with *reason on a failure.
uint64_t decoded_lines(const byte_file &file, const file_format &format, unsigned most, unsigned *parts,
                       std::string *reason)
{
    const part_job job = {&line_measure, {&installed_kernels(), -1, 0}};
    const std::vector<uint64_t> edges = cuts_of(file, format, most);
    *parts = static_cast<unsigned>(edges.size() - 1);
    std::vector<file_part> each(*parts);
    std::vector<std::vector<uint8_t>> buffers(2 * *parts, std::vector<uint8_t>(100000));
    for (unsigned i = 0; i < *parts; i++) {
        start_part(&each[i], job, edges[i], edges[i + 1], {});
        each[i].buffer = buffers[2 * i].data();
        each[i].buffer_bytes = buffers[2 * i].size();
        each[i].decoder = format.decoder;
        each[i].decoder_threads = *parts == 1 ? most : 1;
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

// Text of `n` bytes of a few letters, line ends and NUL bytes, with a CRLF
// astride every edge of `piece` bytes.
std::vector<uint8_t> text_of(size_t n, size_t piece, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> text(n);
    const uint8_t alphabet[] = {'a', 'b', '\n', '\r', 0, ','};
    for (uint8_t &byte : text)
        byte = alphabet[random() % 6];
    for (size_t at = piece; at < n; at += piece) {
        text[at - 1] = '\r';
        text[at] = '\n';
    }
    return text;
}

#ifdef VTL_HAVE_ZSTD
// A frame with its checksum, as zstd's tool writes them.
void append_frame(std::vector<uint8_t> *bytes, const uint8_t *text, size_t n)
{
    std::vector<uint8_t> frame(ZSTD_compressBound(n));
    ZSTD_CCtx *context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    const size_t size = ZSTD_compress2(context, frame.data(), frame.size(), text, n);
    ZSTD_freeCCtx(context);
    ASSERT_FALSE(ZSTD_isError(size));
    bytes->insert(bytes->end(), frame.begin(), frame.begin() + static_cast<long>(size));
}

// Ten frames of 300,000 bytes (three blocks each), CRLF astride each edge,
// with a skippable frame and an empty frame among them.
struct zstd_file {
    std::vector<uint8_t> text;
    std::vector<uint8_t> bytes;
    std::vector<size_t> frames; // where each frame of text begins
};

zstd_file zstd_frames_of()
{
    zstd_file made;
    const size_t piece = 300000;
    made.text = text_of(10 * piece, piece, 5);
    for (size_t at = 0; at < made.text.size(); at += piece) {
        if (at == 3 * piece) {
            const uint8_t skippable[] = {0x53, 0x2a, 0x4d, 0x18, 5, 0, 0, 0, 'n', 'o', 't', '\n', '\n'};
            made.bytes.insert(made.bytes.end(), skippable, skippable + sizeof skippable);
            append_frame(&made.bytes, nullptr, 0);
        }
        made.frames.push_back(made.bytes.size());
        append_frame(&made.bytes, made.text.data() + at, piece);
    }
    return made;
}

TEST_F(decoded_file, zstd_frames_on_threads_decode_as_one_part)
{
    const zstd_file made = zstd_frames_of();
    write(made.bytes);
    const file_format *format = format_of(made.bytes.data(), made.bytes.size());
    ASSERT_NE(format, nullptr);
    ASSERT_STREQ(format->name, "zstd");
    const uint64_t plain = count_lines_threaded(installed_kernels(), made.text.data(), made.text.size(), 1);
    std::string reason;
    for (unsigned most : {1u, 2u, 5u, 8u}) {
        unsigned parts = 0;
        EXPECT_EQ(decoded_lines(file, *format, most, &parts, &reason), plain) << most << " parts: " << reason;
        EXPECT_EQ(parts, most);
    }
}

// Eight frames of one text, then a skippable frame: every share ends a
// few bytes past a frame's start, and each frame must still begin a part
// of its own, rather than go with the frame before it and leave the
// skippable frame a part.
TEST_F(decoded_file, frames_a_share_long_make_a_part_each)
{
    const std::vector<uint8_t> piece = text_of(300000, 300000, 9);
    std::vector<uint8_t> text, bytes;
    std::vector<uint64_t> starts;
    for (int frame = 0; frame < 8; frame++) {
        text.insert(text.end(), piece.begin(), piece.end());
        starts.push_back(bytes.size());
        append_frame(&bytes, piece.data(), piece.size());
    }
    const uint8_t skippable[] = {0x50, 0x2a, 0x4d, 0x18, 5, 0, 0, 0, 'a', 'b', 'c', 'd', '\n'};
    bytes.insert(bytes.end(), skippable, skippable + sizeof skippable);
    write(bytes);
    const file_format *format = format_of(bytes.data(), bytes.size());
    starts.push_back(UINT64_MAX);
    EXPECT_EQ(cuts_of(file, *format, 8), starts);
    const uint64_t plain = count_lines_threaded(installed_kernels(), text.data(), text.size(), 1);
    std::string reason;
    unsigned parts = 0;
    EXPECT_EQ(decoded_lines(file, *format, 8, &parts, &reason), plain) << reason;
}

// A walk that meets the end of the file or a header that is none of
// zstd's inside a frame cuts nothing: the one part fails where the data
// does. Bytes the walk passes over fail the part they are in.
TEST_F(decoded_file, a_broken_zstd_file_fails_on_threads_as_on_one)
{
    const zstd_file made = zstd_frames_of();
    struct broken {
        const char *what;
        std::vector<uint8_t> bytes;
        unsigned parts;
    };
    // A frame of one segment of 5 bytes in one block of the reserved type.
    std::vector<uint8_t> reserved = made.bytes;
    const uint8_t frame[] = {0x28, 0xb5, 0x2f, 0xfd, 0x20, 5, 5 << 3 | 3 << 1 | 1, 0, 0, 'a', 'b', 'c', 'd', '\n'};
    reserved.insert(reserved.begin() + static_cast<long>(made.frames[2]), frame, frame + sizeof frame);
    std::vector<uint8_t> corrupt = made.bytes;
    for (size_t i = 0; i < 8; i++)
        corrupt[made.frames[4] + 1000 + i] ^= 0x5a;
    const std::vector<broken> cases = {
        {"truncated", std::vector<uint8_t>(made.bytes.begin(), made.bytes.begin() + static_cast<long>(made.frames[6]) + 5000),
         1},
        {"a reserved block type", reserved, 1},
        {"corrupt data", corrupt, 8},
        {"bytes after the last frame", [&] {
             std::vector<uint8_t> more = made.bytes;
             more.insert(more.end(), {'j', 'u', 'n', 'k'});
             return more;
         }(), 8},
    };
    for (const broken &each : cases) {
        write(each.bytes);
        for (unsigned most : {1u, 8u}) {
            std::string reason;
            unsigned parts = 0;
            EXPECT_EQ(decoded_lines(file, *format_of(each.bytes.data(), each.bytes.size()), most, &parts, &reason),
                      UINT64_MAX)
                << each.what << ", " << most << " parts";
            EXPECT_EQ(parts, most == 1 ? 1 : each.parts) << each.what;
            EXPECT_FALSE(reason.empty()) << each.what;
        }
        TearDown();
        path.clear();
    }
}
#endif

#ifdef VTL_HAVE_LZMA
// Blocks of 100,000 bytes, their sizes in their headers as a threaded
// encoder writes them, so that a threaded decoder spreads them.
TEST_F(decoded_file, xz_blocks_on_threads_decode_as_on_one)
{
    const std::vector<uint8_t> text = text_of(3 << 20, 100000, 7);
    lzma_mt options = {};
    options.threads = 2;
    options.block_size = 100000;
    options.preset = 0;
    options.check = LZMA_CHECK_CRC64;
    lzma_stream lzma = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_stream_encoder_mt(&lzma, &options), LZMA_OK);
    std::vector<uint8_t> bytes(lzma_stream_buffer_bound(text.size()));
    lzma.next_in = text.data();
    lzma.avail_in = text.size();
    lzma.next_out = bytes.data();
    lzma.avail_out = bytes.size();
    ASSERT_EQ(lzma_code(&lzma, LZMA_FINISH), LZMA_STREAM_END);
    bytes.resize(lzma.total_out);
    lzma_end(&lzma);
    const uint64_t plain = count_lines_threaded(installed_kernels(), text.data(), text.size(), 1);
    const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    for (unsigned most : {1u, 4u}) {
        write(bytes);
        std::string reason;
        unsigned parts = 0;
        EXPECT_EQ(decoded_lines(file, *format_of(bytes.data(), bytes.size()), most, &parts, &reason), plain)
            << most << " threads: " << reason;
        TearDown();
        write(truncated);
        EXPECT_EQ(decoded_lines(file, *format_of(bytes.data(), bytes.size()), most, &parts, &reason), UINT64_MAX)
            << most << " threads";
        EXPECT_EQ(reason, "unexpected end of input");
        TearDown();
        path.clear();
    }
}
#endif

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
