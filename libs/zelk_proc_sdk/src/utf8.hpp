// UTF-8 checks for texts that come from the environment or the file system.
#pragma once

#include <string>
#include <string_view>

namespace zelk_proc_sdk::detail {

bool valid_utf8(std::string_view bytes);

// The bytes as text: every maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace zelk_proc_sdk::detail
