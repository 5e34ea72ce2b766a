// What a terminal would show of the text in a program's output: the attributes and whether a
// colour is set, as the SGR sequences before each byte leave them. For reading back from a
// pseudo-terminal's output or a tmux capture how a program marked what it drew.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sparvik::test_support {

struct ShownAttributes {
  bool bold = false;
  bool reverse = false;
  bool colored = false;  // a foreground or background colour other than the default
  friend bool operator==(const ShownAttributes&, const ShownAttributes&) = default;
};

inline std::string describe(const ShownAttributes& a) {
  std::string out = a.bold ? "bold" : "plain";
  if (a.reverse) out += " reverse";
  if (a.colored) out += " coloured";
  return out;
}

namespace detail {

struct ColorState {
  bool fg = false;
  bool bg = false;
};

inline void apply_sgr(std::string_view numbers, ShownAttributes& shown, ColorState& colors) {
  for (;;) {
    const std::size_t semicolon = numbers.find(';');
    const std::string_view text = numbers.substr(0, semicolon);
    int n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    if (n == 0) {
      shown = {};
      colors = {};
    } else if (n == 1) {
      shown.bold = true;
    } else if (n == 22) {
      shown.bold = false;
    } else if (n == 7) {
      shown.reverse = true;
    } else if (n == 27) {
      shown.reverse = false;
    } else if (n == 39) {
      colors.fg = false;
    } else if (n == 49) {
      colors.bg = false;
    } else if ((n >= 30 && n <= 38) || (n >= 90 && n <= 97)) {
      colors.fg = true;
    } else if ((n >= 40 && n <= 48) || (n >= 100 && n <= 107)) {
      colors.bg = true;
    }
    shown.colored = colors.fg || colors.bg;
    if (semicolon == std::string_view::npos) return;
    numbers.remove_prefix(semicolon + 1);
  }
}

}  // namespace detail

// The output without its control sequences, and what is shown of each of its bytes.
struct ShownText {
  std::string text;
  std::vector<ShownAttributes> of_byte;

  explicit ShownText(std::string_view output) {
    ShownAttributes now;
    detail::ColorState colors;
    for (std::size_t i = 0; i < output.size();) {
      if (output.compare(i, 2, "\x1b[") != 0) {
        text.push_back(output[i]);
        of_byte.push_back(now);
        ++i;
        continue;
      }
      // A control sequence: parameter bytes, intermediate bytes, one final byte.
      std::size_t end = i + 2;
      while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3F) ++end;
      if (end == output.size()) break;
      if (output[end] == 'm') detail::apply_sgr(output.substr(i + 2, end - i - 2), now, colors);
      i = end + 1;
    }
  }

  // What is shown at each place `part` stands, in order.
  std::vector<ShownAttributes> at_each(std::string_view part) const {
    std::vector<ShownAttributes> found;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      found.push_back(of_byte[at]);
    }
    return found;
  }
};

}  // namespace sparvik::test_support
