// Symbols and colours as the curses back end puts them on the console.
#include "platform/terminal/cell_mapping.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sparvik::term {
namespace {

// One input for cell_code_point: name becomes the generated test's name, symbol is the cell's
// text, and expected is the code point it must print as.
struct SymbolCase {
  const char* name;
  std::string symbol;
  char32_t expected;
};

// Valid text decodes to its first character only. Control characters (C0, DEL, C1) become a blank.
// Every malformed sequence, whether stray, truncated, overlong, a surrogate, beyond Unicode or a
// bad lead byte, becomes U+FFFD.
const SymbolCase symbol_cases[] = {
    {"ascii", "a", U'a'},
    {"empty_is_blank", "", U' '},
    {"box_corner", "┌", U'┌'},
    {"enter_arrow", "↲", U'↲'},
    {"dot", "•", U'•'},
    {"four_byte_character", "𝄞", U'𝄞'},
    {"first_character_only", "ab", U'a'},
    {"escape_is_blank", "\x1b", U' '},
    {"newline_is_blank", "\n", U' '},
    {"delete_is_blank", "\x7f", U' '},
    {"c1_control_is_blank", "\xc2\x9b", U' '},
    {"lone_continuation_byte", "\x80", U'\uFFFD'},
    {"truncated_sequence", "\xe2\x94", U'\uFFFD'},
    {"bad_continuation", "\xe2\x41\x41", U'\uFFFD'},
    {"overlong_slash", "\xc0\xaf", U'\uFFFD'},
    {"encoded_surrogate", "\xed\xa0\x80", U'\uFFFD'},
    {"beyond_unicode", "\xf4\x90\x80\x80", U'\uFFFD'},
    {"invalid_lead_byte", "\xff", U'\uFFFD'},
};

// Lets gtest print a case by its name rather than by its raw bytes.
void PrintTo(const SymbolCase& c, std::ostream* os) {
  *os << c.name;
}

class CellCodePoint : public testing::TestWithParam<SymbolCase> {};

TEST_P(CellCodePoint, IsSafeToPrint) {
  // Both sides are cast to one integer type so they compare and print as plain numbers.
  EXPECT_EQ(static_cast<std::uint32_t>(cell_code_point(GetParam().symbol)),
            static_cast<std::uint32_t>(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Symbols, CellCodePoint, testing::ValuesIn(symbol_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ColorNumber, MapsNamedColoursOnSixteenColourTerminals) {
  using widgets::Color;
  const struct {
    Color color;
    ColorNumber expected;
  } table[] = {
      {Color::Reset, {-1, false}},   {Color::Black, {0, false}},  {Color::Red, {1, false}},
      {Color::Yellow, {3, false}},   {Color::Blue, {4, false}},   {Color::Gray, {7, false}},
      {Color::DarkGray, {8, false}}, {Color::White, {15, false}},
  };
  // 16 and 256 colours share one mapping. Named colours keep their 0-15 numbers, Reset is -1 (the
  // terminal's default), and no bold is needed.
  for (int colors : {16, 256}) {
    for (const auto& row : table) {
      EXPECT_EQ(color_number(row.color, colors), row.expected)
          << static_cast<int>(row.color) << " with " << colors << " colours";
    }
  }
}

TEST(ColorNumber, UsesBoldForBrightColoursOnEightColourTerminals) {
  using widgets::Color;
  // With only 8 colours, White becomes 7 plus bold and DarkGray becomes 0 plus bold. Gray and Red
  // already fit in 0-7.
  EXPECT_EQ(color_number(Color::White, 8), (ColorNumber{7, true}));
  EXPECT_EQ(color_number(Color::DarkGray, 8), (ColorNumber{0, true}));
  EXPECT_EQ(color_number(Color::Gray, 8), (ColorNumber{7, false}));
  EXPECT_EQ(color_number(Color::Red, 8), (ColorNumber{1, false}));
}

TEST(ColorNumber, IsTheDefaultWithoutColourSupport) {
  for (auto color : {widgets::Color::Red, widgets::Color::White, widgets::Color::Reset}) {
    // With 0 colours, every colour, Reset included, maps to the default -1 without bold.
    EXPECT_EQ(color_number(color, 0), (ColorNumber{-1, false}));
  }
}

// Without colours, what the screens mark by colour is marked by attributes: the focused box
// (White against DarkGray), the selected row (a background), the gauge's filled part (Blue
// against Red) and the error (Red). With colours nothing is added.
TEST(ColorStandIns, MarkByAttributesOnlyWithoutColours) {
  using widgets::Color;
  using widgets::Modifier;
  // The rules the rows pin down: a White or Red foreground adds Bold, a Blue foreground adds
  // Reversed, and any non-Reset background adds Reversed. These combine, so White on Blue gives
  // Bold|Reversed, while Blue on Blue still gives only Reversed.
  const struct {
    Color fg;
    Color bg;
    Modifier expected;
  } table[] = {
      {Color::Reset, Color::Reset, Modifier::None},
      {Color::White, Color::Reset, Modifier::Bold},
      {Color::DarkGray, Color::Reset, Modifier::None},
      {Color::Gray, Color::Reset, Modifier::None},
      {Color::Red, Color::Reset, Modifier::Bold},
      {Color::Yellow, Color::Reset, Modifier::None},
      {Color::Blue, Color::Reset, Modifier::Reversed},
      {Color::Black, Color::Reset, Modifier::None},
      {Color::White, Color::Blue, Modifier::Bold | Modifier::Reversed},
      {Color::DarkGray, Color::Blue, Modifier::Reversed},
      {Color::Reset, Color::Black, Modifier::Reversed},
      {Color::Blue, Color::Blue, Modifier::Reversed},
  };
  for (const auto& row : table) {
    const auto fg = static_cast<int>(row.fg);
    const auto bg = static_cast<int>(row.bg);
    for (int colors : {0, 2, 7}) {
      EXPECT_EQ(color_stand_ins(row.fg, row.bg, colors), row.expected)
          << "fg " << fg << " bg " << bg << " with " << colors << " colours";
    }
    for (int colors : {8, 16, 256}) {
      EXPECT_EQ(color_stand_ins(row.fg, row.bg, colors), Modifier::None)
          << "fg " << fg << " bg " << bg << " with " << colors << " colours";
    }
  }
}

}  // namespace
}  // namespace sparvik::term
