// Reading an API type from JSON text the way the tree reads a result: the
// text becomes a generic value first, and the type's reader consumes that.
// Every reading is made a second time straight from the text, the way the
// program reads and prints a reply, and must come out the same.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "json/writer.hpp"

namespace zelk_brevan_sdk_test {

// The same reading straight from the text: checked, then printed from it.
template <class T>
std::string read_from_text(std::string_view text, json::Layout layout) {
    auto checked = json::check<T>(text);
    if (!checked) return "error: " + checked.error().text();
    std::string out;
    json::Writer w(out, layout);
    json::print<T>(text, w);
    auto built = json::from_checked_text<T>(text);
    if (!built || json::to_json(*built, layout) != out) return "built differently from what was printed";
    return out;
}

// The value read, written back in `layout`; or "error: " and the reader's message.
template <class T>
std::string read_as(std::string_view text, json::Layout layout = json::Layout::Compact) {
    auto value = json::parse(text);
    if (!value) return "test JSON does not parse: " + value.error().text();
    auto read = json::from_value<T>(std::move(*value));
    std::string outcome;
    if (read) {
        outcome = json::to_json(*read, layout);
    } else {
        // Only faults in JSON text have a position; a value has no lines.
        EXPECT_FALSE(read.error().position) << read.error().text();
        outcome = "error: " + read.error().message;
    }
    EXPECT_EQ(read_from_text<T>(text, layout), outcome) << "read from the text: " << text;
    return outcome;
}

using ReadFn = std::string (*)(std::string_view, json::Layout);

template <class T>
std::string compact(const T& value) {
    return json::to_json(value, json::Layout::Compact);
}

}  // namespace zelk_brevan_sdk_test
