// Apart from the rest of the back end: term.h defines every capability name as a macro.
#include "platform/terminal/terminfo_lookup.hpp"

#include <unistd.h>

#include <string>

#include "platform/terminal/ncurses.hpp"
// After curses.h, which it builds on.
#include <term.h>

namespace sparvik::term::detail {

TypeSupport look_up_in_terminfo(std::string_view type) {
  const std::string name(type);
  // Only reads the description (and the terminal's modes and size); writes nothing. With an
  // error slot given, an unknown type is reported instead of ending the process.
  int found = 0;
  if (::setupterm(name.c_str(), STDOUT_FILENO, &found) != OK) return TypeSupport::Unknown;
  const char* move = ::tigetstr("cup");
  const bool moves = move != nullptr && move != reinterpret_cast<const char*>(-1);
  ::del_curterm(cur_term);
  return moves ? TypeSupport::FullScreen : TypeSupport::NoCursorMotion;
}

}  // namespace sparvik::term::detail
