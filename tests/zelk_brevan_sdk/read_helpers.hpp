// Reading an API type from JSON text the way a reply's result is read: the
// text becomes a generic value first, and the type's reader consumes that.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace zelk_brevan_sdk_test {

// The value read, written back in `layout`; or "error: " and the reader's message.
template <class T>
std::string read_as(std::string_view text, json::Layout layout = json::Layout::Compact) {
    auto value = json::parse(text);
    if (!value) return "test JSON does not parse: " + value.error().text();
    auto read = json::from_value<T>(std::move(*value));
    if (!read) {
        // Only faults in JSON text have a position; a value has no lines.
        EXPECT_FALSE(read.error().position) << read.error().text();
        return "error: " + read.error().message;
    }
    return json::to_json(*read, layout);
}

using ReadFn = std::string (*)(std::string_view, json::Layout);

template <class T>
std::string compact(const T& value) {
    return json::to_json(value, json::Layout::Compact);
}

}  // namespace zelk_brevan_sdk_test
