#include "platform/terminal/cell_mapping.hpp"

#include <array>
#include <cstddef>

#include "utf8/utf8.hpp"

namespace sparvik::term {
namespace {

using widgets::Color;
using widgets::Modifier;

// How each named colour is shown. Bright colours on an eight-colour terminal are the basic ones
// in bold. Without colours, the colours that mark something become attributes: White (the
// focused box, against DarkGray) and Red (the error) bold, Blue (the gauge's filled part, against
// Red) reverse video.
struct ColorRow {
  Color color;
  ColorNumber basic;    // eight colours
  short sixteen;        // sixteen colours or more
  Modifier monochrome;  // fewer than eight
};

constexpr std::array<ColorRow, 8> color_rows{{
    {Color::Reset, {-1, false}, -1, Modifier::None},
    {Color::White, {7, true}, 15, Modifier::Bold},
    {Color::DarkGray, {0, true}, 8, Modifier::None},
    {Color::Gray, {7, false}, 7, Modifier::None},
    {Color::Red, {1, false}, 1, Modifier::Bold},
    {Color::Yellow, {3, false}, 3, Modifier::None},
    {Color::Blue, {4, false}, 4, Modifier::Reversed},
    {Color::Black, {0, false}, 0, Modifier::None},
}};

constexpr bool rows_in_enum_order() {
  for (std::size_t i = 0; i < color_rows.size(); ++i) {
    if (static_cast<std::size_t>(color_rows[i].color) != i) return false;
  }
  return true;
}
static_assert(rows_in_enum_order(), "one row per Color, in the order of the enum");
static_assert(static_cast<std::size_t>(Color::Black) + 1 == color_rows.size());

const ColorRow& row_of(Color color) {
  return color_rows[static_cast<std::size_t>(color)];
}

}  // namespace

char32_t cell_code_point(std::string_view symbol) {
  if (symbol.empty()) return U' ';
  const char32_t c = utf8::decode_at(symbol, 0).code_point;
  return utf8::is_control(c) ? U' ' : c;
}

ColorNumber color_number(Color color, int terminal_colors) {
  if (terminal_colors < 8) return {};
  const ColorRow& row = row_of(color);
  return terminal_colors >= 16 ? ColorNumber{row.sixteen, false} : row.basic;
}

Modifier color_stand_ins(Color fg, Color bg, int terminal_colors) {
  if (terminal_colors >= 8) return Modifier::None;
  // Any background stands out from the terminal's own, as the selected row does.
  const Modifier background = bg == Color::Reset ? Modifier::None : Modifier::Reversed;
  return row_of(fg).monochrome | background;
}

}  // namespace sparvik::term
