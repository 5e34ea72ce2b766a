#include "scan/prompt_reader.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "scan/prompt_searcher.hpp"

namespace sparvik::scan {

namespace {

// While the reply's start is still to come, `held` keeps only the bytes that may begin its
// marker; the rest are dropped. Returns where the marker begins in held + fresh, once it has come.
std::optional<std::size_t> look_for_start(std::vector<std::uint8_t>& held,
                                          std::span<const std::uint8_t> fresh,
                                          std::span<const std::uint8_t> marker,
                                          std::size_t& dropped) {
  held.insert(held.end(), fresh.begin(), fresh.end());
  const auto match = std::ranges::search(held, marker);
  if (!match.empty()) return static_cast<std::size_t>(match.begin() - held.begin());
  const std::size_t keep = std::min(held.size(), marker.size() - 1);
  dropped += held.size() - keep;
  held.erase(held.begin(), held.end() - static_cast<std::ptrdiff_t>(keep));
  return std::nullopt;
}

// Follows the reply until the analyser's measured output is in.
class MeasurementWatch {
 public:
  // A reply measured for no longer than the usual silence has nothing to watch.
  MeasurementWatch(const Measuring& measuring, std::chrono::milliseconds usual)
      : measuring_(measuring), over_(measuring.allowance <= usual) {}

  // How long the next read may wait for its first byte.
  std::chrono::milliseconds silence(std::chrono::milliseconds usual) const {
    return over_ ? usual : std::max(usual, measuring_.allowance);
  }

  // Looks at the reply collected so far; each byte is searched for `after` about once.
  void look(std::span<const std::uint8_t> reply) {
    if (over_) return;
    if (!located_) {
      const auto after = measuring_.after;
      std::size_t measured_from = 0;
      if (!after.empty()) {
        // A match may begin within the last after.size() - 1 bytes searched before.
        const std::size_t from =
            std::min(searched_ >= after.size() ? searched_ + 1 - after.size() : 0, reply.size());
        const auto match = std::ranges::search(reply.subspan(from), after);
        searched_ = reply.size();
        if (match.empty()) return;
        measured_from = static_cast<std::size_t>(match.end() - reply.begin());
      }
      constexpr auto kMax = std::numeric_limits<std::size_t>::max();
      end_ = measuring_.then > kMax - measured_from ? kMax : measured_from + measuring_.then;
      located_ = true;
    }
    over_ = reply.size() >= end_;
  }

 private:
  const Measuring& measuring_;
  std::size_t searched_ = 0;
  bool located_ = false;  // `after` has come
  std::size_t end_ = 0;   // then the reply's size once the measured output is in
  bool over_ = false;
};

}  // namespace

Reply read_reply(serial::Port& port, std::span<std::uint8_t> buffer, std::size_t cap,
                 std::chrono::milliseconds silence, const ChunkCallback& on_chunk, ReplyStart start,
                 const Measuring& measuring) {
  const PromptSearcher& prompt = EOF_SEARCHER();
  MeasurementWatch watch(measuring, silence);
  Reply out;
  std::vector<std::uint8_t>& reply = out.bytes;
  bool started = start.marker.empty();
  while (started ? reply.size() < cap : out.dropped <= start.max_dropped) {
    const auto got = port.read(buffer, watch.silence(silence));
    // A port never reports an empty read; should one do so, it ends the reply like a failure
    // instead of spinning.
    if (!got || *got == 0) break;
    if (on_chunk) on_chunk(started ? reply.size() : 0);
    std::span<const std::uint8_t> fresh = buffer.first(std::min(*got, buffer.size()));
    if (!started) {
      const std::size_t held = reply.size();
      const auto at = look_for_start(reply, fresh, start.marker, out.dropped);
      if (!at) continue;
      out.dropped += *at;
      reply.erase(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(*at));
      started = true;
      // The marker ends in this read, and only what follows it may hold the prompt.
      fresh = fresh.subspan(*at + start.marker.size() - held);
      reply.resize(std::min(reply.size() - fresh.size(), cap));
    }
    const auto at = prompt.find(fresh);
    const std::size_t keep = std::min(at.value_or(fresh.size()), cap - reply.size());
    reply.insert(reply.end(), fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(keep));
    if (at) break;
    watch.look(reply);
  }
  if (!started) {
    out.dropped += reply.size();
    reply.clear();
  }
  return out;
}

std::vector<std::uint8_t> read_until_prompt(serial::Port& port, std::span<std::uint8_t> buffer,
                                            std::size_t cap, std::chrono::milliseconds silence,
                                            const Measuring& measuring) {
  return read_reply(port, buffer, cap, silence, {}, {}, measuring).bytes;
}

}  // namespace sparvik::scan
