#pragma once

// The host object that answers the module's imports: the five devices, the game readers, the
// yields and stops a suspending import leaves for the frame loop.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/readers/dialogue.h"
#include "qel_core/runtime/clock.h"
#include "qel_core/runtime/device.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_core/runtime/module.h"
#include "qel_core/runtime/pad.h"
#include "qel_core/runtime/presentation.h"
#include "qel_core/text/subtitles/line.h"

namespace qel_core::runtime {

struct YieldReason {
  enum class Kind : std::uint32_t { VSync = 1, DrawSync = 2, Poll = 3, Other = 0 };
  Kind kind = Kind::Other;
  std::uint32_t other = 0;  // the raw reason of `Other`

  static YieldReason from_raw(std::uint32_t raw);
  bool operator==(const YieldReason&) const = default;
};

struct Yield {
  YieldReason reason;
  bool operator==(const Yield&) const = default;
};
struct Restart {
  std::uint32_t kind = 0;
  std::uint32_t arg = 0;
  bool operator==(const Restart&) const = default;
};
struct Returned {
  bool operator==(const Returned&) const = default;
};
using Stop = std::variant<Yield, Restart, Returned>;

struct Switch {
  std::uint32_t fiber = 0;
  std::uint32_t stack_top = 0;
  bool operator==(const Switch&) const = default;
};
// What a suspending import leaves for the frame loop.
using Pending = std::variant<Switch, Stop>;

// The record's text as the interrupt-suspension message shows it.
std::string describe(const std::optional<Pending>& pending);

// The five console devices, each behind its port; an absent device answers no import.
struct Devices {
  std::unique_ptr<GpuPort> gpu;
  std::unique_ptr<CdPort> cd;
  std::unique_ptr<MoviePort> mdec;
  std::unique_ptr<SoundPort> spu;
  std::unique_ptr<CardPort> card;
};

// The dialogue window's prompt: none (always outside fields), waiting for the page key with its
// wait style, or a choice.
using DialoguePrompt = dialogue::Prompt;

// Readers of game state owned by subsystems that plug in here; an absent one answers as the
// game's own behaviour would (no file screen, no page counted out, nothing unpacked).
struct GameReaders {
  using ModeQuery = bool (*)(memory::GameMemory&, std::uint32_t announced, std::uint32_t mode);
  // Unpacks a full-size sprite file of at most `limit` bytes; none when it is not acceptable.
  using Unpack = std::optional<std::vector<std::uint8_t>> (*)(std::span<const std::uint8_t> packed,
                                                              std::size_t limit);
  // Installs the translation package: its identifying text, none when it did not fit, or an
  // error text.
  using InstallLocale =
      std::expected<std::optional<std::string>, std::string> (*)(memory::GameMemory&);

  // The subtitle line of the movie frame now shown, for the announced mode and the number of
  // the disc in the drive; a line's text in a language (0 to 6); and its picture.
  using SubtitleLine = std::optional<subtitles::Line> (*)(memory::GameMemory&,
                                                          std::uint32_t announced,
                                                          std::uint32_t mode, std::uint8_t disc);
  using SubtitleText = std::optional<std::string> (*)(const subtitles::Line&,
                                                      std::uint8_t language);
  using SubtitlePicture = std::optional<subtitles::Picture> (*)(memory::GameMemory&,
                                                                const subtitles::Line&,
                                                                std::uint8_t language);
  // Installs the kanji font from a BIOS image, or substitutes without one: whether the
  // substitutes are in use, or an error text.
  using InstallKanji = std::expected<bool, std::string> (*)(
      memory::GameMemory&, std::optional<std::span<const std::uint8_t>> bios);

  // The dialogue prompt for the announced mode.
  using Prompt = DialoguePrompt (*)(memory::GameMemory&, std::uint32_t announced,
                                    std::uint32_t mode);
  // Selects the language in the installed translation package.
  using ActivateLocale = void (*)(memory::GameMemory&, std::uint8_t language);
  // The player walks freely in a field (first-person inspection then holds the character).
  using Walking = ModeQuery;

  ModeQuery file_screen = nullptr;
  ActivateLocale activate_locale = nullptr;
  SubtitleLine subtitle_line = nullptr;
  InstallKanji install_kanji_font = nullptr;
  ModeQuery page_counted_out = nullptr;
  Unpack unpack_lzss = nullptr;
  InstallLocale install_locale = nullptr;
  Walking walking = nullptr;
  Prompt dialogue_prompt = nullptr;
  SubtitleText subtitle_text = nullptr;
  SubtitlePicture subtitle_picture = nullptr;
};

inline constexpr std::uint64_t kMaxCatchUpCycles = 10 * clock::kCyclesPerSecond;

// The host object that answers the module's imports.
// The name of a game mode as people read it ("field", "world map"); none past the seven modes.
std::optional<std::string_view> mode_name(std::uint32_t mode);

class Services final : public module::ImportHandler {
 public:
  static constexpr std::uint32_t kNoYield = 0xFFFFFFFF;
  static constexpr std::uint32_t kNoSoundMode = 0xFFFFFFFF;

  module::ImportResult import(const module::ImportCall& call, memory::GameMemory& memory) override;

  std::string stub_name(std::uint32_t code) const;

  // Device scheduling.
  std::optional<std::uint64_t> next_device_event() const;
  // Runs the due device events; a fault a device leaves stays in pending_error, and the caller
  // stops the game with it.
  void run_device_events(memory::GameMemory& memory);
  // Brings the GPU's vertical blanks and the sound device up to the clock. A catch-up of more
  // than kMaxCatchUpCycles is refused with its text and nothing is advanced: no wait of this
  // system moves the clock that far at once (the longest, a disc change, takes five seconds).
  std::expected<void, std::string> each_device(memory::GameMemory& memory);
  void route_cd_audio();
  // The disc in the drive, and a disc of the set.
  void insert_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource> source);
  void add_disc(std::uint8_t number, std::unique_ptr<qel_disc::source::SectorSource> source);
  void sync_sound(memory::GameMemory& memory);
  bool cd_stalled() const { return devices.cd && devices.cd->stalled(); }

  std::expected<void, std::string> set_playback_speed(std::uint32_t speed);
  void set_music_detached(bool detached);
  // Power-on state of everything a reset clears; the options stay.
  void reset(memory::GameMemory& memory);
  // A movie's audio counts as playing until half a second after the decoder last wrote output.
  bool movie_playing() const;
  // The binaural presenter's scene, when the sound device has a presenter: read for the mode
  // the game last reported and whether a movie's audio plays.
  void update_binaural(memory::GameMemory& memory);

  devices::DeviceContext context(memory::GameMemory& memory) {
    return {memory, pending_interrupts, pending_error, clock.cycles};
  }

  Devices devices;
  GameReaders readers;
  presentation::Presentation presentation;
  clock::Clock clock;
  pad::Pads pads;

  std::optional<Pending> pending;
  std::optional<std::string> pending_error;
  std::vector<devices::Interrupt> pending_interrupts;
  std::vector<std::uint32_t> missing_codes;
  std::vector<std::string> stub_names;
  // The overlay whose code an indirect call that found none was looking for, when the host can
  // tell (the running mode, if the game reported one, and the call's address); the stop's
  // message names it.
  std::function<std::optional<std::string>(std::uint32_t address, std::optional<std::uint32_t> mode,
                                           memory::GameMemory& memory)>
      overlay_looked_for;
  // Asked first when an indirect call found no code: true when the host wrote a fresh digest
  // table into the module, so that the game looks the call up again instead of stopping.
  std::function<bool(std::uint32_t address, memory::GameMemory& memory)> renew_code_digests;
  std::vector<std::string> debug_log;

  std::uint32_t mode_announced = 0;
  std::uint32_t mode = 0;
  // The mode the game last reported; none before it reported one.
  std::optional<std::uint32_t> game_mode() const {
    return mode_announced != 0 ? std::optional(mode) : std::nullopt;
  }
  std::uint64_t mode_changes = 0;
  std::uint32_t last_yield = kNoYield;  // reason index 0 to 3
  std::uint32_t last_yield_raw = 0;
  std::uint32_t input_reads = 0;
  std::uint32_t input_reads_last_frame = 0;

  // Options the session pushes into the game.
  std::uint32_t actor_view = 0;
  std::uint32_t text_speed = 0;
  std::uint8_t attack_page = 0;
  std::uint8_t movie_skip = 0;
  std::uint8_t half_encounters = 0;
  std::vector<std::uint16_t> battle_free_maps;  // sorted
  std::optional<std::uint32_t> wanted_sound_mode;
  std::optional<std::uint32_t> chosen_sound_mode;
  bool sound_mode_change_pending = false;
  bool pause_wanted = false;
  bool pause_reached = false;
  bool full_sprites_unavailable = false;
  std::uint8_t voices_japanese = 0;

  std::uint8_t language = 0;
  std::uint8_t disc_number = 0;  // of the inserted disc; 0 when not one of the game's
  std::uint8_t kanji_font = 2;   // 0 the BIOS font, 1 substitutes, 2 none installed yet

  std::optional<std::string> locale_notice;
  std::optional<std::string> kanji_font_notice;

 private:
  module::ImportResult trap_with(std::string message);
  module::ImportResult unnumbered(const module::ImportCall& call, memory::GameMemory& memory);
  module::ImportResult answered(std::expected<std::uint32_t, devices::ImportFailed> answer,
                                const module::ImportCall& call);
  module::ImportResult answer_here(const module::ImportCall& call, memory::GameMemory& memory);

  module::ImportResult bad_call(const module::ImportCall& call, memory::GameMemory& memory);
  module::ImportResult missing(const module::ImportCall& call);
  module::ImportResult pad_read(const module::ImportCall& call, memory::GameMemory& memory);
  module::ImportResult poll_now(memory::GameMemory& memory);
  module::ImportResult present(const module::ImportCall& call, memory::GameMemory& memory);
  module::ImportResult random_battles(std::uint32_t map) const;
  module::ImportResult sound_mode_chosen(std::uint32_t chosen);
  module::ImportResult text_speed_answer(memory::GameMemory& memory);
  module::ImportResult yield(const module::ImportCall& call);
  module::ImportResult full_sprite(std::uint32_t sheet, memory::GameMemory& memory);
  module::ImportResult counter(const module::ImportCall& call);
  std::optional<std::string> catch_up_refusal() const;
};

}  // namespace qel_core::runtime
