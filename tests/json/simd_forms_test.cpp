// Every compiled form of the string scan and of the ASCII skip, each called
// directly and held to a byte-at-a-time scan. The library runs only the
// widest form the processor has, so without these the narrower forms, which
// are what processors without AVX2 run, would go untested.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "simd_forms.hpp"

namespace {

using json::detail::ByteScan;

// One scan in one form, and the bytes it must stop at.
struct Form {
    std::string name;
    ByteScan scan;
    bool (*stops)(unsigned char);
    bool runs_here;
};

void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

bool string_stop(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }
bool string_or_non_ascii_stop(unsigned char c) { return string_stop(c) || c >= 0x80; }
bool non_ascii(unsigned char c) { return c >= 0x80; }

std::vector<Form> all_forms() {
    std::vector<Form> out;
    for (const auto& f : json::detail::string_stop_forms()) {
        const std::string name = "string_stop_" + std::string(f.name);
        out.push_back({name + "_non_ascii_stops", f.stop_at_non_ascii, &string_or_non_ascii_stop, f.runs_here});
        out.push_back({name + "_non_ascii_passes", f.pass_non_ascii, &string_stop, f.runs_here});
    }
    for (const auto& f : json::detail::ascii_skip_forms())
        out.push_back({"ascii_skip_" + std::string(f.name), f.skip, &non_ascii, f.runs_here});
    return out;
}

std::string hex(unsigned byte) {
    char out[8];
    std::snprintf(out, sizeof out, "0x%02x", byte);
    return out;
}

// The scan every form must agree with.
std::size_t reference(const Form& form, std::string_view s, std::size_t i) {
    while (i < s.size() && !form.stops(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

::testing::AssertionResult agrees(const Form& form, std::string_view text, std::size_t start) {
    const std::size_t got = form.scan(text, start);
    const std::size_t want = reference(form, text, start);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << form.name << " returned " << got << " where a byte at a time stops at "
                                         << want << " (length " << text.size() << ", start " << start << ")";
}

// A text that ends where its allocation ends, so a form that reads past it
// trips the address sanitizer, and that begins `alignment` bytes past a
// 64-byte boundary. It holds, in turn, every byte the form passes over: no
// stops of its own, and every such byte in some lane of a block.
class Text {
public:
    Text(const Form& form, std::size_t size, std::size_t alignment)
        : base_(static_cast<char*>(::operator new(alignment + size, align))), data_(base_ + alignment), size_(size) {
        for (unsigned b = 0; b < 256; ++b)
            if (!form.stops(static_cast<unsigned char>(b))) passed_.push_back(static_cast<char>(b));
        for (std::size_t k = 0; k < size; ++k) restore(k);
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { ::operator delete(base_, align); }

    std::string_view view() const { return {data_, size_}; }
    void put(std::size_t at, unsigned byte) { data_[at] = static_cast<char>(byte); }
    void restore(std::size_t at) { data_[at] = passed_[at % passed_.size()]; }

private:
    static constexpr std::align_val_t align{64};
    char* base_;
    char* data_;
    std::size_t size_;
    std::string passed_;
};

std::vector<unsigned> stop_bytes(const Form& form) {
    std::vector<unsigned> out;
    for (unsigned b = 0; b < 256; ++b)
        if (form.stops(static_cast<unsigned char>(b))) out.push_back(b);
    return out;
}

// Three AVX2 blocks and a tail of thirteen: from the starts below, the
// tails after the wide blocks take every narrower path, 16-byte blocks,
// words and single bytes.
constexpr std::size_t long_size = 109;
constexpr std::size_t starts[] = {0, 1, 3, 8, 13, 16, 17, 23, 31, 32, 47, 64};
// Bytes past a 64-byte boundary that the text begins at.
constexpr std::size_t alignments[] = {0, 1, 7, 16, 45};

class ScanForm : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        if (!GetParam().runs_here) GTEST_SKIP() << GetParam().name << " is left out: this processor lacks AVX2";
    }
};

// Every byte, stop or not, at every offset of a long text: each form must
// stop exactly at its stop bytes, pass over every other byte, and ignore a
// stop before the start.
TEST_P(ScanForm, OneByteAtEveryOffset) {
    const Form& form = GetParam();
    for (std::size_t alignment : alignments) {
        Text text(form, long_size, alignment);
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (std::size_t at = 0; at < long_size; ++at) {
                text.put(at, byte);
                for (std::size_t start : starts)
                    ASSERT_TRUE(agrees(form, text.view(), start))
                        << " with byte " << hex(byte) << " at " << at << ", alignment " << alignment;
                text.restore(at);
            }
        }
    }
}

// Texts shorter than a block, where only the narrow tails run, from every
// start.
TEST_P(ScanForm, ShortTexts) {
    const Form& form = GetParam();
    for (std::size_t size = 0; size <= 33; ++size) {
        for (std::size_t alignment : {0, 3}) {
            Text text(form, size, alignment);
            for (std::size_t start = 0; start <= size; ++start)
                ASSERT_TRUE(agrees(form, text.view(), start)) << " with no stop, alignment " << alignment;
            for (unsigned byte = 0; byte < 256; ++byte) {
                for (std::size_t at = 0; at < size; ++at) {
                    text.put(at, byte);
                    for (std::size_t start = 0; start <= size; ++start)
                        ASSERT_TRUE(agrees(form, text.view(), start))
                            << " with byte " << hex(byte) << " at " << at << ", alignment " << alignment;
                    text.restore(at);
                }
            }
        }
    }
}

// Texts with no stop at all come back whole, from any start and whatever
// the alignment.
TEST_P(ScanForm, NoStop) {
    const Form& form = GetParam();
    for (std::size_t alignment = 0; alignment < 64; ++alignment) {
        for (std::size_t size = 0; size <= 130; size += 1 + size / 16) {
            Text text(form, size, alignment);
            for (std::size_t start = 0; start <= size; ++start) {
                ASSERT_EQ(form.scan(text.view(), start), size) << form.name << " with no stop, length " << size
                                                               << ", start " << start << ", alignment " << alignment;
            }
        }
    }
}

// Of two stops the first wins, whether the second is in the same block or
// a later one; once the start is past the first, the second is found.
TEST_P(ScanForm, FirstOfTwoStops) {
    const Form& form = GetParam();
    const std::vector<unsigned> stops = stop_bytes(form);
    Text text(form, long_size, 0);
    for (std::size_t n = 0; n < stops.size(); ++n) {
        const unsigned first = stops[n];
        for (unsigned second : {first, stops[(n + stops.size() / 2) % stops.size()]}) {
            for (std::size_t at = 0; at < long_size; ++at) {
                for (std::size_t gap : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
                    const std::size_t later = at + gap;
                    if (later >= long_size) break;
                    text.put(at, first);
                    text.put(later, second);
                    for (std::size_t start : {std::size_t{0}, at, at + 1, later})
                        ASSERT_TRUE(agrees(form, text.view(), start))
                            << " with byte " << hex(first) << " at " << at << " and " << hex(second) << " at " << later;
                    text.restore(at);
                    text.restore(later);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Compiled, ScanForm, ::testing::ValuesIn(all_forms()),
                         [](const ::testing::TestParamInfo<Form>& info) { return info.param.name; });

// Without its forms in the tables, a scan would go untested here and
// nothing would say so.
TEST(ScanForms, EveryCompiledFormIsListed) {
    std::vector<std::string> string_stops, ascii_skips;
    for (const auto& f : json::detail::string_stop_forms()) string_stops.emplace_back(f.name);
    for (const auto& f : json::detail::ascii_skip_forms()) ascii_skips.emplace_back(f.name);
#if defined(__x86_64__) && defined(__GNUC__)
    EXPECT_EQ(string_stops, (std::vector<std::string>{"word", "sse2", "avx2"}));
    EXPECT_EQ(ascii_skips, (std::vector<std::string>{"word", "avx2"}));
#else
    EXPECT_EQ(string_stops.front(), "word");
    EXPECT_EQ(ascii_skips.front(), "word");
#endif
}

}  // namespace
