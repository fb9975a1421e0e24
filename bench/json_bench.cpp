// Throughput of the JSON layer on a reply-sized worst case: one array of about
// 50 MB of message records, read into a value, read into records, and printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace {

// One record type with ten JSON fields of mixed kinds (integers, strings, a bool, a double, a
// nested value and a string list), so that reading and writing exercise each kind.
struct BenchMessage {
    std::optional<std::int64_t> author_id;
    std::optional<std::int64_t> channel_id;
    std::optional<std::string> content;
    std::optional<std::string> created_at;
    std::optional<bool> edited;
    std::optional<std::int64_t> id;
    std::optional<json::Value> metadata;
    // Takes three shapes across the corpus: json::null when n % 4 == 0, the previous id when n % 4
    // == 1, and its default otherwise.
    json::Nullable<std::int64_t> parent_id;
    std::optional<double> score;
    std::optional<std::vector<std::string>> tags;

    static constexpr std::string_view json_name = "BenchMessage";
    // Maps each JSON key, spelled as the member name, to its member.
    static constexpr auto json_fields() {
        return std::tuple{
            json::field("author_id", &BenchMessage::author_id), json::field("channel_id", &BenchMessage::channel_id),
            json::field("content", &BenchMessage::content),     json::field("created_at", &BenchMessage::created_at),
            json::field("edited", &BenchMessage::edited),       json::field("id", &BenchMessage::id),
            json::field("metadata", &BenchMessage::metadata),   json::field("parent_id", &BenchMessage::parent_id),
            json::field("score", &BenchMessage::score),         json::field("tags", &BenchMessage::tags)};
    }
};

// 50 << 20 is 52,428,800 bytes; records are added until their summed compact sizes reach it.
constexpr std::size_t target_bytes = 50u << 20;

// Texts as support messages hold them: mostly ASCII prose, with quotes, line
// breaks and some non-ASCII letters that the writer must escape or pass on.
std::string content_for(std::uint64_t n) {
    static constexpr std::string_view words[] = {
        "the",    "ticket", "was",      "reopened", "after",  "customer", "said",    "\"it still fails\"",
        "naïve",  "résumé", "façade",   "日本語",   "see",    "logs",     "at",      "C:\\temp\\x.log",
        "please", "retry",  "tomorrow", "\n",       "thanks", "—",        "Ünïcödé", "ok",
    };
    std::string s;
    // A xorshift generator seeded from n, so each record's text is the same on every run; the + 1
    // keeps the seed for n = 0 from being zero, which xorshift would never leave.
    std::uint64_t x = n * 2654435761u + 1;
    // Between 20 and 59 words: n = 45 gives 20 + 5 = 25.
    std::size_t count = 20 + n % 40;
    for (std::size_t i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        if (!s.empty()) s += ' ';
        s += words[x % std::size(words)];
    }
    return s;
}

BenchMessage message_for(std::uint64_t n) {
    BenchMessage m;
    m.author_id = static_cast<std::int64_t>(1000 + n % 97);
    m.channel_id = static_cast<std::int64_t>(n % 13);
    m.content = content_for(n);
    // Days run from 10 to 27 as n % 18 cycles.
    m.created_at = "2024-05-" + std::to_string(10 + n % 18) + "T12:34:56.789Z";
    m.edited = n % 3 == 0;
    m.id = static_cast<std::int64_t>(n);
    // latency_ms ranges from 0 to 124.875 in eighths, retries from -2 to 2.
    m.metadata = json::Value(json::make_object({
        {"client", "cli"},
        {"latency_ms", static_cast<double>(n % 1000) / 8.0},
        {"retries", static_cast<std::int64_t>(n % 5) - 2},
    }));
    if (n % 4 == 0) m.parent_id = json::null;
    if (n % 4 == 1) m.parent_id = static_cast<std::int64_t>(n - 1);
    // The 1e-9 keeps every score fractional: n = 2000 gives 2.000000001, not 2.
    m.score = static_cast<double>(n % 10000) * 1e-3 + 1e-9;
    m.tags = std::vector<std::string>{"support", "tier-" + std::to_string(n % 3)};
    return m;
}

struct Corpus {
    std::vector<BenchMessage> records;
    std::string text;  // compact
    json::Value value;
};

const Corpus& corpus() {
    // Built once, on the first call to corpus(), which each benchmark makes before its timed loop.
    static const Corpus c = [] {
        Corpus out;
        std::size_t approx = 0;
        for (std::uint64_t n = 0; approx < target_bytes; ++n) {
            out.records.push_back(message_for(n));
            // The + 1 counts the comma between array elements, so approx tracks the length of the
            // final array text.
            approx += json::to_json(out.records.back(), json::Layout::Compact).size() + 1;
        }
        out.text = json::to_json(out.records, json::Layout::Compact);
        out.value = *json::parse(out.text);
        return out;
    }();
    return c;
}

void BM_ParseValue(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        auto v = json::parse(c.text);
        // A failed parse marks the run as an error rather than timing it.
        if (!v) state.SkipWithError(v.error().text().c_str());
        benchmark::DoNotOptimize(v);
    }
    // The rate is the input text size times the iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}
BENCHMARK(BM_ParseValue)->Unit(benchmark::kMillisecond);

void BM_WritePrettyValue(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = json::to_pretty(c.value);
        // Each iteration writes the same fixed value, so the last output size stands for all of
        // them.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WritePrettyValue)->Unit(benchmark::kMillisecond);

// The copy that from_value consumes is made outside the timed region; the
// rate is given against the size of the JSON text the value came from.
void BM_ReadRecords(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        state.PauseTiming();
        json::Value copy = c.value;
        state.ResumeTiming();
        auto records = json::from_value<std::vector<BenchMessage>>(std::move(copy));
        if (!records) state.SkipWithError(records.error().text().c_str());
        benchmark::DoNotOptimize(records);
        state.PauseTiming();
        records = {};  // freeing the records is not part of reading them
        state.ResumeTiming();
    }
    // Same basis as BM_ParseValue, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.text.size()));
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

void BM_WritePrettyRecords(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Writes the typed records rather than the json::Value, to set against BM_WritePrettyValue
        // on the same data.
        std::string out = json::to_json(c.records, json::Layout::Pretty);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WritePrettyRecords)->Unit(benchmark::kMillisecond);

}  // namespace
