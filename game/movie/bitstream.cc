// The resumable bitstream decoder: turns a frame's variable-length codes into the movie
// decoder's run-level halfwords, a budget of output per call, keeping its position in console
// memory between calls so that a frame spread over several polls survives a save state.
#include "movie/movie.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"

namespace movie {
namespace {

constexpr u32 kUnlimited = 0xFFFFFF;
constexpr u32 kEndV2 = 0x1FF;
constexpr u32 kEndV3 = 0x3FF;
// Room an entry's codes and the frame's end codes need before the buffer's end.
constexpr u32 kTailBytes = 2 * (kEndCodes + 3);

struct Decoder {
  u32 in;
  u32 out;
  u32 bits;
  u32 count;
  u32 scale;
  u32 block;
  s32 predictor[3];  // blocks 1, 2, and 3 to 6
  u32 limit;         // output address at which a call stops, at a block boundary
  u32 start;         // the run-level buffer
  u32 end;
};

// Consumes n bits, loading at most one halfword from where `fold` places the input.
template <class Fold>
inline void consume(Decoder& d, u32 n, Fold&& fold) {
  d.bits <<= n & 31;
  d.count += n;
  if (d.count >= 16) {
    d.count -= 16;
    d.bits |= static_cast<u32>(at<u16>(fold(d.in))) << (d.count & 31);
    d.in += 2;
  }
}

template <class Fold>
inline void put(Decoder& d, u32 code, Fold&& fold) {
  at<u16>(fold(d.out)) = static_cast<u16>(code);
  d.out += 2;
}

inline void put(Decoder& d, u32 code) { put(d, code, qel_fold); }

// The fold moves every address of a 2 MiB-aligned window by one offset (mirrors and segments
// fold whole windows), so a pointer that only moves forward folds again only as it leaves its
// window: the decoder's inner loop spares the fold at every halfword.
struct Window {
  u32 end;  // the first address past the window; 0 for the top one, folded again at every use
  u32 offset;

  explicit Window(u32 address) { follow(address); }
  void follow(u32 address) {
    end = (address | 0x1FFFFF) + 1;
    offset = qel_fold(address) - address;
  }
  u32 operator()(u32 address) {
    if (address >= end) follow(address);
    return address + offset;
  }
};

Decoder load() {
  Decoder d;
  d.in = at<u32>(kVlcInput);
  d.out = at<u32>(kVlcOutput);
  d.bits = at<u32>(kVlcBits);
  d.count = at<u32>(kVlcBitCount);
  d.scale = at<u32>(kVlcScale);
  d.block = at<u32>(kVlcBlock);
  d.predictor[0] = at<s32>(kVlcPredictorCr);
  d.predictor[1] = at<s32>(kVlcPredictorCb);
  d.predictor[2] = at<s32>(kVlcPredictorY);
  return d;
}

void save(const Decoder& d) {
  at<u32>(kVlcInput) = d.in;
  at<u32>(kVlcOutput) = d.out;
  at<u32>(kVlcBits) = d.bits;
  at<u32>(kVlcBitCount) = d.count;
  at<u32>(kVlcScale) = d.scale;
  at<u32>(kVlcBlock) = d.block;
  at<s32>(kVlcPredictorCr) = d.predictor[0];
  at<s32>(kVlcPredictorCb) = d.predictor[1];
  at<s32>(kVlcPredictorY) = d.predictor[2];
}

// The run-level buffer the decoder writes: its end bounds the output of a hostile stream.
void bound(Decoder& d, u32 buffer) {
  d.start = buffer;
  d.end = buffer + kVlcBytesPerRow * at<u16>(movie_image_height);
}

// The frame's end codes at the next DC position; an output outside its buffer writes none.
void finish(Decoder& d) {
  save(d);
  if (d.out >= d.start && d.out + 2 * kEndCodes <= d.end) {
    for (u32 i = 0; i < kEndCodes; i++) put(d, kEndOfBlock);
  }
  word(movie_vlc_pending) = 0;
}

// A block's DC value; false when the frame's end code stands there instead.
template <class In, class Out>
bool read_dc(Decoder& d, In&& input, Out&& output) {
  const u32 top = d.bits >> 22;
  if (d.block == 0) {
    if (top == kEndV2) return false;
    put(d, d.scale | top, output);
    consume(d, 10, input);
    return true;
  }
  if (top == kEndV3) return false;
  const u32 table = d.block >= 3 ? kDcTableLuma : kDcTableChroma;
  const u32 entry = at<u32>(table + 4 * (d.bits >> 24));
  const u32 length = entry & 0x1F;
  u32 n = (entry >> 16) & 0x1F;
  if (n > 16) n = 16;
  s32 v = 0;
  if (n != 0) {
    const u32 field = (d.bits << (length & 31)) >> (32 - n);
    v = static_cast<s32>(field);
    if ((field >> (n - 1)) == 0) v -= static_cast<s32>((1u << n) - 1);
  }
  consume(d, length + n, input);
  // Each predictor named by a constant index, for the decoder to stay in registers.
  s32 predictor;
  if (d.block == 1) {
    predictor = d.predictor[0] += v;
  } else if (d.block == 2) {
    predictor = d.predictor[1] += v;
  } else {
    predictor = d.predictor[2] += v;
  }
  put(d, d.scale | (static_cast<u32>(predictor) & 0xFF) << 2, output);
  d.block = d.block == 6 ? 1 : d.block + 1;
  return true;
}

bool read_dc(Decoder& d) { return read_dc(d, qel_fold, qel_fold); }

// The AC codes from the current position up to the next end code, put with it (true), or up to
// the bound of the buffer (false).
bool run_codes(Decoder& d, Window& input, Window& output) {
  for (;;) {
    if (d.out < d.start || d.out + kTailBytes > d.end) return false;
    // An entry of the first table is two words, read as one.
    const u64 entry = at<u64>(kAcTableA + ((d.bits >> 16) & 0xFFF8));
    u32 first = static_cast<u32>(entry);
    u32 more = static_cast<u32>(entry >> 32);
    if (first == 0) {
      consume(d, 8, input);
      first = at<u32>(kAcTableB + ((d.bits >> 21) & 0x7FC));
      more = 0;
    }
    consume(d, first & 0x1F, input);
    // An entry's codes: its first, then the halves of `more`, low first, up to the last nonzero.
    u32 code = first >> 16;
    for (u32 rest = more;; rest >>= 16) {
      if (code == kEscape) {
        put(d, d.bits >> 16, output);
        consume(d, 16, input);
        break;
      }
      put(d, code, output);
      if (code == kEndOfBlock) return true;
      if (rest == 0) break;
      code = rest & 0xFFFF;
    }
  }
}

// Why run_blocks returned.
enum class Stop { kBound, kPoll, kEnd, kLimit };

// The blocks from the current position, each one's codes, a pass of the loop's poll point and
// the next block's DC, up to where the frame or the call stops, or to a pass of the poll point
// that may yield (kPoll; the caller polls and goes on with `polled`). It calls nothing that may
// yield, so the decoder works in a local copy that stays in registers, where a yielding call
// would keep every field in memory; kept out of line, for the translation to leave it without
// the checks it puts around a yield.
[[gnu::noinline]] Stop run_blocks(Decoder& decoder, bool polled) {
  Decoder d = decoder;
  Window input(d.in);
  Window output(d.out);
  Stop stop;
  for (;; polled = false) {
    if (!polled) {
      if (!run_codes(d, input, output)) {
        stop = Stop::kBound;
        break;
      }
      if (!poll_point_counts()) {
        stop = Stop::kPoll;
        break;
      }
    }
    if (!read_dc(d, input, output)) {
      stop = Stop::kEnd;
      break;
    }
    if (d.out - 2 >= d.limit) {
      stop = Stop::kLimit;
      break;
    }
  }
  decoder = d;
  return stop;
}

// The blocks from the current position; returns at a suspension or at the frame's end.
void run(Decoder& d) {
  for (bool polled = false;; polled = true) {
    const Stop stop = run_blocks(d, polled);
    if (stop == Stop::kBound || stop == Stop::kEnd) return finish(d);
    if (stop == Stop::kLimit) {
      save(d);
      word(movie_vlc_pending) = 1;
      return;
    }
    qel_loop_poll();
  }
}

u32 budget() {
  const s32 limit = word(movie_vlc_limit);
  return limit < 2 ? kUnlimited : 2 * static_cast<u32>(limit);
}

}  // namespace

void bitstream_start(u32 bitstream, u32 output) {
  const u32 halfwords = budget();
  at<u32>(kVlcBudget) = halfwords;
  folded<u32>(output) = folded<u32>(bitstream);
  Decoder d;
  const u32 version = folded<u16>(bitstream + 6);
  d.scale = static_cast<u32>(folded<u16>(bitstream + 4)) << 10;
  d.block = version > 2 ? 1 : 0;
  d.predictor[0] = d.predictor[1] = d.predictor[2] = 0;
  d.bits = static_cast<u32>(folded<u16>(bitstream + 8)) << 16 | folded<u16>(bitstream + 10);
  d.in = bitstream + 12;
  d.count = 0;
  d.out = output + 4;
  d.limit = output + 2 * halfwords;
  bound(d, output);
  if (!read_dc(d)) return finish(d);
  run(d);
}

void bitstream_resume() {
  Decoder d = load();
  d.limit = d.out + 2 * at<u32>(kVlcBudget);
  const MovieDecoder& record = decoder();
  bound(d, record.vlc_buffers[record.vlc_index & 1]);
  run(d);
}

}  // namespace movie
