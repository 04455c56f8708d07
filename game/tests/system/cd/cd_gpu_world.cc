// The world of the CD test module with the real graphics library: the GPU queue's runner
// behind the dispatch, for the real GPU device.
#include "cd_log.h"
#include "dispatch/dispatchers.h"
#include "system/gpu.h"

namespace cd_test {
bool world_void_call(u32 address) {
  if (address != gpu::kExeque) return false;
  _exeque();
  return true;
}
}  // namespace cd_test
