/*
 * Chooses the terminfo description to draw with, and words the errors and the log note about that
 * choice. choose_terminal_type asks look_up about TERM first, and about the fallback only when
 * TERM is unset, empty or unknown. The TerminalType it returns keeps both names, which
 * fallback_note later compares to say why they differ.
 */
#include "platform/terminal/terminal_type.hpp"

#include <fmt/format.h>

#include <utility>

namespace sparvik::term {
namespace {

IoError cannot_move_the_cursor(std::string_view type) {
  return IoError::custom(
      IoErrorKind::Other,
      fmt::format("the terminal type {} cannot move the cursor", debug_quote(type)));
}

// Why the type asked for is not the one used.
std::string why_not_asked(const std::optional<std::string>& asked) {
  if (!asked) return "TERM is unset";
  if (asked->empty()) return "TERM is empty";
  return fmt::format("TERM {} is unknown to terminfo", debug_quote(*asked));
}

}  // namespace

std::optional<std::string> TerminalType::fallback_note() const {
  // An unset or empty TERM never equals used, so any fallback always yields a note.
  if (asked && *asked == used) return std::nullopt;
  return fmt::format("{}: drawing as {}", why_not_asked(asked), debug_quote(used));
}

std::expected<TerminalType, IoError> choose_terminal_type(
    std::optional<std::string_view> asked,
    const std::function<TypeSupport(std::string_view)>& look_up) {
  if (asked && !asked->empty()) {
    switch (look_up(*asked)) {
      case TypeSupport::FullScreen:
        return TerminalType{std::string(*asked), std::string(*asked)};
      case TypeSupport::NoCursorMotion:
        // A known type that cannot move the cursor fails at once and is not replaced by the
        // fallback.
        return std::unexpected(cannot_move_the_cursor(*asked));
      case TypeSupport::Unknown:
        break;
    }
  }
  // The asked name is kept even when unknown, so the note and the error below can name it.
  TerminalType chosen{asked ? std::optional<std::string>(*asked) : std::nullopt,
                      std::string(fallback_terminal_type)};
  switch (look_up(chosen.used)) {
    case TypeSupport::FullScreen:
      return chosen;
    case TypeSupport::NoCursorMotion:
      return std::unexpected(cannot_move_the_cursor(chosen.used));
    case TypeSupport::Unknown:
      break;
  }
  return std::unexpected(IoError::custom(
      IoErrorKind::NotFound, fmt::format("{}, and the fallback {} is unknown to terminfo",
                                         why_not_asked(chosen.asked), debug_quote(chosen.used))));
}

}  // namespace sparvik::term
