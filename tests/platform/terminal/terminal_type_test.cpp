// The choice of terminal description: the type asked for where it is known and can hold a full
// screen, xterm-256color where it is unset, empty or unknown, a refusal where it cannot move the
// cursor; and what this machine's terminfo says of the types that choice rests on.
#include "platform/terminal/terminal_type.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminfo_lookup.hpp"

namespace sparvik::term {
namespace {

// A terminfo database of a few entries; every name it is asked about is noted.
struct FakeTerminfo {
  // Keyed by terminal type. The transparent std::less<> lets find take the string_view argument
  // without building a std::string first. Any name not in the map reads as TypeSupport::Unknown.
  std::map<std::string, TypeSupport, std::less<>> entries;
  // Every name looked up, in call order, with repeats kept. The test compares it with the case's
  // looked_up, so a lookup that is missing, extra or out of order fails even when the chosen type
  // is right.
  std::vector<std::string> asked;

  // Being callable makes the struct itself the lookup that choose_terminal_type takes. Each call
  // is logged before it is answered, so names answered Unknown are recorded too.
  TypeSupport operator()(std::string_view type) {
    asked.emplace_back(type);
    const auto found = entries.find(type);
    return found == entries.end() ? TypeSupport::Unknown : found->second;
  }
};

// A minimal database: the fallback and vt100 can draw a full screen, and dumb cannot move the
// cursor. These match the real entries that the TerminfoLookup test checks on this machine.
const std::map<std::string, TypeSupport, std::less<>> debian_base = {
    {"xterm-256color", TypeSupport::FullScreen},
    {"vt100", TypeSupport::FullScreen},
    {"dumb", TypeSupport::NoCursorMotion},
};

// One choice scenario. Which of used_or_error and note matter depends on refused.
struct ChoiceCase {
  const char* name;
  std::optional<std::string> term;  // none: TERM unset
  std::map<std::string, TypeSupport, std::less<>> entries;
  // The description used, or the error text when the type is refused.
  std::string used_or_error;
  // When true, used_or_error is compared with the error's display text, and note and asked are not
  // checked.
  bool refused;
  // The expected fallback_note(): nullopt when the asked type itself was used, otherwise the
  // sentence naming both types.
  std::optional<std::string> note;
  // The names the fake must be asked, in order. For example, "xterm-kitty" expects itself and then
  // "xterm-256color", while empty or unset TERM expects only the fallback.
  std::vector<std::string> looked_up;
};

// Lets gtest print a parameter as its case name instead of dumping the map and vectors.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooseTerminalType : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseTerminalType, UsesTheAskedTypeFallsBackOrRefuses) {
  const ChoiceCase& c = GetParam();
  // A fresh fake per case: a copy of the case's entries and an empty log.
  FakeTerminfo terminfo{c.entries, {}};
  // An unset TERM becomes nullopt, which differs from an empty string. The view points into the
  // test parameter, which outlives the call. std::ref hands over the fake itself, so its asked log
  // is what the test reads afterwards.
  const auto chosen = choose_terminal_type(
      c.term ? std::optional<std::string_view>(*c.term) : std::nullopt, std::ref(terminfo));
  // Checked before the ASSERTs below, so a wrong lookup order is still reported when the outcome
  // is also wrong.
  EXPECT_EQ(terminfo.asked, c.looked_up);
  if (c.refused) {
    // The streamed text is evaluated only when the assertion fails, that is, only when chosen
    // holds a value.
    ASSERT_FALSE(chosen) << chosen->used;
    EXPECT_EQ(chosen.error().display(), c.used_or_error);
    return;
  }
  ASSERT_TRUE(chosen) << chosen.error().display();
  EXPECT_EQ(chosen->used, c.used_or_error);
  // asked keeps what TERM said, nullopt for unset, even when the fallback is what is drawn.
  EXPECT_EQ(chosen->asked, c.term);
  EXPECT_EQ(chosen->fallback_note(), c.note);
}

INSTANTIATE_TEST_SUITE_P(
    Terminfo, ChooseTerminalType,
    testing::Values(
        ChoiceCase{"known", "vt100", debian_base, "vt100", false, std::nullopt, {"vt100"}},
        ChoiceCase{"known_fallback_itself",
                   "xterm-256color",
                   debian_base,
                   "xterm-256color",
                   false,
                   std::nullopt,
                   {"xterm-256color"}},
        ChoiceCase{"unknown",
                   "xterm-kitty",
                   debian_base,
                   "xterm-256color",
                   false,
                   R"(TERM "xterm-kitty" is unknown to terminfo: drawing as "xterm-256color")",
                   {"xterm-kitty", "xterm-256color"}},
        ChoiceCase{"unknown_with_control_characters",
                   "foot\x1b[2J",
                   debian_base,
                   "xterm-256color",
                   false,
                   R"(TERM "foot\u{1b}[2J" is unknown to terminfo: drawing as "xterm-256color")",
                   {"foot\x1b[2J", "xterm-256color"}},
        ChoiceCase{"empty",
                   "",
                   debian_base,
                   "xterm-256color",
                   false,
                   R"(TERM is empty: drawing as "xterm-256color")",
                   {"xterm-256color"}},
        ChoiceCase{"unset",
                   std::nullopt,
                   debian_base,
                   "xterm-256color",
                   false,
                   R"(TERM is unset: drawing as "xterm-256color")",
                   {"xterm-256color"}},
        ChoiceCase{"no_cursor_motion",
                   "dumb",
                   debian_base,
                   R"(the terminal type "dumb" cannot move the cursor)",
                   true,
                   std::nullopt,
                   {"dumb"}},
        ChoiceCase{"unknown_without_the_fallback",
                   "xterm-kitty",
                   {{"vt100", TypeSupport::FullScreen}},
                   R"(TERM "xterm-kitty" is unknown to terminfo, and the fallback )"
                   R"("xterm-256color" is unknown to terminfo)",
                   true,
                   std::nullopt,
                   {"xterm-kitty", "xterm-256color"}},
        ChoiceCase{"unset_without_any_database",
                   std::nullopt,
                   {},
                   R"(TERM is unset, and the fallback "xterm-256color" is unknown to terminfo)",
                   true,
                   std::nullopt,
                   {"xterm-256color"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The entries the choice relies on are in ncurses-base, so on every Debian system.
TEST(TerminfoLookup, TellsFullScreenTypesFromDumbAndUnknownOnes) {
  // Real lookups, so results depend on the installed terminfo.
  const struct {
    const char* type;
    TypeSupport expected;
  } table[] = {
      {"xterm-256color", TypeSupport::FullScreen},
      {"vt100", TypeSupport::FullScreen},
      {"xterm-mono", TypeSupport::FullScreen},
      {"dumb", TypeSupport::NoCursorMotion},
      {"no-such-terminal-type", TypeSupport::Unknown},
      {"../x/xterm-256color", TypeSupport::Unknown},
  };
  // The type is streamed into the message so a failing row names itself. The last row expects a
  // relative path that ends in a known name to still read as Unknown.
  for (const auto& row : table) {
    EXPECT_EQ(detail::look_up_in_terminfo(row.type), row.expected) << row.type;
  }
}

}  // namespace
}  // namespace sparvik::term
