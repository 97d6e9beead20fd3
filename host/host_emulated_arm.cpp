// What both engines of host_emulated_arm.h do at a fault and at a pass end.
#include "host/host_emulated_arm.h"

#include "host/host_emulated_arm_engine.h"

namespace gp2x::host {

void EmulatedArm::stop_with(std::string what) {
  fault_ = std::move(what);
  over_ = true;
  last_ = Pass::kFault;
}

EmulatedArm::Pass EmulatedArm::end_pass(uint32_t r0) {
  const Pass pass = emulated_arm::pass_result(r0);
  if (pass == Pass::kEnded) {
    over_ = true;
    last_ = pass;
  }
  return pass;
}

}  // namespace gp2x::host
