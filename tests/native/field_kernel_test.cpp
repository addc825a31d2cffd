// The fields job of every backend the processor runs against a walk bit by
// bit written here: the same walks and the same runs handed on, for one
// starting state and both, each word list cut in two calls, from a fresh
// walk and from one in the middle of a run. The words come from texts whose
// records are regular (the job's branch-free word), ragged, shorter than a
// quarter word (more ends than that word takes) and longer than a word, and
// from random masks whose ends and separators share bits.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_backends.h"

namespace {

struct handed_run {
    uint64_t fields, records;
    bool operator==(const handed_run &other) const
    {
        return fields == other.fields && records == other.records;
    }
};

void keep_run(void *to, uint64_t fields, uint64_t records)
{
    static_cast<std::vector<handed_run> *>(to)->push_back({fields, records});
}

// The record end at a bit comes before a separator on the same bit.
void reference_word(field_walk &walk, std::vector<handed_run> &runs, uint64_t ends, uint64_t separators)
{
    for (unsigned bit = 0; bit < 64; bit++) {
        if (ends >> bit & 1) {
            if (walk.ends++ > 0) {
                const uint64_t fields = walk.tail + 1;
                if (walk.run_length != 0 && fields == walk.run_fields) {
                    walk.run_length++;
                } else {
                    if (walk.run_length != 0)
                        runs.push_back({walk.run_fields, walk.run_length});
                    walk.run_fields = fields;
                    walk.run_length = 1;
                }
            }
            walk.tail = 0;
        }
        if (separators >> bit & 1)
            (walk.ends == 0 ? walk.head : walk.tail)++;
    }
}

// The walks and runs of one starting state.
struct walked {
    field_walk walk;
    std::vector<handed_run> runs;
};

void reference(const std::vector<quoted_word> &words, bool flipped, bool quoted, walked *states, unsigned count)
{
    for (const quoted_word &word : words) {
        const uint64_t inside = quoted ? word.inside ^ (flipped ? ~uint64_t{0} : 0) : 0;
        reference_word(states[0].walk, states[0].runs, word.ends & ~inside, word.separators & ~inside);
        if (count == 2)
            reference_word(states[1].walk, states[1].runs, word.ends & inside, word.separators & inside);
    }
}

// The words of a text as the scalar delimited-text job gives them.
std::vector<quoted_word> words_of(const std::string &text)
{
    std::vector<quoted_word> words((text.size() + 63) / 64);
    kernels_scalar.count_quoted(reinterpret_cast<const uint8_t *>(text.data()), text.size(), '"', ',', words.data());
    return words;
}

// Records of `fields` fields, each `length` bytes with its LF; every
// `ragged`-th (0: none) has one field more, and every `quoted`-th a quoted
// field holding an LF and a comma.
std::string records_text(size_t records, size_t length, size_t fields, size_t ragged, size_t quoted)
{
    std::string text;
    for (size_t r = 1; r <= records; r++) {
        const size_t commas = fields - 1 + (ragged != 0 && r % ragged == 0);
        std::string record(length - 1, 'a');
        for (size_t c = 0; c < commas && c < record.size(); c++)
            record[c * record.size() / (commas + 1)] = ',';
        if (quoted != 0 && r % quoted == 0 && record.size() >= 5 && record.back() != ',')
            record += "\"\n,\"";
        text += record + "\n";
    }
    return text;
}

std::vector<quoted_word> random_words(size_t count, unsigned end_in, unsigned sep_in, uint32_t seed)
{
    std::mt19937_64 rng(seed);
    std::vector<quoted_word> words(count);
    for (quoted_word &word : words)
        for (unsigned bit = 0; bit < 64; bit++) {
            word.ends |= uint64_t{rng() % end_in == 0} << bit;
            word.separators |= uint64_t{rng() % sep_in == 0} << bit;
            word.inside |= uint64_t{rng() % 3 == 0} << bit;
        }
    return words;
}

struct word_case {
    const char *name;
    std::vector<quoted_word> words;
};

std::vector<word_case> word_cases(void)
{
    return {
        {"regular 31-byte records", words_of(records_text(200, 31, 4, 0, 0))},
        {"regular 16-byte records", words_of(records_text(200, 16, 3, 0, 0))},
        {"16-byte records, the last of every second word ragged", words_of(records_text(200, 16, 3, 8, 0))},
        {"9-byte records, more ends than the word takes", words_of(records_text(300, 9, 2, 0, 0))},
        {"a field more every 5th record", words_of(records_text(200, 23, 4, 5, 0))},
        {"a quoted LF every 7th record", words_of(records_text(200, 30, 4, 0, 7))},
        {"ragged and quoted", words_of(records_text(200, 27, 3, 3, 4))},
        {"records of 100 bytes", words_of(records_text(60, 100, 5, 0, 3))},
        {"records of 64 fields", words_of(records_text(40, 150, 64, 9, 0))},
        {"random, dense ends", random_words(80, 5, 3, 1)},
        {"random, sparse ends", random_words(80, 40, 6, 2)},
    };
}

field_walk fresh_walk(std::vector<handed_run> *runs)
{
    return {0, 0, 0, 0, 0, keep_run, runs};
}

// Past its first end, three records into a run of 4 fields, a record of two
// separators begun.
field_walk running_walk(std::vector<handed_run> *runs)
{
    return {4, 1, 2, 4, 3, keep_run, runs};
}

std::string describe(const walked &w)
{
    char text[160];
    std::snprintf(text, sizeof text, "ends %llu head %llu tail %llu run %llux%llu, %zu runs handed on",
                  static_cast<unsigned long long>(w.walk.ends), static_cast<unsigned long long>(w.walk.head),
                  static_cast<unsigned long long>(w.walk.tail), static_cast<unsigned long long>(w.walk.run_fields),
                  static_cast<unsigned long long>(w.walk.run_length), w.runs.size());
    std::string out = text;
    for (const handed_run &run : w.runs)
        out += " " + std::to_string(run.fields) + "x" + std::to_string(run.records);
    return out;
}

class FieldKernel : public testing::TestWithParam<backend_kernel> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(GetParam().name))
            GTEST_SKIP() << "this processor does not run " << GetParam().name;
    }
};

TEST_P(FieldKernel, WalksAsTheBitByBitReference)
{
    const kernel_set &kernels = *GetParam().kernels;
    for (const word_case &c : word_cases())
        for (unsigned states = 1; states <= 2; states++)
            for (bool flipped : {false, true})
                for (bool quoted : {true, false})
                    for (auto start : {fresh_walk, running_walk})
                        for (size_t cut : {size_t{0}, size_t{1}, c.words.size() / 3}) {
                            walked expected[2], got[2];
                            for (unsigned s = 0; s < 2; s++) {
                                expected[s].walk = start(&expected[s].runs);
                                got[s].walk = start(&got[s].runs);
                            }
                            reference(c.words, flipped, quoted, expected, states);
                            field_walk walks[2] = {got[0].walk, got[1].walk};
                            walks[0].to = &got[0].runs;
                            walks[1].to = &got[1].runs;
                            kernels.count_fields(c.words.data(), cut, flipped, quoted, walks, states);
                            kernels.count_fields(c.words.data() + cut, c.words.size() - cut, flipped, quoted, walks,
                                                 states);
                            got[0].walk = walks[0];
                            got[1].walk = walks[1];
                            for (unsigned s = 0; s < states; s++)
                                ASSERT_EQ(describe(got[s]), describe(expected[s]))
                                    << c.name << ", state " << s << " of " << states << (flipped ? ", flipped" : "")
                                    << (quoted ? "" : ", unquoted") << ", cut at word " << cut;
                        }
}

INSTANTIATE_TEST_SUITE_P(AllBackends, FieldKernel, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) { return std::string(info.param.name); });

} // namespace
