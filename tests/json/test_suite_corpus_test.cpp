// The public JSONTestSuite parsing corpus, read in place: y_ files must be
// read, n_ files refused with one of the reader's fixed messages, i_ files may
// go either way; nothing may crash, hang or overflow the stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path corpus_dir = fs::path(ZELK_SHARED_DIR) / "testdata" / "JSONTestSuite" / "test_parsing";

// The only messages a refusal may carry. An error is matched on its bare message, since its
// position is kept apart in `Error::position`.
constexpr std::string_view fixed_messages[] = {
    json::msg::eof_list,
    json::msg::eof_object,
    json::msg::eof_string,
    json::msg::eof_value,
    json::msg::expected_colon,
    json::msg::expected_list_comma_or_end,
    json::msg::expected_object_comma_or_end,
    json::msg::expected_ident,
    json::msg::expected_value,
    json::msg::invalid_escape,
    json::msg::invalid_number,
    json::msg::number_out_of_range,
    json::msg::invalid_unicode,
    json::msg::control_character,
    json::msg::key_must_be_string,
    json::msg::lone_surrogate,
    json::msg::trailing_comma,
    json::msg::trailing_characters,
    json::msg::unexpected_end_of_hex,
    json::msg::recursion_limit,
};

// This is a linear search over the twenty entries. `string_view` equality compares characters, so
// an equal message built elsewhere still matches.
bool is_fixed_message(std::string_view m) {
    return std::find(std::begin(fixed_messages), std::end(fixed_messages), m) != std::end(fixed_messages);
}

// `name` is kept only to label failures. `bytes` holds the file exactly as stored, since it is
// read in binary so no line-ending translation shifts offsets.
struct CorpusFile {
    std::string name;
    std::string bytes;
};

// The files whose names start with `prefix`, in name order.
std::vector<CorpusFile> corpus_files(char prefix) {
    std::vector<CorpusFile> files;
    // `directory_iterator` yields entries in no specified order, hence the sort below, which keeps
    // failures reported in a stable order.
    for (const auto& entry : fs::directory_iterator(corpus_dir)) {
        std::string name = entry.path().filename().string();
        // A file is kept only if its name has the letter followed by an underscore. With 'n',
        // "n_array_extra_comma.json" is kept, while a name such as "nothing.json" is passed over.
        if (name.size() < 2 || name[0] != prefix || name[1] != '_') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // `istreambuf_iterator` copies every byte, NUL and high bytes included, without skipping
        // white space.
        files.push_back({name, std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

class JsonTestSuite : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(corpus_dir))
            GTEST_SKIP() << "JSONTestSuite corpus not found at " << corpus_dir << "; skipping";
    }

    // A refusal must use a fixed message and name a position inside the text.
    static void expect_sound_refusal(const CorpusFile& f, const json::Error& e) {
        EXPECT_TRUE(is_fixed_message(e.message)) << f.name << ": " << e.text();
        // A failed ASSERT returns from this helper only, so the caller's loop goes on to the next
        // file.
        ASSERT_TRUE(e.position) << f.name;
        std::size_t line_start = 0;
        for (std::size_t line = 1; line < e.position->line; ++line) {
            line_start = f.bytes.find('\n', line_start);
            ASSERT_NE(line_start, std::string::npos) << f.name << ": " << e.text();
            ++line_start;
        }
        // The column may reach the end of the text but not pass it. A fault at end of input, such
        // as column 16 of a 16-byte single-line text, still passes.
        EXPECT_LE(line_start + e.position->column, f.bytes.size()) << f.name << ": " << e.text();
    }
};

TEST_F(JsonTestSuite, AcceptsEveryValidText) {
    auto files = corpus_files('y');
    ASSERT_FALSE(files.empty());
    for (const CorpusFile& f : files) {
        // A valid text that fails here is reported and skipped, so one bad file does not hide the
        // rest.
        auto v = json::parse(f.bytes);
        if (!v) {
            ADD_FAILURE() << f.name << ": " << v.error().text();
            continue;
        }
        // What the writer makes of it reads back to the same value.
        auto again = json::parse(json::to_compact(*v));
        ASSERT_TRUE(again) << f.name << ": " << again.error().text();
        EXPECT_EQ(*again, *v) << f.name;
        // `value_or` turns a failed reparse of the pretty form into a plain inequality instead of
        // ending the test.
        EXPECT_EQ(json::parse(json::to_pretty(*v)).value_or(json::Value("mismatch")), *v) << f.name;
    }
}

TEST_F(JsonTestSuite, RefusesEveryInvalidTextWithAFixedMessage) {
    auto files = corpus_files('n');
    ASSERT_FALSE(files.empty());
    for (const CorpusFile& f : files) {
        auto v = json::parse(f.bytes);
        // Acceptance of an `n_` file is a failure. The loop continues so every other file is still
        // judged.
        if (v) {
            ADD_FAILURE() << f.name << " was accepted as " << json::to_compact(*v);
            continue;
        }
        expect_sound_refusal(f, v.error());
    }
}

TEST_F(JsonTestSuite, ImplementationDefinedTextsEitherWay) {
    auto files = corpus_files('i');
    ASSERT_FALSE(files.empty());
    for (const CorpusFile& f : files) {
        auto v = json::parse(f.bytes);
        // Acceptance of an `i_` file is not examined; only a refusal must be sound.
        if (!v) expect_sound_refusal(f, v.error());
    }
}

// Valid texts with one byte replaced, at every position, by a byte that
// tends to change the reader's course: each must be read or soundly refused.
TEST_F(JsonTestSuite, MutatedValidTextsFailSoundly) {
    // These bytes open or close strings and containers, start escapes, numbers or exponents, or
    // are a NUL or a byte that cannot stand alone in UTF-8.
    constexpr char replacements[] = {'"', '\\', '[', '{', ']', ',', 'u', '0', '-', 'e', '\0', '\xff', '\xc3'};
    for (const CorpusFile& f : corpus_files('y')) {
        // The cap bounds the work. Each file costs its size times thirteen parses, so a 4096-byte
        // file alone takes 53,248.
        if (f.bytes.size() > 4096) continue;
        for (std::size_t i = 0; i < f.bytes.size(); ++i) {
            for (char r : replacements) {
                // Each mutation copies the whole file and names the replaced position, so a
                // refusal can be traced to one byte.
                CorpusFile mutated{f.name + " with byte " + std::to_string(i) + " replaced", f.bytes};
                mutated.bytes[i] = r;
                auto v = json::parse(mutated.bytes);
                if (!v) expect_sound_refusal(mutated, v.error());
            }
        }
    }
}

// The texts whose fate this reader settles, beyond the suite's own verdict.
TEST_F(JsonTestSuite, KnownVerdicts) {
    const struct {
        std::string_view file;
        // An empty message marks a text that must be accepted.
        std::string_view message;  // empty when the text is accepted
    } cases[] = {
        {"n_structure_100000_opening_arrays.json", json::msg::recursion_limit},
        {"n_structure_open_array_object.json", json::msg::recursion_limit},
        {"i_structure_500_nested_arrays.json", json::msg::recursion_limit},
        {"i_structure_UTF-8_BOM_empty_object.json", json::msg::expected_value},
        {"i_number_huge_exp.json", json::msg::number_out_of_range},  // 0.4e006699...: infinite
        {"i_number_pos_double_huge_exp.json", json::msg::number_out_of_range},
        {"i_number_double_huge_neg_exp.json", ""},  // underflows to zero
        {"i_number_real_pos_overflow.json", json::msg::number_out_of_range},
        {"i_number_real_neg_overflow.json", json::msg::number_out_of_range},
        {"i_number_real_underflow.json", ""},
        {"i_number_too_big_pos_int.json", ""},
        {"i_number_very_big_negative_int.json", ""},
        {"i_string_UTF-8_invalid_sequence.json", json::msg::invalid_unicode},
        {"i_string_lone_second_surrogate.json", json::msg::lone_surrogate},
        {"i_string_1st_surrogate_but_2nd_missing.json", json::msg::unexpected_end_of_hex},
        {"i_string_utf16LE_no_BOM.json", json::msg::expected_value},
    };
    for (const auto& c : cases) {
        // The file is opened by its exact name. If it is absent, the ASSERT ends the whole test.
        std::ifstream in(corpus_dir / c.file, std::ios::binary);
        ASSERT_TRUE(in) << c.file;
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        auto v = json::parse(bytes);
        // An expected refusal is compared on the bare message only, whatever position it names.
        if (c.message.empty())
            EXPECT_TRUE(v) << c.file << ": " << v.error().text();
        else if (v)
            ADD_FAILURE() << c.file << " was accepted";
        else
            EXPECT_EQ(v.error().message, c.message) << c.file;
    }
}

}  // namespace
