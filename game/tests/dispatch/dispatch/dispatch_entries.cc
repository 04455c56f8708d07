// Test entries of the dispatch test module: entry n (0 to 15) calls dispatcher n with the
// console code address a and the call's arguments b, c and the word at kThirdArgument;
// entry 100 stores the known digests; entry 101 runs the code check over b bytes at a against
// the digest at kExpectedDigest; entry 200 + n calls dispatcher n b times (benchmark).
#include "dispatch/dispatchers.h"

extern "C" u32 qel_code_matches(u32 address, s32 count, u64 expected);

namespace {

constexpr u32 kThirdArgument = 0x61000100;
constexpr u32 kExpectedDigest = 0x61000108;
// What a dispatcher without a result gives back to the host, to tell a return from a stop.
constexpr u32 kReturned = 0xD15BA7C4;

u32 dispatch(u32 number, u32 address, u32 a, u32 b) {
  const u32 c = at<u32>(kThirdArgument);
  switch (number) {
    case 0:
      qel_icall_i32__6bba4b70(address);
      return kReturned;
    case 1:
      return qel_icall_i32_i32_cffbfe1d(address, a);
    case 2:
      return qel_icall_i32_i32_ec06b728(address, a);
    case 3:
      qel_icall_i32_i32i32_e9f5178f(address, a, b);
      return kReturned;
    case 5:
      return battle_step_image_anim_dispatch(address, a, b, c);
    case 6:
      return model_build_packets_dispatch(address, a, b, c);
    case 7:
      return sound_run_tick_dispatch(address, a, b, c);
    case 8:
      return worldmap_actor_script_run_dispatch(address, a, b, c);
    case 9:
      qel_icall_void__aa9e61f5(address);
      return kReturned;
    case 10:
      qel_icall_void_i32_67cb7ab2(address, a);
      return kReturned;
    case 11:
      qel_icall_void_i32_6a4c9609(address, a);
      return kReturned;
    case 12:
      qel_icall_void_i32i32_76f1fa1f(address, a, b);
      return kReturned;
    case 13:
      qel_original_model_draw_sprite_model_dispatch(address, a, b);
      return kReturned;
    case 14:
      qel_icall_void_i32i32_c1e15438(address, a, b);
      return kReturned;
    case 15:
      movie_slice_decoded_dispatch(address, a, b, c);
      return kReturned;
  }
  return 0;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  if (entry == 100) {
    qel_dispatch_digests_init();
    return kReturned;
  }
  if (entry == 101) {
    return qel_code_matches(a, static_cast<s32>(b), at<u64>(kExpectedDigest));
  }
  if (entry >= 200) {
    u32 sum = 0;
    for (u32 i = 0; i < b; i++) sum += dispatch(entry - 200, a, c, i);
    return sum;
  }
  return dispatch(entry, a, b, c);
}
