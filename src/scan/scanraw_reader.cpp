/*
 * Collects a scanraw reply by handing read_reply a start marker (the command's echo, with at most
 * kMaxCommandReply bytes passed over before it), a size cap of expected plus margin, and a
 * measuring window. After every read, the callback stores scanraw_progress of the bytes collected
 * so far in the shared cell.
 */
#include "scan/scanraw_reader.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>

#include "platform/io_error.hpp"
#include "platform/log/log.hpp"
#include "scan/prompt_reader.hpp"

namespace sparvik::scan {

namespace {
constexpr std::size_t kReadBufferSize = 64;
}  // namespace

std::uint64_t scanraw_progress(std::uint64_t collected, std::uint64_t expected) noexcept {
  // An expected size of zero gives nothing to divide by, so progress stays at 99.
  if (expected == 0) return 99;
  const std::uint64_t remaining = collected < expected ? expected - collected : 0;
  // remaining ≤ expected, so the quotient is at most 80; the product needs 128 bits for huge sizes.
  __extension__ typedef unsigned __int128 Wide;
  // For example, expected 300 and collected 150 leave 150 remaining, so the share is 40 and 60 is
  // stored; nothing collected gives 20.
  const auto share = static_cast<std::uint64_t>(Wide{remaining} * 80 / expected);
  return std::clamp<std::uint64_t>(100 - share, 20, 99);
}

std::size_t scanraw_reply_cap(std::uint64_t expected) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::size_t>::max();
  // Saturates at the largest size_t instead of wrapping round.
  return static_cast<std::size_t>(
      expected > kMax - kScanrawReplyMargin ? kMax : expected + kScanrawReplyMargin);
}

std::vector<std::uint8_t> read_scanraw(serial::Port& port, const ScanrawRead& read,
                                       const SharedCell<std::uint64_t>& progress) {
  std::array<std::uint8_t, kReadBufferSize> buffer{};
  const std::string echo = echo_of(read.command);
  const ReplyStart start{line_bytes(echo), kMaxCommandReply};
  // The "{" and the records follow the echo as they are measured.
  constexpr std::uint64_t kMax = std::numeric_limits<std::size_t>::max();
  // One byte for the "{" and three per record; saturates instead of overflowing.
  const std::uint64_t measured = read.records > (kMax - 1) / 3 ? kMax : 1 + 3 * read.records;
  Reply reply = read_reply(
      port, buffer, scanraw_reply_cap(read.expected), kReadTimeout,
      [&](std::size_t collected) { progress.set(scanraw_progress(collected, read.expected)); },
      start, {read.measuring, line_bytes(echo), static_cast<std::size_t>(measured)});
  if (reply.dropped > 0) {
    SPARVIK_LOG(log::Level::Info, "sparvik::scan", "Dropped {} bytes that came before {}",
                reply.dropped, debug_quote(echo));
  }
  return std::move(reply.bytes);
}

}  // namespace sparvik::scan
