// The curses back end on a real pseudo-terminal: what it writes (alternate screen, UTF-8, nothing
// while idle), how typed bytes become events, and that every way out restores the terminal, also
// when input and output are two terminals.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crash/crash.hpp"
#include "platform/terminal/ncurses_backend.hpp"
#include "platform/terminal/terminal.hpp"
#include "support/shown_attributes.hpp"

namespace sparvik::term {
namespace {

using namespace std::chrono_literals;

// xterm's switch to and from the alternate screen; the tests find these in the captured output to
// check the order of events.
constexpr std::string_view enter_alternate_screen = "\x1b[?1049h";
constexpr std::string_view leave_alternate_screen = "\x1b[?1049l";

// A child process on a fresh pseudo-terminal (80x24, xterm-256color). The child reports back
// through a pipe, one line per message; the parent types into the terminal and reads its output.
class PtyChild {
 public:
  // The pipe is made before the fork so both sides share it, and each side closes the end it
  // doesn't use, so the parent sees EOF once the child is gone. The child exits 0 after body,
  // unless body ends the process itself.
  explicit PtyChild(const std::function<void(int report_fd)>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::abort();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    // forkpty leaves the master side in master_ for the parent and makes the slave the child's
    // controlling terminal and standard streams.
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(pipe_fds[0]);
      ::setenv("TERM", "xterm-256color", 1);
      body(pipe_fds[1]);
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    report_ = pipe_fds[0];
  }

  // A child never waited for is killed and reaped so no process outlives the test.
  ~PtyChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    ::close(report_);
  }

  // Reads output and reports until `done` holds, both streams have ended, or ten seconds pass.
  bool pump_until(const std::function<bool()>& done) {
    // One deadline covers the whole call, so a child that keeps writing without ever meeting done
    // still returns within ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (master_ended_ && report_ended_) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      // poll skips entries with a negative fd, so a stream that has ended is no longer watched.
      pollfd fds[2] = {{master_ended_ ? -1 : master_, POLLIN, 0},
                       {report_ended_ ? -1 : report_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      // An interrupted poll loops and retries with the time that is left.
      if (ready < 0 && errno != EINTR) return false;
      // Any revents, including POLLHUP or POLLERR, leads to a read, and that read decides whether
      // the stream has ended.
      if (fds[0].revents != 0) master_ended_ = !read_into(master_, output_);
      if (fds[1].revents != 0) report_ended_ = !read_into(report_, reports_);
    }
    return true;
  }

  // The next line the child reported.
  std::string next_report() {
    std::size_t end = std::string::npos;
    // The lambda records where the newline lies so the line can be cut out afterwards. consumed_
    // marks where the next unread report starts.
    pump_until([&] { return (end = reports_.find('\n', consumed_)) != std::string::npos; });
    // When no line arrives, the returned text carries the terminal output, so the failed
    // expectation shows what the child drew.
    if (end == std::string::npos) return "<no report; output so far: " + output_ + ">";
    std::string line = reports_.substr(consumed_, end - consumed_);
    consumed_ = end + 1;
    return line;
  }

  bool output_contains(std::string_view text) {
    return pump_until([&] { return output_.find(text) != std::string::npos; });
  }

  void type(std::string_view bytes) {
    // A failing ASSERT here returns only from type itself; the calling test goes on and fails on
    // its next expectation.
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Hangs the terminal up, as closing the terminal window does.
  void hang_up() {
    ::close(master_);
    // -1 keeps pump_until and the destructor away from the closed descriptor.
    master_ = -1;
    master_ended_ = true;
  }

  // Collects everything the child writes until it ends, then its wait status.
  int wait() {
    // done never holds, so this pumps until both streams end. If they haven't ended by the
    // deadline, the child is killed so that waitpid cannot hang.
    if (!pump_until([] { return false; }) && !(master_ended_ && report_ended_)) {
      ::kill(pid_, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

  const std::string& output() const { return output_; }
  int master() const { return master_; }

 private:
  // False at the end of the stream: EOF, or EIO from a master whose other side is gone.
  static bool read_into(int fd, std::string& into) {
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) into.append(chunk, static_cast<std::size_t>(n));
    // An interrupted read appends nothing but leaves the stream open.
    return n > 0 || (n < 0 && errno == EINTR);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  // Set by wait, so the destructor neither kills nor waits for the child a second time.
  bool reaped_ = false;
  bool master_ended_ = false;
  bool report_ended_ = false;
  std::string output_;
  std::string reports_;
  // Offset in reports_ of the first character next_report has not yet returned.
  std::size_t consumed_ = 0;
};

void report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  // Runs in the child; a failed write exits with code 3 rather than carrying on unseen.
  if (::write(fd, text.data(), text.size()) < 0) ::_exit(3);
}

// Output written straight to the terminal, so the parent can tell frames apart in the stream.
void mark(std::string_view text) {
  if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) ::_exit(3);
}

// Red text with two non-ASCII symbols on row 1, White text on row 22, and italic DarkGray text on
// row 23, the last of 24. Together they exercise colours, an attribute, UTF-8 and the bottom row.
// Exit code 4 marks a failed draw.
void draw_sample(Terminal& terminal) {
  auto drawn = terminal.draw([](widgets::Frame& f) {
    f.buffer().set_string(1, 1, "Hello \xe2\x80\xa2 \xe2\x86\xb2",
                          widgets::fg(widgets::Color::Red));
    f.buffer().set_string(0, 22, "white", widgets::fg(widgets::Color::White));
    f.buffer().set_string(
        0, 23, "bottom right edge",
        widgets::fg(widgets::Color::DarkGray).modifier(widgets::Modifier::Italic));
  });
  if (!drawn) ::_exit(4);
}

TEST(NcursesBackendOnPty, DrawsOnceIdlesSilentlyDecodesKeysAndRestores) {
  // The child reports in a fixed order: the second create's error, the size, idle done, one line
  // per event up to 'q', then restored. It then blocks reading stdin so the parent can inspect the
  // modes while the child still holds the terminal.
  PtyChild child([](int fd) {
    auto backend = NcursesBackend::create();
    if (!backend) return report(fd, "create failed: " + backend.error().display());
    auto second = NcursesBackend::create();
    // Only one back end may own the terminal; a second create must fail while the first is alive.
    report(fd, second ? "second create succeeded" : "second: " + second.error().display());
    auto terminal = Terminal::create(**backend);
    if (!terminal) return report(fd, "terminal failed");
    report(fd, describe(ResizeEvent{terminal->area().width, terminal->area().height}));

    draw_sample(*terminal);
    mark("<idle>");
    // Redrawing an unchanged frame ten times, each followed by a 16 ms poll, must write nothing
    // between the markers and see no input.
    for (int pass = 0; pass < 10; ++pass) {
      draw_sample(*terminal);
      auto ready = terminal->poll(16ms);
      if (!ready || *ready) return report(fd, "unexpected input while idle");
    }
    mark("</idle>");
    report(fd, "idle done");

    for (;;) {
      // A poll that times out just continues, so the loop ends only on 'q' or on an error.
      auto ready = terminal->poll(5s);
      if (!ready) return report(fd, "poll failed: " + ready.error().display());
      if (!*ready) continue;
      auto event = terminal->read();
      if (!event) return report(fd, "read failed");
      report(fd, describe(*event));
      if (*event == Event(KeyEvent::character('q'))) break;
    }
    restore();
    restore();  // a second restore is harmless
    report(fd, "restored");
    char line[8];
    (void)::read(STDIN_FILENO, line, sizeof line);  // the parent checks the modes meanwhile
  });

  // Each next_report consumes the following line, so these expectations must match the child's
  // order.
  EXPECT_EQ(child.next_report(), "second: the terminal is in use already");
  EXPECT_EQ(child.next_report(), "Resize(80x24)");
  ASSERT_EQ(child.next_report(), "idle done");
  ASSERT_TRUE(child.output_contains("</idle>"));

  const std::string& out = child.output();
  const std::size_t idle = out.find("<idle>");
  EXPECT_NE(out.find(enter_alternate_screen), std::string::npos);
  // Everything must be written before idling starts. A missing sequence gives npos, which is
  // larger than idle, so it fails too.
  EXPECT_LT(out.find(enter_alternate_screen), idle);
  EXPECT_LT(out.find("Hello"), idle);
  EXPECT_LT(out.find("\xe2\x80\xa2"), idle) << "the dot goes out as UTF-8";
  EXPECT_LT(out.find("\xe2\x86\xb2"), idle) << "the arrow goes out as UTF-8";
  EXPECT_LT(out.find("edge"), idle) << "the last row is drawn";
  EXPECT_LT(out.find("\x1b[31m"), idle) << "Red is colour 1";
  EXPECT_LT(out.find("\x1b[97m"), idle) << "White is bright white, colour 15";
  EXPECT_LT(out.find("\x1b[90m"), idle) << "DarkGray is colour 8";
  EXPECT_LT(out.find("\x1b[3m"), idle) << "italic";
  // The text from <idle> up to </idle> must be the marker alone.
  EXPECT_EQ(out.substr(idle, out.find("</idle>") - idle), "<idle>")
      << "nothing may be written while no cell changes";

  termios raw{};
  ASSERT_EQ(::tcgetattr(child.master(), &raw), 0);
  // While the back end runs, the terminal is raw: no line editing, no echo, and Ctrl+C arrives as
  // a key rather than as SIGINT.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // Each typed sequence must yield exactly one event with this description. A lone ESC must read
  // as Esc, while ESC followed by x reads as Alt+x.
  const struct {
    std::string_view typed;
    const char* event;
  } keys[] = {
      {"\x1bOA", "Up"},
      {"\x1bOD", "Left"},
      {"\x1b[1;5D", "Ctrl+Left"},
      {"j", "Char('j')"},
      {"L", "Shift+Char('L')"},
      {"\r", "Enter"},
      {"\t", "Tab"},
      {"\x7f", "Backspace"},
      {"\x1b", "Esc"},
      {"\x1bx", "Alt+Char('x')"},
      {"\xc3\xa9", "Char('\xc3\xa9')"},
      {"\x03", "Ctrl+Char('c')"},
  };
  for (const auto& key : keys) {
    child.type(key.typed);
    EXPECT_EQ(child.next_report(), key.event) << "typed " << testing::PrintToString(key.typed);
  }

  winsize bigger{};
  bigger.ws_row = 30;
  bigger.ws_col = 100;
  // Setting the size on the master signals the child's foreground process group, which must
  // surface as a Resize event with the new size.
  ASSERT_EQ(::ioctl(child.master(), TIOCSWINSZ, &bigger), 0);
  EXPECT_EQ(child.next_report(), "Resize(100x30)");

  child.type("q");
  EXPECT_EQ(child.next_report(), "Char('q')");
  // After 'q' the child restores and then waits on stdin, so the modes read next are the restored
  // ones.
  ASSERT_EQ(child.next_report(), "restored");
  EXPECT_TRUE(child.output_contains(leave_alternate_screen));
  termios restored{};
  ASSERT_EQ(::tcgetattr(child.master(), &restored), 0);
  EXPECT_EQ(restored.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));

  // The newline ends the child's final read, letting it exit 0.
  child.type("\n");
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(NcursesBackendOnPty, FatalErrorRestoresTheTerminalBeforeTheReport) {
  PtyChild child([](int fd) {
    auto backend = NcursesBackend::create();
    if (!backend) return report(fd, "create failed: " + backend.error().display());
    auto terminal = Terminal::create(**backend);
    if (!terminal) return report(fd, "terminal failed");
    draw_sample(*terminal);
    fatal("drawing failed");
  });
  const int status = child.wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;

  const std::string& out = child.output();
  // stderr is the same pseudo-terminal, so the report's position can be compared with the screen
  // sequences.
  const std::size_t report_at = out.find("The application panicked (crashed).");
  ASSERT_NE(report_at, std::string::npos) << out;
  EXPECT_LT(out.find(enter_alternate_screen), out.find(leave_alternate_screen));
  EXPECT_LT(out.find(leave_alternate_screen), report_at);
  EXPECT_NE(out.find("Message:  drawing failed", report_at), std::string::npos);
  termios modes{};
  ASSERT_EQ(::tcgetattr(child.master(), &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG))
      << "the crash path puts the saved modes back";
}

TEST(NcursesBackendOnPty, CrashAfterRestoreLeavesTheScreenOnce) {
  PtyChild child([](int fd) {
    auto backend = NcursesBackend::create();
    if (!backend) return report(fd, "create failed: " + backend.error().display());
    // The crash that follows must not leave the alternate screen a second time.
    backend->reset();  // releasing the back end restores the terminal
    fatal("after teardown");
  });
  const int status = child.wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  const std::string& out = child.output();
  // The first and the last occurrence coincide, so the sequence is written only once.
  EXPECT_EQ(out.find(leave_alternate_screen), out.rfind(leave_alternate_screen)) << out;
  EXPECT_LT(out.find(leave_alternate_screen), out.find("Message:  after teardown"));
}

TEST(NcursesBackendOnPty, HungUpTerminalFailsThePollInsteadOfSpinning) {
  PtyChild child([](int fd) {
    // With SIGHUP ignored the hangup doesn't kill the child. If poll kept answering ready on the
    // dead terminal, the 1000 passes would end at once and "still polling" would be reported.
    std::signal(SIGHUP, SIG_IGN);
    auto backend = NcursesBackend::create();
    if (!backend) return report(fd, "create failed: " + backend.error().display());
    report(fd, "ready");
    for (int i = 0; i < 1000; ++i) {
      auto ready = (*backend)->poll(1s);
      if (!ready) return report(fd, "poll failed: " + ready.error().display());
    }
    report(fd, "still polling");
  });
  ASSERT_EQ(child.next_report(), "ready");
  child.hang_up();
  EXPECT_EQ(child.next_report(), "poll failed: the terminal closed its input");
}

// Compares the four flag words and the control characters; the line speeds are not compared.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Input from one pseudo-terminal, output to another: curses sets up the output's, and a crash
// must put back both as they were.
TEST(NcursesBackendOnTwoPtys, FatalSignalRestoresTheInputAndTheOutputTerminal) {
  struct Pty {
    int master = -1;
    int slave = -1;
    termios before{};
  };
  Pty input;
  Pty output;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  // Each slave's modes are saved before the child starts, as the reference for after the crash.
  for (Pty* pty : {&input, &output}) {
    ASSERT_EQ(::openpty(&pty->master, &pty->slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(pty->slave, &pty->before), 0);
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(input.slave, STDIN_FILENO);
    ::dup2(output.slave, STDOUT_FILENO);
    // The crash report goes to /dev/null so it does not disturb the output terminal's modes or
    // content.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);  // the crash report
    ::setenv("TERM", "xterm-256color", 1);
    (void)install_report_hooks();  // fails only when this process has them already
    auto backend = NcursesBackend::create();
    if (!backend) ::_exit(2);
    report(ready[1], "ready");
    // The child idles here until the parent's signal ends it.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // One byte of the report is enough to know curses has set up both terminals.
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  termios raw{};
  ASSERT_EQ(::tcgetattr(output.slave, &raw), 0);
  // The output terminal was switched out of canonical mode, so the crash path has something to
  // undo.
  EXPECT_TRUE(started && (raw.c_lflag & ICANON) == 0) << "curses set up the output terminal";

  ::kill(pid, SIGSEGV);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  for (const Pty* pty : {&input, &output}) {
    SCOPED_TRACE(pty == &input ? "input" : "output");
    termios after{};
    ASSERT_EQ(::tcgetattr(pty->slave, &after), 0);
    // Every flag and control character must equal the saved copy, on the input and on the output
    // terminal alike.
    EXPECT_TRUE(same_modes(after, pty->before))
        << "ICANON " << !!(after.c_lflag & ICANON) << " ECHO " << !!(after.c_lflag & ECHO)
        << " ISIG " << !!(after.c_lflag & ISIG);
    ::close(pty->master);
    ::close(pty->slave);
  }
}

// A type this machine does not know, or none at all, is drawn as xterm: the alternate screen and
// xterm's colours.
TEST(NcursesBackendOnPty, UnsetEmptyOrUnknownTypeIsDrawnAsXterm) {
  const struct {
    const char* name;
    const char* term;  // nullptr: unset
  } cases[] = {
      {"unknown", "xterm-kitty"},
      {"unset", nullptr},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The child runs in a copy of the parent's memory made at fork, so the captured reference
    // stays valid there.
    PtyChild child([&c](int fd) {
      if (c.term != nullptr) {
        ::setenv("TERM", c.term, 1);
      } else {
        ::unsetenv("TERM");
      }
      auto backend = NcursesBackend::create();
      if (!backend) return report(fd, "create failed: " + backend.error().display());
      // terminal_type().used names the description actually loaded; in all three cases it must be
      // xterm-256color.
      report(fd, (*backend)->terminal_type().used);
      auto terminal = Terminal::create(**backend);
      if (!terminal) return report(fd, "terminal failed");
      draw_sample(*terminal);
      mark("<drawn>");
    });
    EXPECT_EQ(child.next_report(), "xterm-256color");
    ASSERT_TRUE(child.output_contains("<drawn>")) << child.output();
    const std::string& out = child.output();
    EXPECT_LT(out.find(enter_alternate_screen), out.find("Hello"));
    EXPECT_NE(out.find("\x1b[97m"), std::string::npos) << "White is bright white, colour 15";
    EXPECT_NE(out.find("\x1b[90m"), std::string::npos) << "DarkGray is colour 8";
    EXPECT_TRUE(WIFEXITED(child.wait()));
  }
}

// A terminal that cannot move its cursor cannot hold a screen: it is refused before anything is
// written to it, its modes are changed or a key is read.
TEST(NcursesBackendOnPty, TypeWithoutCursorMotionIsRefusedUntouched) {
  // The child waits until the parent's line is waiting in its input, so a back end that read keys
  // or changed modes would consume or disturb it.
  PtyChild child([](int fd) {
    ::setenv("TERM", "dumb", 1);
    termios before{};
    if (::tcgetattr(STDIN_FILENO, &before) != 0) return report(fd, "no modes");
    pollfd typed{STDIN_FILENO, POLLIN, 0};
    if (::poll(&typed, 1, 10000) != 1) return report(fd, "nothing typed");
    auto backend = NcursesBackend::create();
    report(fd, backend ? "created" : backend.error().display());
    termios after{};
    if (::tcgetattr(STDIN_FILENO, &after) != 0) return report(fd, "no modes");
    report(fd, same_modes(before, after) ? "modes kept" : "modes changed");
    char line[64] = {};
    // With the modes untouched the terminal is still canonical, so this read returns the whole
    // typed line.
    const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
    std::string text(line, n > 0 ? static_cast<std::size_t>(n) : 0u);
    // The newline is spelled out so the report stays a single line.
    if (text.ends_with('\n')) text.replace(text.size() - 1, 1, "\\n");
    report(fd, "read " + text);
  });
  child.type("abc\n");
  EXPECT_EQ(child.next_report(), R"(the terminal type "dumb" cannot move the cursor)");
  EXPECT_EQ(child.next_report(), "modes kept");
  EXPECT_EQ(child.next_report(), "read abc\\n") << "the typed line is still there to read";
  EXPECT_TRUE(WIFEXITED(child.wait()));
  // The echo of the typed line is all the terminal shows.
  EXPECT_EQ(child.output(), "abc\r\n");
}

// Without colours, attributes mark what colours mark: the focused box (White) bold, the selected
// row (a background) and the gauge's filled part (Blue) in reverse video; no colour is sent.
TEST(NcursesBackendOnPty, WithoutColoursAttributesStandInForThem) {
  using test_support::ShownAttributes;
  using widgets::Color;
  // Consecutive frames differ, so every frame must send its attributes again. DarkGray alone shows
  // nothing, White shows bold, and a background or a Blue foreground shows reverse video.
  const struct {
    widgets::Style style;
    ShownAttributes shown;
  } frames[] = {
      {widgets::fg(Color::DarkGray), {}},
      {widgets::fg(Color::White), {.bold = true}},
      {widgets::fg(Color::DarkGray).background(Color::Blue), {.reverse = true}},
      {widgets::fg(Color::DarkGray), {}},
      {widgets::fg(Color::Blue), {.reverse = true}},
      {widgets::fg(Color::White).background(Color::Blue), {.bold = true, .reverse = true}},
  };
  for (const char* type : {"vt100", "xterm-mono"}) {
    SCOPED_TRACE(type);
    PtyChild child([type, &frames](int fd) {
      ::setenv("TERM", type, 1);
      auto backend = NcursesBackend::create();
      if (!backend) return report(fd, "create failed: " + backend.error().display());
      auto terminal = Terminal::create(**backend);
      if (!terminal) return report(fd, "terminal failed");
      for (const auto& frame : frames) {
        auto drawn = terminal->draw(
            [&](widgets::Frame& f) { f.buffer().set_string(0, 0, "cell", frame.style); });
        if (!drawn) ::_exit(4);
      }
      report(fd, "drawn");
    });
    ASSERT_EQ(child.next_report(), "drawn");
    EXPECT_TRUE(WIFEXITED(child.wait()));
    // ShownText follows attribute changes through the output and gives the attributes in effect at
    // each place "cell" is written, one entry per frame.
    const auto shown = test_support::ShownText(child.output()).at_each("cell");
    ASSERT_EQ(shown.size(), std::size(frames)) << testing::PrintToString(child.output());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(test_support::describe(shown[i]), test_support::describe(frames[i].shown))
          << "frame " << i << " of " << testing::PrintToString(child.output());
    }
  }
}

TEST(NcursesBackend, CreateFailsWithoutATerminal) {
  // In the threadsafe style the death test re-executes the test binary instead of continuing in a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With stdin and stdout on /dev/null, create must fail with ENOTTY, and its debug form on stderr
  // must contain "Os { code: 25".
  EXPECT_EXIT(
      {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        auto backend = NcursesBackend::create();
        if (backend) std::_Exit(1);
        std::fputs(backend.error().debug().c_str(), stderr);
        std::_Exit(backend.error().code == ENOTTY ? 0 : 2);
      },
      testing::ExitedWithCode(0), "Os \\{ code: 25");
}

}  // namespace
}  // namespace sparvik::term
