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

#include "tests/shared/host/call_log.h"
#include "field_layers_entries.h"
#include "tests/field/shared/host/field_suite_setup.h"
#include "qel_game/native.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/field/records.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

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
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kActorCount = 6;

// The game's addresses the suite reads and sets.
constexpr u32 kView = 0x800AF880;
constexpr u32 kViewEye = kView;
constexpr u32 kViewTarget = kView + 0x10;
constexpr u32 kViewScaledWorld = kView + 0x1E4;
constexpr u32 kViewSprites = kView + 0x28C + 16;
constexpr u32 kCurrentDrawBlock = 0x800C426C;
constexpr u32 kDrawBufferIndex = 0x800ADB08;
constexpr u32 kBlockOt = 204;
constexpr u32 kBlockOt2 = kBlockOt + 4 * 4097;
constexpr u32 kBlockOverlayOt = 32980;
constexpr u32 kOverlaySprites = 0x800AFC68;
constexpr u32 kTextureScrolls = 0x800AFEA8;
constexpr u32 kPanoramaParameters = 0x800B0080;
constexpr u32 kPanorama = 0x800B007C;
constexpr u32 kPanoramaHidden = 0x800ADB50;
constexpr u32 kNoPanoramaAfterReturn = 0x800AFE84;
constexpr u32 kPartyRebuilding = 0x800ADB8C;
constexpr u32 kMusicStreamRunning = 0x800ADB2C;
constexpr u32 kDebugHideLayer = 0x8004F380;
constexpr u32 kGearModelActors = 0x801E8670;
constexpr u32 kLayerFileRequests = 0x800B2394;
constexpr u32 kLayerScriptFiles = 0x8005A420;
constexpr u32 kLayerModelFiles = 0x8005A450;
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

class LayersTest : public ::testing::Test {
 public:
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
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
  u32 word(u32 address) const { return console_memory::word(memory, address); }
  s32 sword(u32 address) const { return static_cast<s32>(word(address)); }
  u16 half(u32 address) const { return console_memory::half(memory, address); }
  s16 shalf(u32 address) const { return static_cast<s16>(half(address)); }
  u8 byte(u32 address) const { return memory[address]; }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  void set_half(u32 address, u16 v) { console_memory::set_half(memory, address, v); }
  void set_byte(u32 address, u8 v) { memory[address] = v; }
  std::vector<u8> bytes(u32 address, u32 n) const {
    return std::vector<u8>(memory + address, memory + address + n);
  }
  static u32 u(s32 v) { return static_cast<u32>(v); }
  // Element (row, column) of the layer models' colour matrix.
  s16 color(u32 row, u32 column) const { return shalf(kWorkColorMatrix + 2 * (3 * row + column)); }

  // The records.
  ActorRecord actor(u32 i) { return record<ActorRecord>(field.actor(i)); }
  void set_actor(u32 i, const ActorRecord& a) { set_record(field.actor(i), a); }
  template <class Edit>
  void edit_actor(u32 i, Edit&& e) {
    ActorRecord a = actor(i);
    e(a);
    set_actor(i, a);
  }
  DescriptorRecord descriptor(u32 i) { return record<DescriptorRecord>(field.descriptor(i)); }
  void set_descriptor(u32 i, const DescriptorRecord& d) { set_record(field.descriptor(i), d); }
  SpriteRecord sprite(u32 i) { return record<SpriteRecord>(field.sprite(i)); }
  template <class Record>
  Record record(u32 address) {
    auto ram = module.memory();
    return qel_testkit::field::read_record<Record>(ram, address).value();
  }
  template <class Record>
  void set_record(u32 address, const Record& r) {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::field::write_record(ram, address, r));
  }

  // The doubles' log.
  static constexpr call_log::Log kLog{kCalls, kCallWords, kCallCapacity};
  void clear_calls() { set(kCalls, 0); }
  std::vector<Call> calls() const { return kLog.read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const { return kLog.read(memory, tags); }
  static Call logged(u32 tag, std::initializer_list<u32> args = {}) { return kLog.logged(tag, args); }

  // Runs.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return field_suite::call_entry(module, imports, kArguments, entry, args);
  }
  void stage() { call(kStage); }

  void load(const ScriptAssembler& a) {
    ASSERT_TRUE(field_suite::place_script(module.memory(), a, kActorCount, kPackage, kPackageRoom));
  }
  void make_current(u32 i, u16 at_pc) {
    field_suite::make_current(memory, field.descriptor(i), field.actor(i), i, at_pc);
  }
  u16 pc(u32 i) const { return half(field.actor(i) + L::kActorPc); }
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
    if (from_start) make_current(by, 0);
    else make_current(by, pc(by));
    set(L::kEventYieldRequested, 0);
    clear_calls();
    call(kStep);
    return {pc(by), word(L::kEventYieldRequested) != 0};
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
  FieldActors field{kRecords, kActorCount};
};

}  // namespace field_layers_test
