// The host side of the field layers suite: one test module with the kit's synthetic overlay and
// the heap set up, a field of six actors laid out by the field kit with a sprite table and a
// draw block of the suite's own, and one command at a time run as one step of the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "field/global_addresses.h"
#include "field_layers_entries.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "tests/shared/host/call_log.h"

namespace field_layers_test {

namespace L = qel_testkit::field::layout;
using qel_core::module::AsyncState;
using qel_testkit::field::ActorRecord;
using qel_testkit::field::DescriptorRecord;
using qel_testkit::field::EventPackageBuilder;
using qel_testkit::field::FieldActors;
using qel_testkit::field::ScriptAssembler;
using qel_testkit::field::SpriteRecord;
using O = qel_testkit::field::Operand;
using call_log::Call;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;

// Where the fixture lays out the field (below the heap).
constexpr u32 kRecords = 0x80020000;
constexpr u32 kSpriteTable = 0x80024000;  // the map's sprite data: offsets, then the sprites
constexpr u32 kDrawBlock = 0x80030000;    // FieldDrawBlock, 33,012 bytes
constexpr u32 kPackage = 0x8003A000;
constexpr u32 kPackageRoom = 0x4000;
constexpr u32 kScratch = 0x80043000;
constexpr u32 kDebugConsoleBlock = 0x80047000;
constexpr u32 kModel = 0x80048000;  // a model instance, its mesh, group table and packets
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kActorCount = 6;

// The game's addresses the suite reads and sets.
constexpr u32 kView = game_globals::field_view;
constexpr u32 kViewEye = kView;
constexpr u32 kViewTarget = kView + 0x10;
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kViewSprites = kView + 0x28C + 16;
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = kBlockOt + 4 * 4097;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kOverlaySprites = game_globals::field_overlay_sprites;
constexpr u32 kTextureScrolls = game_globals::field_texture_scrolls;
constexpr u32 kPanoramaParameters = game_globals::field_panorama_parameters;
constexpr u32 kPanorama = game_globals::field_panorama;
constexpr u32 kPanoramaHidden = game_globals::field_panorama_hidden;
constexpr u32 kNoPanoramaAfterReturn = game_globals::field_no_panorama_after_return;
constexpr u32 kPartyRebuilding = game_globals::field_party_rebuilding;
constexpr u32 kMusicStreamRunning = game_globals::field_music_stream_running;
constexpr u32 kDebugHideLayer = game_globals::mode_debug_hide_layer;
constexpr u32 kGearModelActors = game_globals::gear_model_actors;
constexpr u32 kLayerFileRequests = game_globals::field_layer_file_requests;
constexpr u32 kLayerScriptFiles = game_globals::field_layer_script_files;
constexpr u32 kLayerModelFiles = game_globals::field_layer_model_files;
// FieldWork members.
constexpr u32 kWorkSpriteAngles = L::kWork + 0x10C;
constexpr u32 kWorkLayerTurnStep = L::kWork + 0x13C;
constexpr u32 kWorkPanoramaDepth = L::kWork + 0x15C;
constexpr u32 kWorkLayerModelNumbers = L::kWork + 0x164;
constexpr u32 kWorkGearActorAnimation = L::kWork + 0x16C;
constexpr u32 kWorkLayerPositions = L::kWork + 0x174;
constexpr u32 kWorkLayerScales = L::kWork + 0x194;
constexpr u32 kWorkLightMatrix = L::kWork + 0x1A4;
constexpr u32 kWorkColorMatrix = L::kWork + 0x1C4;
constexpr u32 kWorkBackColor = L::kWork + 0x1E4;
constexpr u32 kWorkImageShifts = L::kWork + 0x1E7;
constexpr u32 kWorkLayerSlotCount = L::kWork + 0x1EC;
constexpr u32 kWorkEmitterDescriptor = L::kWork + 0x26A;
constexpr u32 kWorkEmitterStart = L::kWork + 0x270;
constexpr u32 kWorkEmitterEnd = L::kWork + 0x288;
constexpr u32 kWorkEmitterRanges = L::kWork + 0x2A0;
constexpr u32 kWorkEmitterPosition = L::kWork + 0x2AC;
constexpr u32 kLink = 0xFFFFFF;

class LayersTest : public field_suite::FieldModuleTest {
 public:
  LayersTest() : FieldModuleTest(kRecords, kActorCount) {}
  void SetUp() override {
    call(kInitDigests);
    auto ram = module.memory();
    ASSERT_TRUE(field_suite::overlay().install(ram));
    call(kHeapInit);
    field_suite::set_field_globals(memory, kDebugConsoleBlock);
    ASSERT_TRUE(field.place(ram));
    set(L::kEventActorCount, kActorCount);
    set(kViewSprites, kSpriteTable);
    set(kCurrentDrawBlock, kDrawBlock);
  }

  // Memory.
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  // Element (row, column) of the layer models' colour matrix.
  s16 color(u32 row, u32 column) const { return shalf(kWorkColorMatrix + 2 * (3 * row + column)); }

  // The records.
  template <class Edit>
  void edit_actor(u32 i, Edit&& e) {
    ActorRecord a = actor(i);
    e(a);
    set_actor(i, a);
  }

  // The doubles' log.
  static constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};
  void clear_calls() { set(kCalls, 0); }
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) {
    return kLog.logged(tag, args);
  }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  void stage() { call(kStage); }

  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  // Where a command of `length` run from pc 0 leaves pc: past the extended prefix, if any.
  static u16 after(std::string_view routine, u32 length) {
    return static_cast<u16>(start_pc(routine) + length);
  }
  // Where the command's own opcode byte lies when it is the script's first instruction.
  static u16 start_pc(std::string_view routine) {
    return field_suite::overlay().opcode(routine).value().extended ? 1 : 0;
  }
  struct Outcome {
    u16 pc;
    bool yielded;
  };
  // One command as one step of the interpreter, by actor `by` from pc 0; the log cleared first.
  Outcome command(std::string_view routine, std::vector<O> operands = {}, u32 by = 0) {
    auto a = ScriptAssembler(field_suite::overlay());
    a.op(routine, std::move(operands));
    load(a);
    return step(by);
  }
  // The loaded script's next instruction, by actor `by`, from pc 0 or where it stands.
  Outcome step(u32 by, bool from_start = true) {
    if (from_start)
      make_current(by, 0);
    else
      make_current(by, pc(by));
    set(L::kEventYieldRequested, 0);
    clear_calls();
    call(kStep);
    return {pc(by), word(L::kEventYieldRequested) != 0};
  }
};

}  // namespace field_layers_test
