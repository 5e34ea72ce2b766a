// The process-wide curses session behind NcursesBackend: start, restore, and the
// async-signal-safe restore that the crash path runs.
#pragma once

#include <expected>

#include "platform/io_error.hpp"
#include "platform/terminal/terminal_type.hpp"

namespace sparvik::term::detail {

// Starts curses on standard input and output with the description chosen for TERM; raw mode
// and the rest are the back end's part. A type that is refused leaves the terminal untouched.
std::expected<TerminalType, IoError> open_session();

}  // namespace sparvik::term::detail
