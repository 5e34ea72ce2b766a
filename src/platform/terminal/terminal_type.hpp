// Which terminal description drives the console: the type asked for (TERM) where this machine
// knows it, else one that every Debian system has, since a terminal emulator whose description
// is missing here still understands the usual escape sequences. A type that cannot address the
// cursor cannot hold a full screen and is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace sparvik::term {

// What the description database says of one type.
enum class TypeSupport : std::uint8_t { Unknown, NoCursorMotion, FullScreen };

// In ncurses-base, so on every Debian system.
inline constexpr std::string_view fallback_terminal_type = "xterm-256color";

struct TerminalType {
  std::optional<std::string> asked;  // none when TERM is unset
  std::string used;

  // The log text naming the type asked for and the one used, when they differ.
  std::optional<std::string> fallback_note() const;
};

// `look_up` tells what one type name is; it is asked about the fallback only when the type asked
// for is unset, empty or unknown. Fails when the type asked for cannot move the cursor, or when
// no usable type is found.
std::expected<TerminalType, IoError> choose_terminal_type(
    std::optional<std::string_view> asked,
    const std::function<TypeSupport(std::string_view)>& look_up);

}  // namespace sparvik::term
