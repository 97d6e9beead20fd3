// What both engines of host_emulated_arm.h do at a fault and at a pass end.
#include "host/host_emulated_arm.h"

namespace gp2x::host {

void EmulatedArm::stop_with(std::string what) {
  fault_ = std::move(what);
  over_ = true;
  last_ = Pass::kFault;
}

EmulatedArm::Pass EmulatedArm::end_pass(uint32_t r0) {
  // The pass end's r0 once the program has ended (the header of host_emulated_arm.h says
  // what each value means).
  constexpr uint32_t kResultEnded = 2;
  if (r0 != kResultEnded) return r0 ? Pass::kWorked : Pass::kIdle;
  over_ = true;
  last_ = Pass::kEnded;
  return last_;
}

}  // namespace gp2x::host
