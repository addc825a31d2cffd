// Records and fields of text cut in two at every byte: the two pieces'
// tallies, joined, and the pieces added one after the other, must give the
// tally of the whole, whatever quote state and line end the cut falls in.
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/field_tally.h"
#include "dispatch/record_tally.h"

namespace {

const field_bytes csv = {'"', ',', true};

// Random texts of the bytes the rule looks at, CR LF pairs among them.
std::vector<std::string> texts(void)
{
    std::mt19937 rng(28);
    std::vector<std::string> out = {"", "\"", "\r\n", "a,b\r\n\"c\r\nd\"\r\n", "\n\r\r\n,\"\",\""};
    for (size_t length : {7, 64, 65, 130, 300}) {
        for (int i = 0; i < 6; i++) {
            std::string text;
            for (size_t j = 0; j < length; j++)
                text += "a,\"\n\r\r\n,"[rng() % 8];
            out.push_back(text);
        }
    }
    return out;
}

const uint8_t *bytes_of(const std::string &text)
{
    return reinterpret_cast<const uint8_t *>(text.data());
}

record_tally records_of(const std::string &text, size_t begin, size_t end)
{
    return end > begin ? record_piece(kernels_scalar, bytes_of(text) + begin, end - begin, '"') : record_tally{};
}

field_tally fields_of(const std::string &text, size_t begin, size_t end)
{
    field_tally tally;
    add_fields(tally, kernels_scalar, bytes_of(text) + begin, end - begin, csv);
    return tally;
}

// What a field tally says of its text, for comparison.
std::string described(const field_tally &tally)
{
    const record_run run = field_records(tally);
    std::string text = "records " + std::to_string(run.records) + ", ragged " + std::to_string(run.first_ragged) +
                       ", open " + std::to_string(tally.flips) + ":";
    run.table.each([&text](uint64_t fields, uint64_t records) {
        text += " " + std::to_string(fields) + "x" + std::to_string(records);
    });
    return text;
}

TEST(RecordTally, JoinsTwoPiecesAtEveryCut)
{
    for (const std::string &text : texts()) {
        const record_tally whole = records_of(text, 0, text.size());
        for (size_t cut = 0; cut <= text.size(); cut++) {
            const record_tally joined = joined_records(records_of(text, 0, cut), records_of(text, cut, text.size()));
            ASSERT_EQ(record_tally_records(joined), record_tally_records(whole)) << text << " cut at " << cut;
            ASSERT_EQ(record_tally_open(joined), record_tally_open(whole)) << text << " cut at " << cut;
        }
    }
}

TEST(FieldTally, JoinsTwoPiecesAtEveryCut)
{
    for (const std::string &text : texts()) {
        const std::string whole = described(fields_of(text, 0, text.size()));
        for (size_t cut = 0; cut <= text.size(); cut++) {
            field_tally joined = fields_of(text, 0, cut);
            append_fields(joined, fields_of(text, cut, text.size()));
            ASSERT_EQ(described(joined), whole) << text << " cut at " << cut;
            field_tally added = fields_of(text, 0, cut);
            add_fields(added, kernels_scalar, bytes_of(text) + cut, text.size() - cut, csv);
            ASSERT_EQ(described(added), whole) << text << " added at " << cut;
        }
    }
}

TEST(FieldTally, CountsTheRecordsItFinds)
{
    // Three records of 2, 1 and 3 fields; the quoted line ends and comma
    // are text, and the second record is the first ragged one.
    const std::string text = "a,\"b\r\nc\"\r\n\"x,\ny\"\n1,2,3";
    const field_tally tally = fields_of(text, 0, text.size());
    EXPECT_EQ(described(tally), "records 3, ragged 2, open 0: 1x1 2x1 3x1");
    EXPECT_EQ(record_tally_records(records_of(text, 0, text.size())), 3u);
}

TEST(FieldTally, KeepsWideRecordsApart)
{
    std::string text(3000, ',');
    text += "\n,\n";
    EXPECT_EQ(described(fields_of(text, 0, text.size())), "records 2, ragged 2, open 0: 2x1 3001x1");
}

} // namespace
