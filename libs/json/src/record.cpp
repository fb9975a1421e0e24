/*
 * Words what a record reader expected: struct_length_expectation("Point", 2) gives "struct Point
 * with 2 elements", and one field gives the singular.
 */
#include "json/record.hpp"

namespace json::detail {

std::string struct_expectation(std::string_view name) { return "struct " + std::string(name); }

std::string struct_length_expectation(std::string_view name, std::size_t fields) {
    return "struct " + std::string(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

}  // namespace json::detail
