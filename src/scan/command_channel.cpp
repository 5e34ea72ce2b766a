/*
 * Sends one command over the serial port and collects its reply. send_cmd writes the line, sleeps
 * `wait` ms, reads through read_port up to the prompt, decodes the bytes lossily, then sleeps a
 * fixed pause before returning the text.
 */
#include "scan/command_channel.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <thread>

#include "platform/serial/deadline.hpp"
#include "scan/lossy_utf8.hpp"
#include "scan/prompt_reader.hpp"

namespace sparvik::scan {

namespace {
constexpr std::size_t kReadBufferSize = 256;
constexpr std::uint64_t kPauseAfterReply = 200;
}  // namespace

void wait_sync(std::uint64_t ms) {
  // The clamp keeps a huge count within milliseconds' signed rep, so the cast cannot turn it into
  // a negative pause.
  constexpr auto kLongest = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
  const std::chrono::milliseconds pause(
      static_cast<std::chrono::milliseconds::rep>(std::min(ms, kLongest)));
  std::this_thread::sleep_until(serial::time_after(pause));
}

std::string echo_of(std::string_view command) {
  // Only the text before the first carriage return is echoed: for "scan 1 2\r" the echo is "scan 1
  // 2\r\n".
  std::string echo(command.substr(0, command.find('\r')));
  echo += "\r\n";
  return echo;
}

std::vector<std::uint8_t> read_port(serial::Port& port, const Measuring& measuring) {
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  return read_until_prompt(port, buffer, kMaxCommandReply, kReadTimeout, measuring);
}

std::expected<std::string, SparvikError> send_cmd(serial::Port& port, std::string_view cmd,
                                                  std::uint64_t wait,
                                                  std::chrono::milliseconds measuring) {
  if (auto written = port.write(line_bytes(cmd)); !written) {
    return std::unexpected(SparvikError::SendError(std::move(written.error())));
  }
  wait_sync(wait);
  // The measured output follows the echo line; its first byte ends the long wait.
  const std::string echo = echo_of(cmd);
  const std::vector<std::uint8_t> reply = read_port(port, {measuring, line_bytes(echo), 1});
  std::string text = utf8_lossy(reply);
  // The pause runs even when the reply came back empty or cut short.
  wait_sync(kPauseAfterReply);
  return text;
}

}  // namespace sparvik::scan
