/*
 * Builds a two-disc set around a few encoded test frames, boots the disc module from it and plays
 * a movie by entering the movie mode. movie_set makes the movies, and start_up writes the disc
 * images, memory tables and code digests that the mode needs. After that request and pad fill the
 * cells the mode reads, enter_movie_mode runs it, and the screen and vram readers look at what it
 * left. All of these share the module's memory, so start_up has to come first and the readers
 * last.
 */
#include "movie_mode_disc_fixture.h"

namespace movie_mode_disc_test {
namespace {

constexpr u32 kWidthLimits = 0x80056950;
constexpr u32 kHeightLimits = 0x80056964;
constexpr u32 kMovePacket = 0x80056978;

// The FNV-1a 64 digest the dispatch checks code bytes with.
std::uint64_t fnv1a(const Bytes& bytes) {
  // The xor comes before the multiply, which is what makes this the 1a variant, and an empty range
  // gives this starting value back.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  return hash;
}

}  // namespace

Movies movie_set(u32 frames, u32 xa_every) {
  Movies movies;
  std::vector<Bytes> bitstreams;
  for (u32 k = 0; k < frames; k++) {
    // The third argument runs 1, 4, 7 and on, so no two frames share it. The encoded frame stays
    // in `frames`, while the disc gets a copy of its bitstream.
    movies.frames.push_back(kit::encode(kit::test_picture(320, 240, 3 * k + 1), 2, 3));
    bitstreams.push_back(movies.frames.back().bitstream);
  }
  const qel_testkit::disc::TessaluneDisc::Movie placeholder{.sectors = 2, .seed = 1, .built = 2};
  const qel_testkit::disc::TessaluneDisc::Movie movie{.frames = bitstreams, .xa_every = xa_every};
  // The real movie stands at index 1 of both lists, with a two-sector placeholder at index 0.
  movies.set.with_audio = {placeholder, movie, placeholder};
  movies.set.picture_only = {placeholder, movie};
  // start_up takes a digest at each of these addresses, so a row added here is covered there too.
  movies.set.overlay_rows = {{0x800737EC, 32, 1}, {kFrameDoneCode, 32, 2}};
  movies.set.player_rows = {{kSliceDecodedCode, 32, 3}, {kDataReadyCode, 32, 4}};
  return movies;
}

void MovieModeDisc::start_up(const Movies& movies, u8 number) {
  // `number` must be 1 or 2. For 2, disc 2 goes to images[1] and is inserted, and disc 1 goes to
  // images[0] and is only added.
  const auto first = kit::movie_set_disc(number, movies.set);
  const auto second = kit::movie_set_disc(static_cast<std::uint16_t>(3 - number), movies.set);
  images[number - 1] = first.build();
  images[2 - number] = second.build();
  for (u32 type = 0; type < 5; type++) {
    set(kWidthLimits + 4 * type, 1024);
    set(kHeightLimits + 4 * type, 512);
  }
  // The graphics library's data the executable brings: the move packet's head and command.
  set(kMovePacket, 0x04FFFFFF);
  set(kMovePacket + 4, 0x80000000);
  // A failed assertion leaves only this function, so a caller must check for a fatal failure
  // before it goes on.
  ASSERT_TRUE(disc.run(kGraphicsResetEntry, 0).has_value());
  disc.insert_image(images[number - 1], number);
  disc.add_image(images[2 - number], static_cast<u8>(3 - number));
  // The CD library's tables and mode 6's entry as the disc's executable brings them.
  const Bytes exe = first.executable();
  auto text = [&](u32 address) {
    // The text follows a 2048-byte header: the word at kTextAddress + 4 comes from bytes 2052 to
    // 2055, low byte first.
    const std::size_t at = 2048 + address - qel_testkit::disc::TessaluneDisc::kTextAddress;
    return static_cast<u32>(exe[at] | exe[at + 1] << 8 | exe[at + 2] << 16) |
           static_cast<u32>(exe[at + 3]) << 24;
  };
  for (u32 k = 0; k < 4; k++) set(kModeTable + 16 * kMovieMode + 4 * k, text(kModeTable + 16 * kMovieMode + 4 * k));
  set(kOverlayFiles + 4 * kMovieMode, text(kOverlayFiles + 4 * kMovieMode));
  for (u32 command = 0; command < 32; command++) {
    set(0x800566F0 + 4 * command, text(0x800566F0 + 4 * command));
  }
  const auto booted = disc.boot();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  // The digests boot would take from the player's disc, of the kit's code at each row.
  const Bytes overlay = kit::movie_mode_overlay(movies.set.overlay_rows);
  const Bytes image = kit::player_image(movies.set.player_rows);
  u32 k = 0;
  // `k` is shared by both loops below, so the overlay rows take digest slots 0 and 1 and the
  // player rows 2 and 3.
  auto install = [&](u32 address, const Bytes& code, u32 base) {
    // `base` is where `code` is loaded; kCheckedBytes bytes must follow the address inside it.
    const auto from = code.begin() + (address - base);
    const std::uint64_t digest = fnv1a(Bytes(from, from + kCheckedBytes));
    set(kDigests + 12 * k, address);
    set(kDigests + 12 * k + 4, static_cast<u32>(digest));
    set(kDigests + 12 * k + 8, static_cast<u32>(digest >> 32));
    k++;
  };
  for (const auto& row : movies.set.overlay_rows) install(row.address, overlay, kit::kOverlayBase);
  for (const auto& row : movies.set.player_rows) install(row.address, image, kit::kImageBase);
  set(kFormatDefaults + 12, 10);
}

void MovieModeDisc::request(u8 kind, u8 index, u8 next_mode, u8 unskippable, std::uint16_t last) {
  set_byte(kRequestKind, kind);
  set_byte(kRequestKind + 1, index);
  set_byte(kRequestKind + 2, next_mode);
  set_byte(kRequestKind + 3, unskippable);
  // The frame number is stored low byte first: 300 becomes 0x2C, then 1.
  set_byte(kRequestLastFrame, static_cast<u8>(last));
  set_byte(kRequestLastFrame + 1, static_cast<u8>(last >> 8));
}

void MovieModeDisc::pad(const std::vector<u32>& words) {
  for (std::size_t k = 0; k < words.size(); k++) set(kPadScript + 4 * static_cast<u32>(k), words[k]);
  set(kPadLength, static_cast<u32>(words.size()));
}

std::string MovieModeDisc::enter_movie_mode() {
  // The mode ends in a restart, so the import traps to stop the run there. An error is thus the
  // expected end, and a normal return is the odd case.
  disc.host.others.on("restart", [](const auto&, auto&) {
    return qel_core::module::ImportResult::trap();
  });
  const auto ran = disc.run(kEnterMode, kMovieMode);
  if (ran) return "the mode switch returned";
  return disc.host.others.message.value_or(ran.error());
}

std::vector<std::string> MovieModeDisc::screen() {
  const u32 n = word(kFrameTextLength);
  const std::string text(reinterpret_cast<const char*>(disc.module.memory().base() + kFrameText), n);
  std::vector<std::string> lines;
  std::stringstream in(text);
  // Empty lines inside the text are kept, but a final newline adds none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string MovieModeDisc::screen_line(std::string_view start) {
  for (const std::string& line : screen()) {
    // The text may stand anywhere in the line, and the first match wins.
    if (line.find(start) != std::string::npos) return line;
  }
  return "(no line with " + std::string(start) + ")";
}

std::vector<std::uint16_t> MovieModeDisc::vram(u32 x, u32 y, u32 w, u32 h) {
  const auto pixels = disc.host.gpu.core().pixels.deref();
  std::vector<std::uint16_t> out;
  out.reserve(w * h);
  for (u32 row = 0; row < h; row++) {
    // A row of video memory is 1024 pixels, so x 320, y 2 is pixel 2368. The rectangle must not
    // cross the right edge, or it would read on into the next row.
    for (u32 col = 0; col < w; col++) out.push_back(pixels[(y + row) * 1024 + x + col]);
  }
  return out;
}

}  // namespace movie_mode_disc_test
