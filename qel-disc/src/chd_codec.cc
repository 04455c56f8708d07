// The codecs of CHD. The CD codecs compress a hunk's sector data and subchannel data apart, the
// sector data by deflate, LZMA, FLAC or Zstandard, the subchannel data by deflate (Zstandard for
// cdzs); the plain codecs compress the hunk's frames whole, as they are stored.
#include "chd_codec.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <vector>

#include "ecc.h"
#include "qel_disc/chd.h"
#include "text.h"

namespace qel_disc::chd {
namespace {

// A frame holds 2352 sector bytes followed by 96 subchannel bytes. The CD codecs unpack the two
// kinds into separate runs of a buffer, and assemble() joins them up again.
constexpr std::uint32_t kSectorBytes = 2352;
constexpr std::uint32_t kSubcodeBytes = 96;

using Status = std::expected<void, std::string>;

// Negative window bits select raw deflate, with no zlib header or checksum around it, so
// corruption shows only as an inflate error or a wrong output size.
Status inflate_raw(std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::unexpected("deflate decoder failed");
  z.next_in = const_cast<Bytef*>(src.data());
  z.avail_in = static_cast<uInt>(src.size());
  z.next_out = dest.data();
  z.avail_out = static_cast<uInt>(dest.size());
  const int status = inflate(&z, Z_FINISH);
  const uLong out = z.total_out;
  inflateEnd(&z);
  // dest must come out exactly full. Z_OK and Z_BUF_ERROR pass at this point because inflate can
  // fill dest before it has seen the end marker; the byte count then decides.
  if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || out != dest.size()) {
    return std::unexpected("deflate data corrupt");
  }
  return {};
}

// A raw LZMA1 stream does not describe itself, so lc, lp, pb and the dictionary size have to be
// supplied here. Different lc, lp or pb values would decode the same bytes to something else.
Status lzma_raw(std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 9);
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  // The dictionary doubles from liblzma's 4096-byte minimum until it covers dest: 19584 bytes take
  // 32768. No match can reach back further than the output itself, so this is enough.
  std::uint32_t dict = LZMA_DICT_SIZE_MIN;
  while (dict < dest.size()) dict <<= 1;
  options.dict_size = dict;
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return std::unexpected("LZMA decoder failed");
  stream.next_in = src.data();
  stream.avail_in = src.size();
  stream.next_out = dest.data();
  stream.avail_out = dest.size();
  lzma_ret status = LZMA_OK;
  // Stops when dest is full, on an error or end status, or when the input has run out with dest
  // still short. The last case leaves the status at LZMA_OK, which is why fullness is tested
  // separately.
  while (status == LZMA_OK && stream.avail_out > 0) {
    status = lzma_code(&stream, LZMA_FINISH);
    if (status == LZMA_OK && stream.avail_in == 0 && stream.avail_out > 0) break;
  }
  const bool full = stream.avail_out == 0;
  lzma_end(&stream);
  // LZMA_OK with a full dest is a success, since a raw stream may lack an end marker.
  if (!full || (status != LZMA_OK && status != LZMA_STREAM_END)) {
    return std::unexpected("LZMA data corrupt");
  }
  return {};
}

Status zstd_raw(std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  const std::size_t out = ZSTD_decompress(dest.data(), dest.size(), src.data(), src.size());
  // ZSTD_decompress returns either a size or an error code in the same value, so the error test
  // comes first. A valid frame that is shorter than dest is refused too.
  if (ZSTD_isError(out) || out != dest.size()) return std::unexpected("Zstandard data corrupt");
  return {};
}

// FLAC frames of 16-bit stereo at 44,100 Hz without their stream header; the samples are the
// bytes, big-endian (always, in the CD codec) or little-endian. A stream header is put in front
// so the decoder knows the format.
class FlacReader {
 public:
  // Copies the frames behind the header, so the input need not outlive the constructor; dest is
  // only viewed and must stay alive through run(). The copy is skipped for empty input, whose data
  // pointer may be null.
  FlacReader(std::span<const std::uint8_t> frames, std::span<std::uint8_t> dest,
             bool big_endian = true)
      : stream_(kHeader.size() + frames.size()), dest_(dest), big_endian_(big_endian) {
    std::memcpy(stream_.data(), kHeader.data(), kHeader.size());
    if (!frames.empty()) std::memcpy(stream_.data() + kHeader.size(), frames.data(), frames.size());
  }

  // The bytes of FLAC frames consumed, or an error.
  std::expected<std::size_t, std::string> run() {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr) return std::unexpected("FLAC decoder failed");
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    // The result starts as an error, so each early way out of the decoding below reports corrupt
    // data, and only a full dest with a plausible end position replaces it.
    std::expected<std::size_t, std::string> result = std::unexpected("FLAC data corrupt");
    if (FLAC__stream_decoder_init_stream(decoder, &read, &seek, &tell, &length, &eof, &write,
                                         nullptr, &error,
                                         this) == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
      // Each call handles one metadata block or one audio frame. The loop must end as soon as dest
      // is full: in a cdfl hunk the next bytes are deflated subcode, which the decoder would take
      // for damaged FLAC.
      while (written_ < dest_.size() && !failed_) {
        if (!FLAC__stream_decoder_process_single(decoder)) break;
        const auto state = FLAC__stream_decoder_get_state(decoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) {
          break;
        }
      }
      // position_ can't serve as the end of the frames, because the decoder reads ahead into its
      // own buffer. The decode position, which relies on the tell callback, allows for that. It
      // counts the 42 header bytes, so a position of 1042 means 1000 bytes consumed.
      FLAC__uint64 position = 0;
      if (written_ == dest_.size() && !failed_ &&
          FLAC__stream_decoder_get_decode_position(decoder, &position) &&
          position >= kHeader.size() && position <= stream_.size()) {
        result = static_cast<std::size_t>(position - kHeader.size());
      }
      FLAC__stream_decoder_finish(decoder);
    }
    FLAC__stream_decoder_delete(decoder);
    return result;
  }

 private:
  static constexpr std::array<std::uint8_t, 42> kHeader = {
      'f',  'L',  'a',  'C',  0x80, 0x00, 0x00, 0x22,  // last block, STREAMINFO, 34 bytes
      0x00, 0x10, 0xFF, 0xFF,                          // block sizes 16 to 65535
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // frame sizes unknown
      0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0x00, 0x00,  // 44100 Hz, 2 channels, 16 bits
      0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // no MD5
  };

  // The decoder hands back the `this` given at initialisation as an untyped pointer.
  static FlacReader& self(void* data) { return *static_cast<FlacReader*>(data); }

  // Gives at most what is left and moves position_ on. Zero bytes are reported as the end of the
  // stream.
  static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                            size_t* bytes, void* data) {
    FlacReader& r = self(data);
    const std::size_t left = r.stream_.size() - r.position_;
    const std::size_t n = std::min(*bytes, left);
    std::memcpy(buffer, r.stream_.data() + r.position_, n);
    r.position_ += n;
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  static FLAC__StreamDecoderSeekStatus seek(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                            void* data) {
    FlacReader& r = self(data);
    // Refusing offsets past the end keeps position_ within stream_, so the subtraction in read()
    // can't wrap. The end itself is allowed.
    if (offset > r.stream_.size()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    r.position_ = static_cast<std::size_t>(offset);
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
  }
  static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                            void* data) {
    *offset = self(data).position_;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder*, FLAC__uint64* out,
                                                void* data) {
    *out = self(data).stream_.size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool eof(const FLAC__StreamDecoder*, void* data) {
    return self(data).position_ >= self(data).stream_.size();
  }
  static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const channels[], void* data) {
    FlacReader& r = self(data);
    // The loop below reads exactly two channels of 16-bit samples, so a frame header that says
    // otherwise ends the decoding.
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
      r.failed_ = true;
      return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    // A block may hold more samples than dest has room for; the surplus is dropped. Room is
    // checked once per stereo pair, so the size of dest must be a multiple of four bytes, as a
    // sector's 2352 is.
    for (unsigned i = 0; i < frame->header.blocksize && r.written_ < r.dest_.size(); ++i) {
      for (unsigned c = 0; c < 2; ++c) {
        // Keeps the low 16 bits of the signed sample, so -2 becomes 0xFFFE. The sample 0x1234 is
        // stored as 12 34 in big-endian order and as 34 12 in little-endian order.
        const auto sample = static_cast<std::uint16_t>(channels[c][i]);
        const auto high = static_cast<std::uint8_t>(sample >> 8);
        const auto low = static_cast<std::uint8_t>(sample);
        r.dest_[r.written_++] = r.big_endian_ ? high : low;
        r.dest_[r.written_++] = r.big_endian_ ? low : high;
      }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }
  // libFLAC can resynchronise after an error and carry on, which would leave a gap in the samples.
  // The flag makes run() give up instead.
  static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    self(data).failed_ = true;
  }

  std::vector<std::uint8_t> stream_;
  std::size_t position_ = 0;
  std::span<std::uint8_t> dest_;
  bool big_endian_ = true;
  // Bytes stored in dest_ so far. Reaching dest_.size() ends the loop in run().
  std::size_t written_ = 0;
  bool failed_ = false;
};

// Interleaves sector and subchannel data into frames; restores what the compressor left out.
void assemble(std::span<const std::uint8_t> base, std::span<std::uint8_t> dest,
              std::span<const std::uint8_t> ecc_bitmap, std::uint32_t frames) {
  // base holds all sectors first, then all subcode. With 8 frames the subcode starts at byte
  // 18816, so frame 2 is built from bytes 4704 and 19008.
  const std::uint8_t* sectors = base.data();
  const std::uint8_t* subcode = base.data() + std::size_t{frames} * kSectorBytes;
  for (std::uint32_t f = 0; f < frames; ++f) {
    std::uint8_t* frame = dest.data() + std::size_t{f} * kFrameSize;
    std::memcpy(frame, sectors + std::size_t{f} * kSectorBytes, kSectorBytes);
    std::memcpy(frame + kSectorBytes, subcode + std::size_t{f} * kSubcodeBytes, kSubcodeBytes);
    // One bit per frame, lowest bit first: frame 10 is bit 2 of byte 1. An empty bitmap means no
    // frame needs restoring. The call works in place on the sector just copied into dest, so it
    // must follow the copy.
    if (!ecc_bitmap.empty() && (ecc_bitmap[f / 8] & (1u << (f % 8))) != 0) {
      ecc::restore_sync_and_parity(std::span<std::uint8_t, 2352>(frame, kSectorBytes));
    }
  }
}

using BaseCodec = Status (*)(std::span<const std::uint8_t>, std::span<std::uint8_t>);

// cdzl, cdlz and cdzs: an ECC bitmap, the base's compressed length, the base, the subcode.
Status decompress_with_header(BaseCodec base_codec, BaseCodec subcode_codec,
                              std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  const std::uint32_t frames = static_cast<std::uint32_t>(dest.size() / kFrameSize);
  // Rounded up to whole bytes: 8 frames take one byte, 9 take two.
  const std::size_t ecc_bytes = (frames + 7) / 8;
  // The length field is big-endian and its width depends on the unpacked hunk size, not on the
  // compressed one. A hunk of 19584 bytes uses two bytes.
  const std::size_t length_bytes = dest.size() < 65536 ? 2 : 3;
  const std::size_t header_bytes = ecc_bytes + length_bytes;
  if (src.size() < header_bytes) return std::unexpected("CD hunk shorter than its header");
  std::size_t base_length = 0;
  for (std::size_t i = 0; i < length_bytes; ++i)
    base_length = (base_length << 8) | src[ecc_bytes + i];
  // The check above guarantees that the subtraction doesn't wrap.
  if (base_length > src.size() - header_bytes) return std::unexpected("CD hunk base past its end");
  std::vector<std::uint8_t> buffer(std::size_t{frames} * (kSectorBytes + kSubcodeBytes));
  auto sectors = std::span(buffer).first(std::size_t{frames} * kSectorBytes);
  auto subcode = std::span(buffer).subspan(sectors.size());
  if (auto s = base_codec(src.subspan(header_bytes, base_length), sectors); !s) return s;
  // The subcode has no length of its own; it gets everything after the base.
  if (auto s = subcode_codec(src.subspan(header_bytes + base_length), subcode); !s) return s;
  assemble(buffer, dest, src.first(ecc_bytes), frames);
  return {};
}

// cdfl: FLAC frames, then the deflated subcode right after the last FLAC byte.
Status decompress_flac(std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  const std::uint32_t frames = static_cast<std::uint32_t>(dest.size() / kFrameSize);
  std::vector<std::uint8_t> buffer(std::size_t{frames} * (kSectorBytes + kSubcodeBytes));
  auto sectors = std::span(buffer).first(std::size_t{frames} * kSectorBytes);
  auto subcode = std::span(buffer).subspan(sectors.size());
  FlacReader reader(src, sectors);
  auto consumed = reader.run();
  // The subcode's start is known only once the FLAC frames have been decoded, so the sectors have
  // to come first here.
  if (!consumed) return std::unexpected(consumed.error());
  if (auto s = inflate_raw(src.subspan(*consumed), subcode); !s) return s;
  // This layout has no ECC bitmap, so the sectors are used just as they were decoded.
  assemble(buffer, dest, {}, frames);
  return {};
}

// flac: a byte naming the samples' byte order ('L' or 'B'), then FLAC frames of the whole hunk.
Status decompress_plain_flac(std::span<const std::uint8_t> src, std::span<std::uint8_t> dest) {
  if (src.empty() || (src[0] != 'L' && src[0] != 'B')) return std::unexpected("FLAC data corrupt");
  FlacReader reader(src.subspan(1), dest, src[0] == 'B');
  // The count of consumed bytes is not needed: nothing is read after the frames, and bytes left
  // over are ignored.
  auto consumed = reader.run();
  if (!consumed) return std::unexpected(consumed.error());
  return {};
}

}  // namespace

// Lists the same codes as the branches of decompress_cd_hunk(); a codec added to one must be added
// to the other.
bool supported_codec(std::uint32_t codec) {
  return codec == kCdZlib || codec == kCdLzma || codec == kCdFlac || codec == kCdZstd ||
         codec == kZlib || codec == kLzma || codec == kFlac;
}

// Reads the code from its top byte down, so 0x6364666C gives "cdfl". Bytes outside printable ASCII
// become '?', which keeps error messages readable.
std::string codec_name(std::uint32_t codec) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((codec >> shift) & 0xFF);
    name += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return name;
}

// dest must have exactly the hunk's unpacked size, because the decoders treat a short result as an
// error. The CD codecs write to dest only after both parts have decoded; the plain ones write
// straight into it, so after an error it may be partly filled.
std::expected<void, std::string> decompress_cd_hunk(std::uint32_t codec,
                                                    std::span<const std::uint8_t> src,
                                                    std::span<std::uint8_t> dest) {
  if (codec == kCdZlib) return decompress_with_header(inflate_raw, inflate_raw, src, dest);
  if (codec == kCdLzma) return decompress_with_header(lzma_raw, inflate_raw, src, dest);
  if (codec == kCdZstd) return decompress_with_header(zstd_raw, zstd_raw, src, dest);
  if (codec == kCdFlac) return decompress_flac(src, dest);
  if (codec == kZlib) return inflate_raw(src, dest);
  if (codec == kLzma) return lzma_raw(src, dest);
  if (codec == kFlac) return decompress_plain_flac(src, dest);
  return std::unexpected("unsupported compression " + codec_name(codec));
}

}  // namespace qel_disc::chd
