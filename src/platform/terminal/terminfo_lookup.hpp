// What this machine's terminfo database says of a terminal type, asked without touching the
// terminal.
#pragma once

#include <string_view>

#include "platform/terminal/terminal_type.hpp"

namespace sparvik::term::detail {

TypeSupport look_up_in_terminfo(std::string_view type);

}  // namespace sparvik::term::detail
