// libunicorn's engine of host_emulated_arm.h (its ARM946), for a PC without a recompiler.
//
// The emulator cannot stop a core at any moment and let it go on exactly (it may carry out
// part of a block of instructions that it then runs again), so a pass stopped from outside
// (the limit, abandon()) stops the core for good. Its count of instructions is a hook on
// every instruction, which slows the core, so the pass limit is the processor time of the
// thread that runs the pass (the header says how much).
#include <pthread.h>
#include <unicorn/unicorn.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "host/host_emulated_arm.h"
#include "host/host_emulated_arm_engine.h"

namespace gp2x::host {
namespace {

using namespace emulated_arm;
// The stop address handed to the emulator: odd, so no ARM instruction ever lies there (the
// pass end is caught by a hook instead; see open()).
constexpr uint64_t kNeverReached = 0xFFFFFFFF;

uint32_t read_reg(uc_engine* uc, int which) {
  uint32_t v = 0;
  uc_reg_read(uc, which, &v);
  return v;
}

std::chrono::nanoseconds thread_time(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

struct EmulatedArm::Engine {
  explicit Engine(EmulatedArm& owner) : arm(owner) {}
  EmulatedArm& arm;
  uc_struct* uc = nullptr;
  uint32_t pc = 0;
  size_t count_hook = 0;
  // Filled by the hooks while a pass runs.
  std::string pending_fault;

  // Stops a pass that has used up its processor time or is abandoned (the emulator's own
  // timeout starts a thread for every run, which costs more than a short pass).
  void watch();
  std::thread watchdog;
  std::mutex watch_mutex;
  std::condition_variable watch_changed;
  bool watching = false, watch_quit = false, abandoned = false, timed_out = false;
  bool stop_asked = false;  // the pass under way has been asked to stop
  clockid_t pass_clock{};  // the processor time of the thread that runs the pass
  std::chrono::nanoseconds pass_started{}, allowed{};
  bool watch_armed = false;  // the watchdog sleeps towards watch_armed_until, not for a pass
  std::chrono::steady_clock::time_point watch_armed_until;
  uint64_t watch_generation = 0;
  // The soonest moment at which the pass can have used up its processor time.
  std::chrono::steady_clock::time_point deadline;

  ~Engine() {
    if (watchdog.joinable()) {
      {
        std::lock_guard<std::mutex> lock(watch_mutex);
        watch_quit = true;
      }
      watch_changed.notify_all();
      watchdog.join();
    }
    if (uc) uc_close(uc);
  }

  static bool invalid_memory(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t, void* user) {
    const char* what = "an access outside its memory";
    switch (type) {
      case UC_MEM_READ_UNMAPPED: what = kReadOutside; break;
      case UC_MEM_WRITE_UNMAPPED: what = kWriteOutside; break;
      case UC_MEM_FETCH_UNMAPPED: what = kJumpOutside; break;
      case UC_MEM_WRITE_PROT: what = kWriteProtected; break;
      default: break;
    }
    static_cast<Engine*>(user)->pending_fault = access_fault(what, address, size, read_reg(uc, UC_ARM_REG_PC));
    return false;
  }
  static bool invalid_instruction(uc_engine* uc, void* user) {
    static_cast<Engine*>(user)->pending_fault = undefined_instruction(read_reg(uc, UC_ARM_REG_PC));
    return false;
  }
  static void exception(uc_engine* uc, uint32_t number, void* user) {
    static_cast<Engine*>(user)->pending_fault = exception_fault(number, read_reg(uc, UC_ARM_REG_PC));
    uc_emu_stop(uc);
  }
  static void count(uc_engine*, uint64_t, uint32_t, void* user) { ++static_cast<Engine*>(user)->arm.instructions_; }
  static void translated(uc_engine*, uc_tb*, uc_tb*, void* user) { ++static_cast<Engine*>(user)->arm.translations_; }
  static void pass_end(uc_engine* uc, uint64_t, uint32_t, void*) { uc_emu_stop(uc); }
};

// The watchdog is not woken at every pass: a pass that ends leaves it asleep until the
// deadline it had, and a pass that starts while it sleeps towards an earlier deadline is
// seen when it wakes there. So a core that runs hundreds of short passes a second costs
// the watchdog a few wake-ups a second, not two a pass. At a deadline it asks the pass's
// processor time: a thread that waited for a processor has used less than the time that
// passed, and the watchdog sleeps again for what the pass has left.
void EmulatedArm::Engine::watch() {
  std::unique_lock<std::mutex> lock(watch_mutex);
  while (!watch_quit) {
    if (!watching) {
      watch_armed = false;
      watch_changed.wait(lock);
      continue;
    }
    watch_armed = true;
    watch_armed_until = deadline;
    const uint64_t generation = watch_generation;
    const auto abandon_now = [&] { return abandoned && !stop_asked; };
    if (watch_changed.wait_until(lock, deadline, [&] {
          return watch_quit || watch_generation != generation || abandon_now();
        }) && !abandon_now())
      continue;
    if (watch_quit || !watching) continue;  // the pass ended in time
    if (!stop_asked && !abandoned) {
      const auto used = thread_time(pass_clock) - pass_started;
      if (used < allowed) {
        deadline = std::chrono::steady_clock::now() + (allowed - used);
        continue;
      }
    }
    if (!stop_asked) timed_out = !abandoned;
    stop_asked = true;
    uc_emu_stop(uc);
    // A stop asked for just before the emulator starts running is lost: it is asked again
    // until the pass has returned.
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  }
}

EmulatedArm::EmulatedArm() = default;
EmulatedArm::~EmulatedArm() = default;

bool EmulatedArm::open(uint8_t* memory, uint32_t size) {
  engine_ = std::make_unique<Engine>(*this);
  Engine& e = *engine_;
  uc_err err = uc_open(UC_ARCH_ARM, UC_MODE_ARM, &e.uc);
  if (err == UC_ERR_OK) err = uc_ctl_set_cpu_model(e.uc, UC_CPU_ARM_946);
  // The first page read-only: the core never writes its vectors.
  if (err == UC_ERR_OK) err = uc_mem_map_ptr(e.uc, 0, kProtectedBytes, UC_PROT_READ | UC_PROT_EXEC, memory);
  if (err == UC_ERR_OK)
    err = uc_mem_map_ptr(e.uc, kProtectedBytes, size - kProtectedBytes, UC_PROT_ALL, memory + kProtectedBytes);
  uc_hook hook;
  if (err == UC_ERR_OK)
    err = uc_hook_add(e.uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(Engine::invalid_memory), &e, 1, 0);
  if (err == UC_ERR_OK)
    err = uc_hook_add(e.uc, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(Engine::invalid_instruction), &e, 1,
                      0);
  if (err == UC_ERR_OK)
    err = uc_hook_add(e.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(Engine::exception), &e, 1, 0);
  if (err == UC_ERR_OK)
    err = uc_hook_add(e.uc, &hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(Engine::translated), &e, 1, 0);
  // The pass end is caught by a hook on its one instruction, not by the emulator's stop
  // address: the library translates the code at a stop address anew at every run and never
  // reuses it, so a core run pass by pass, hundreds of passes a second while it idles,
  // would fill the emulator's 1 GB code buffer, and the process's memory, without end.
  if (err == UC_ERR_OK)
    err = uc_hook_add(e.uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(Engine::pass_end), &e, kPassEndAddress,
                      kPassEndAddress);
  if (err != UC_ERR_OK) {
    stop_with(std::string("the emulator cannot make the core: ") + uc_strerror(err));
    return false;
  }
  e.pc = 0;
  return true;
}

void EmulatedArm::count_instructions(bool on) {
  if (!engine_ || !engine_->uc || on == counting_) return;
  Engine& e = *engine_;
  counting_ = on;
  if (on) {
    uc_hook hook;
    uc_hook_add(e.uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(Engine::count), &e, 1, 0);
    e.count_hook = hook;
  } else {
    uc_hook_del(e.uc, e.count_hook);
  }
  // The emulator puts a hook only into code it translates from then on: code translated
  // before would run on uncounted (the hot loops first of all), and after the hook is gone
  // would still call into it. (In this library version the control's macro is misnamed
  // uc_ctl_flush_tlb; the control itself drops every translated block.)
  uc_ctl(e.uc, UC_CTL_WRITE(UC_CTL_TB_FLUSH, 0));
}
uint32_t EmulatedArm::reg(int n) const {
  if (!engine_ || !engine_->uc || n < 0 || n > 15) return 0;
  if (n == 15) return engine_->pc;  // where the core goes on
  return read_reg(engine_->uc, n < 13 ? UC_ARM_REG_R0 + n : n == 13 ? UC_ARM_REG_SP : UC_ARM_REG_LR);
}
uint32_t EmulatedArm::system_control(uint32_t crn, uint32_t crm, uint32_t opc2) const {
  uc_arm_cp_reg r{};
  r.cp = 15;
  r.crn = crn;
  r.crm = crm;
  r.opc2 = opc2;
  if (!engine_ || !engine_->uc || uc_reg_read(engine_->uc, UC_ARM_REG_CP_REG, &r) != UC_ERR_OK) return 0;
  return uint32_t(r.val);
}

void EmulatedArm::abandon() {
  if (!engine_) return;
  std::lock_guard<std::mutex> lock(engine_->watch_mutex);
  engine_->abandoned = true;
  engine_->watch_changed.notify_all();
}

EmulatedArm::Pass EmulatedArm::run_pass(uint64_t limit) {
  if (!engine_ || !engine_->uc) return Pass::kFault;
  Engine& e = *engine_;
  if (over_) return last_;
  e.pending_fault.clear();
  {
    std::lock_guard<std::mutex> lock(e.watch_mutex);
    if (e.abandoned) {
      stop_with(kStopFromMainCore);
      return last_;
    }
    // Watched even without a limit, so that abandon() can stop it.
    if (!e.watchdog.joinable()) e.watchdog = std::thread([&e] { e.watch(); });
    pthread_getcpuclockid(pthread_self(), &e.pass_clock);
    e.pass_started = thread_time(e.pass_clock);
    e.allowed = std::chrono::nanoseconds(limit * (1'000'000'000 / kLimitInstructionsPerSecond));
    const auto now = std::chrono::steady_clock::now();
    e.deadline = limit ? now + e.allowed : now + std::chrono::hours(24 * 365);
    e.timed_out = false;
    e.stop_asked = false;
    e.watching = true;
    ++e.watch_generation;
    // Asleep towards an earlier deadline, the watchdog sees this pass when it wakes there.
    if (!e.watch_armed || e.deadline < e.watch_armed_until) e.watch_changed.notify_all();
  }
  uc_err err;
  uint32_t pc;
  bool timed_out, abandoned;
  for (;;) {
    err = uc_emu_start(e.uc, e.pc, kNeverReached, 0, 0);
    pc = read_reg(e.uc, UC_ARM_REG_PC);
    std::lock_guard<std::mutex> lock(e.watch_mutex);
    timed_out = e.timed_out;
    abandoned = e.abandoned;
    // A stop that the watchdog asked for just as an earlier pass ended stops this one
    // before its first instruction: it goes on from where it is.
    if (pc == e.pc && e.pending_fault.empty() && err == UC_ERR_OK && !timed_out && !abandoned) continue;
    e.watching = false;
    break;
  }
  if (!e.pending_fault.empty() || err != UC_ERR_OK) {
    stop_with(!e.pending_fault.empty() ? e.pending_fault : std::string(uc_strerror(err)) + " at " + hex(pc));
    return last_;
  }
  if (pc != kPassEndAddress) {
    // Stopped from outside: never resumed (see above).
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.allowed).count();
    stop_with(timed_out ? over_limit(std::to_string(ms) + " ms of processor time", pc)
                        : at_instruction(abandoned ? kStopFromMainCore : "an unexplained stop", pc));
    return last_;
  }
  // The pass-end routine only returns: done here, so the next run starts past it.
  e.pc = read_reg(e.uc, UC_ARM_REG_LR) & ~1u;
  return end_pass(read_reg(e.uc, UC_ARM_REG_R0));
}

}  // namespace gp2x::host
