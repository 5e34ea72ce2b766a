// The terminals people connect from: a type this machine does not know, or none, is drawn as
// xterm; a terminal without colours shows the focus and the selection by attributes; one that
// cannot move its cursor is refused before anything is drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/e2e_checks.hpp"
#include "e2e/program_run.hpp"
#include "e2e/simulator_process.hpp"
#include "support/shown_attributes.hpp"

namespace sparvik::e2e {
namespace {

using namespace std::chrono_literals;

using test_support::ShownAttributes;
using test_support::ShownText;
using Expected = std::vector<std::pair<std::string, ShownAttributes>>;

constexpr ShownAttributes plain{};
constexpr ShownAttributes bold{.bold = true};
constexpr ShownAttributes reverse{.reverse = true};
constexpr ShownAttributes bold_reverse{.bold = true, .reverse = true};

// How the first place `text` stands on the screen is shown; "not on the screen" when it is not.
std::string shown(const ShownText& screen, const std::string& text) {
  const auto each = screen.at_each(text);
  return each.empty() ? "not on the screen" : test_support::describe(each.front());
}

// Waits up to five seconds until every text shows with its attributes; the screen last seen
// goes to `screen`.
bool shows(ProgramRun& run, const Expected& expected, std::string& screen) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    screen = run.pane().screen_with_attributes();
    const ShownText on_screen(screen);
    bool all = true;
    for (const auto& [text, attributes] : expected) {
      all = all && shown(on_screen, text) == test_support::describe(attributes);
    }
    if (all || std::chrono::steady_clock::now() > deadline) return all;
    std::this_thread::sleep_for(50ms);
  }
}

std::string describe(const std::string& screen, const Expected& expected) {
  const ShownText on_screen(screen);
  std::string out;
  for (const auto& [text, attributes] : expected) {
    out += text + ": " + shown(on_screen, text) + ", expected " +
           test_support::describe(attributes) + "\n";
  }
  return out;
}

struct UnknownTypeCase {
  const char* name;
  const char* setup;     // the shell command that sets TERM
  const char* log_line;  // the record naming the type asked for and the one used
};

void PrintTo(const UnknownTypeCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalType : public testing::TestWithParam<UnknownTypeCase> {};

TEST_P(TerminalType, UnknownHereOrUnsetIsDrawnAsXterm) {
  SKIP_UNLESS_PROGRAM_RUNS_HERE();
  ProgramRun run;
  run.start({.ports = {"/dev/ttyS0"}, .setup = {GetParam().setup}});
  ASSERT_TRUE(run.wait_for_text("COM Ports")) << run.pane().screen();
  EXPECT_EQ(run.pane().pane_format("#{alternate_on}"), "1") << "xterm's alternate screen";
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for_text("Start Frequency")) << run.pane().screen();

  run.keys({"q"});
  ASSERT_EQ(run.wait_for_exit(), 0) << run.pane().screen();
  expect_terminal_restored(run);
  EXPECT_EQ(run.program_stderr(), "");
  EXPECT_EQ(run.log_text(), std::string("INFO [sparvik] Logging started\nINFO [sparvik] ") +
                                GetParam().log_line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, TerminalType,
    testing::Values(
        UnknownTypeCase{"Unset", "unset TERM", R"(TERM is unset: drawing as "xterm-256color")"},
        UnknownTypeCase{
            "Unknown", "export TERM=xterm-kitty",
            R"(TERM "xterm-kitty" is unknown to terminfo: drawing as "xterm-256color")"}),
    [](const auto& test) { return std::string(test.param.name); });

// Without colours the focused box is bold and the selected row reversed, on both setup screens:
// what is selected is what starting the sweep would save.
TEST(TerminalType, WithoutColoursFocusAndSelectionShowAsAttributes) {
  SKIP_UNLESS_PROGRAM_RUNS_HERE();
  ProgramRun run;
  run.start({.ports = {"/dev/ttyS0", "/dev/ttyUSB9"}, .setup = {"export TERM=vt100"}});
  ASSERT_TRUE(run.wait_for_text("COM Ports")) << run.pane().screen();

  struct Step {
    std::vector<std::string> keys;
    Expected expected;
  };
  const Step steps[] = {
      {{},
       {{"COM Ports", bold},
        {"/dev/ttyS0", bold_reverse},
        {"/dev/ttyUSB9", bold},
        {"Baudrate", plain},
        {"115200", reverse},
        {"460800", plain}}},
      {{"l", "j", "j"},
       {{"COM Ports", plain},
        {"/dev/ttyS0", reverse},
        {"Baudrate", bold},
        {"115200", bold},
        {"460800", bold_reverse}}},
      {{"h", "j"}, {{"COM Ports", bold}, {"/dev/ttyS0", bold}, {"/dev/ttyUSB9", bold_reverse}}},
      {{"Enter"}, {{"Start Frequency", bold}, {"Stop Frequency", plain}, {"Repeat", plain}}},
      {{"l", "l", "l"}, {{"Start Frequency", plain}, {"Repeat", bold}}},
  };
  for (const Step& step : steps) {
    std::string typed;
    for (const auto& k : step.keys) typed += k + " ";
    SCOPED_TRACE(typed);
    run.keys(step.keys);
    std::string screen;
    EXPECT_TRUE(shows(run, step.expected, screen))
        << describe(screen, step.expected) << run.pane().screen();
  }

  run.keys({"q"});
  ASSERT_EQ(run.wait_for_exit(), 0) << run.pane().screen();
  expect_terminal_restored(run);
}

// Without colours the gauge's filled part is in reverse video, its unfilled part not.
TEST(TerminalType, WithoutColoursTheGaugeFillsInReverseVideo) {
  SKIP_UNLESS_PROGRAM_RUNS_HERE();
  ProgramRun run;
  run.write_file("config.toml", settings_text("/dev/ttyS0", 115200, 300, 340, 21, 1));
  SimulatorProcess analyser({}, run.dir() / "received.bin");
  run.start(
      {.ports = {"/dev/ttyS0"}, .analyser_pty = analyser.pty(), .setup = {"export TERM=vt100"}});
  ASSERT_TRUE(run.wait_for_text("COM Ports")) << run.pane().screen();
  run.keys({"Enter"});
  ASSERT_TRUE(run.wait_for_text("Start Frequency")) << run.pane().screen();
  run.keys({"Enter"});

  // The gauge's row: the line after "Progress:", one "─" a cell.
  const auto gauge_of = [](const std::string& screen) {
    const ShownText shown(screen);
    std::vector<ShownAttributes> cells;
    const std::size_t label = shown.text.find("Progress:");
    if (label == std::string::npos) return cells;
    const std::size_t end = shown.text.find('\n', label);
    for (std::size_t at = shown.text.find("─", label); at < end;
         at = shown.text.find("─", at + 1)) {
      cells.push_back(shown.of_byte[at]);
    }
    return cells;
  };
  std::string screen;
  const bool partly_filled = run.pane().wait_until(
      [&](const std::string&) {
        screen = run.pane().screen_with_attributes();
        const auto cells = gauge_of(screen);
        return !cells.empty() && cells.front().reverse && !cells.back().reverse;
      },
      20s);
  EXPECT_TRUE(partly_filled) << run.pane().screen();

  run.keys({"q"});
  ASSERT_EQ(run.wait_for_exit(), 0) << run.pane().screen();
  expect_terminal_restored(run);
}

// A terminal that cannot move its cursor is refused at start-up with a crash report that says so;
// nothing is drawn and the terminal is left as it was. With input that is no terminal, the
// refusal is the one of old.
TEST(TerminalType, WithoutCursorMotionIsRefusedBeforeAnythingIsDrawn) {
  const struct {
    const char* name;
    std::string redirections;
    const char* reason;
  } cases[] = {
      {"dumb", "",
       R"(failed to initialize terminal: the terminal type "dumb" cannot move the cursor)"},
      {"dumb, input from /dev/null", "</dev/null",
       "failed to initialize terminal: Inappropriate ioctl for device (os error 25)"},
  };
  SKIP_UNLESS_PROGRAM_RUNS_HERE();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.start(
        {.ports = {"/dev/ttyS0"}, .setup = {"export TERM=dumb"}, .redirections = c.redirections});
    ASSERT_EQ(run.wait_for_exit(), 128 + SIGABRT) << run.pane().screen();
    const std::string report = run.program_stderr();
    EXPECT_TRUE(contains(report, std::string("Message:  ") + c.reason)) << report;
    // The shell's word of the abort is the first thing on the pane.
    const std::string& screen = run.final_screen();
    const std::size_t first = screen.find_first_not_of(" \n");
    EXPECT_TRUE(first != std::string::npos &&
                contains(screen.substr(first, screen.find('\n', first) - first), "Aborted"))
        << "drawn:\n"
        << screen;
    expect_terminal_restored(run);
  }
}

}  // namespace
}  // namespace sparvik::e2e
