// Text that goes into the command lines the supervisor runs. The supervisor
// splits a command line itself, so a value holding white space or a shell
// metacharacter would change what runs; such values are refused, and the
// refusal shows the value in a quoted form that makes every character
// visible.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zelk/error.hpp"

namespace zelk_brevan {

// Whether `text` can stand unquoted in a command line: no Unicode white
// space, none of " $ & ' ( ) ; < > \ ` |, and well-formed UTF-8.
bool command_safe(std::string_view text);

// `text` between quotation marks: \" and \\ for those two, \t \n \r \0 for
// those controls, \u{hex} for every other control, for white space other
// than the plain space, for invisible format characters and for an
// ill-formed UTF-8 sequence (as U+FFFD); everything else unchanged.
std::string quoted_form(std::string_view text);

// Appends " <flag>=<value>" to `command_line`. An empty value appends
// nothing; a value that is not `command_safe` leaves the line unchanged and
// fails with "<flag> value must not contain whitespace or shell
// metacharacters; got <quoted value>".
zelk::Result<void> push_flag(std::string& command_line, std::string_view flag, std::string_view value);

}  // namespace zelk_brevan
