// The recompiler's engine of host_emulated_arm.h (Debian's libdynarmic, an ARMv4T core).
//
// Loads and stores go straight to the core's memory through a page table. Only the first
// page (read-only to the core) and the addresses outside the memory go through the calls
// below, which check them. The pass end is caught where the code is read: the recompiler is
// handed a software interrupt in place of the routine's return, so a pass ends at a block's
// end, with every instruction before it counted.
//
// The recompiler counts the instructions it runs (its ticks) for free, block by block, and
// stops exactly at a block's end when a run's ticks are spent. So the pass limit counts
// instructions, and a run that stops for the limit or for a look at abandon() goes on
// exactly where it stopped.
#include <dynarmic/interface/A32/a32.h>
#include <dynarmic/interface/A32/config.h>
#include <dynarmic/interface/A32/coprocessor.h>
#include <dynarmic/interface/halt_reason.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>

#include "host/host_emulated_arm.h"
#include "host/host_emulated_arm_engine.h"

namespace gp2x::host {
namespace {

using namespace emulated_arm;
using Dynarmic::HaltReason;
using Dynarmic::A32::VAddr;

// The software interrupt read in place of the pass end's return (`swi 0x940`).
constexpr uint32_t kPassEndCall = 0xEF000940;
// Why a run stopped, beside its ticks running out.
constexpr HaltReason kHaltPassEnd = HaltReason::UserDefined1, kHaltFault = HaltReason::UserDefined2,
                     kHaltAbandon = HaltReason::UserDefined3;
// Ticks per run at most: a run that ends on them looks whether the core was abandoned (a
// halt asked for just before a run starts may be lost) and goes on. A tick is an
// instruction, and 2^24 of them take a small part of a second on a PC (bench_pellax_audio's
// BM_ImageBlock gives how fast the core runs).
constexpr uint64_t kTicksPerRun = 1u << 24;

// The system control coprocessor (15) as the start-up sees it: each register keeps what is
// written to it. The protection unit and the caches have nothing to do here: the memory is
// the core's alone, and the recompiler keeps the code it translated (the header says why).
class SystemControl final : public Dynarmic::A32::Coprocessor {
  using Reg = Dynarmic::A32::CoprocReg;

 public:
  std::optional<Callback> CompileInternalOperation(bool, unsigned, Reg, Reg, Reg, unsigned) override {
    return std::nullopt;
  }
  CallbackOrAccessOneWord CompileSendOneWord(bool two, unsigned opc1, Reg crn, Reg crm, unsigned opc2) override {
    return word(two, opc1, crn, crm, opc2);
  }
  CallbackOrAccessTwoWords CompileSendTwoWords(bool, unsigned, Reg) override { return {}; }
  CallbackOrAccessOneWord CompileGetOneWord(bool two, unsigned opc1, Reg crn, Reg crm, unsigned opc2) override {
    return word(two, opc1, crn, crm, opc2);
  }
  CallbackOrAccessTwoWords CompileGetTwoWords(bool, unsigned, Reg) override { return {}; }
  std::optional<Callback> CompileLoadWords(bool, bool, Reg, std::optional<std::uint8_t>) override {
    return std::nullopt;
  }
  std::optional<Callback> CompileStoreWords(bool, bool, Reg, std::optional<std::uint8_t>) override {
    return std::nullopt;
  }
  uint32_t value(uint32_t crn, uint32_t crm, uint32_t opc2) const {
    return crn < 16 && crm < 16 && opc2 < 8 ? registers_[crn][crm][opc2] : 0;
  }

 private:
  // MCR2/MRC2 and a nonzero first opcode are not the ARMv4T's: undefined.
  CallbackOrAccessOneWord word(bool two, unsigned opc1, Reg crn, Reg crm, unsigned opc2) {
    if (two || opc1) return {};
    return &registers_[static_cast<size_t>(crn)][static_cast<size_t>(crm)][opc2 & 7];
  }
  uint32_t registers_[16][16][8] = {};
};

}  // namespace

struct EmulatedArm::Engine final : Dynarmic::A32::UserCallbacks {
  using Pages = std::array<std::uint8_t*, Dynarmic::A32::UserConfig::NUM_PAGE_TABLE_ENTRIES>;

  explicit Engine(EmulatedArm& owner) : arm(owner) {}
  EmulatedArm& arm;
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  std::unique_ptr<Pages> pages;
  std::shared_ptr<SystemControl> system_control = std::make_shared<SystemControl>();
  std::unique_ptr<Dynarmic::A32::Jit> jit;
  // The run under way: its ticks, the ticks it has used, a fault it met.
  uint64_t run_ticks = 0, used = 0;
  std::string pending_fault;
  std::atomic<bool> abandoned{false};

  uint32_t pc() const { return jit->Regs()[15]; }
  // A fault met inside a run: noted, and the run stops at the end of the instruction.
  void fail(std::string what) {
    if (pending_fault.empty()) pending_fault = std::move(what);
    jit->HaltExecution(kHaltFault);
  }
  // A bad access: the run stops right after it, with the PC at the instruction that made it
  // (check_halt_on_memory_access), which names it once the run has returned.
  void fail_access(const char* what, VAddr address, int bytes) {
    if (pending_fault.empty() && !pending_access) pending_access = PendingAccess{what, address, bytes};
    jit->HaltExecution(HaltReason::MemoryAbort);
  }
  struct PendingAccess {
    const char* what;
    VAddr address;
    int bytes;
  };
  std::optional<PendingAccess> pending_access;
  bool inside(VAddr address, size_t bytes) const { return address < size && bytes <= size - address; }

  template <typename T>
  T read(VAddr address) {
    T value = 0;
    if (!inside(address, sizeof value)) fail_access(kReadOutside, address, int(sizeof value));
    else std::memcpy(&value, memory + address, sizeof value);
    return value;
  }
  template <typename T>
  void write(VAddr address, T value) {
    if (!inside(address, sizeof value)) fail_access(kWriteOutside, address, int(sizeof value));
    else if (address < kProtectedBytes) fail_access(kWriteProtected, address, int(sizeof value));
    else std::memcpy(memory + address, &value, sizeof value);
  }

  std::optional<std::uint32_t> MemoryReadCode(VAddr address) override {
    ++arm.translations_;
    if (address == kPassEndAddress) return kPassEndCall;
    if (!inside(address, 4)) return std::nullopt;  // NoExecuteFault, below
    return read<uint32_t>(address);
  }
  std::uint8_t MemoryRead8(VAddr a) override { return read<uint8_t>(a); }
  std::uint16_t MemoryRead16(VAddr a) override { return read<uint16_t>(a); }
  std::uint32_t MemoryRead32(VAddr a) override { return read<uint32_t>(a); }
  std::uint64_t MemoryRead64(VAddr a) override { return read<uint64_t>(a); }
  void MemoryWrite8(VAddr a, std::uint8_t v) override { write(a, v); }
  void MemoryWrite16(VAddr a, std::uint16_t v) override { write(a, v); }
  void MemoryWrite32(VAddr a, std::uint32_t v) override { write(a, v); }
  void MemoryWrite64(VAddr a, std::uint64_t v) override { write(a, v); }

  void InterpreterFallback(VAddr address, size_t) override {
    fail("an instruction the recompiler cannot run at " + hex(address));
  }
  void CallSVC(std::uint32_t number) override {
    // The interrupt's own address: the recompiler has moved the PC past it.
    const uint32_t at = pc() - 4;
    if (at == kPassEndAddress && number == (kPassEndCall & 0xFFFFFF)) jit->HaltExecution(kHaltPassEnd);
    else fail("a software interrupt at " + hex(at));
  }
  void ExceptionRaised(VAddr address, Dynarmic::A32::Exception exception) override {
    using Dynarmic::A32::Exception;
    switch (exception) {
      case Exception::NoExecuteFault: fail(access_fault(kJumpOutside, address, 4, address)); break;
      case Exception::UndefinedInstruction:
      case Exception::UnpredictableInstruction:
      case Exception::DecodeError: fail(undefined_instruction(address)); break;
      default: fail(exception_fault(unsigned(exception), address)); break;
    }
  }

  void AddTicks(std::uint64_t ticks) override {
    used += ticks;
    if (arm.counting_) arm.instructions_ += ticks;
  }
  std::uint64_t GetTicksRemaining() override { return run_ticks > used ? run_ticks - used : 0; }
  // The pass end's interrupt stands for the routine that the host carries out: no tick.
  std::uint64_t GetTicksForCode(bool, VAddr address, std::uint32_t) override {
    return address == kPassEndAddress ? 0 : 1;
  }
};

EmulatedArm::EmulatedArm() = default;
EmulatedArm::~EmulatedArm() = default;

bool EmulatedArm::open(uint8_t* memory, uint32_t size) {
  engine_ = std::make_unique<Engine>(*this);
  Engine& e = *engine_;
  e.memory = memory;
  e.size = size;
  e.pages = std::make_unique<Engine::Pages>();
  // The first page is left out: the calls above check that it is only read.
  for (uint32_t page = kProtectedBytes; page < size; page += kProtectedBytes) (*e.pages)[page / kProtectedBytes] = memory + page;
  Dynarmic::A32::UserConfig config;
  config.callbacks = &e;
  config.arch_version = Dynarmic::A32::ArchVersion::v4T;
  config.page_table = e.pages.get();
  // An access that straddles two pages goes through the calls, which check the last page's
  // end; an access within a page cannot leave the memory.
  config.detect_misaligned_access_via_page_table = 16 | 32 | 64;
  config.only_detect_misalignment_via_page_table_on_page_boundary = true;
  // A fault stops the core at the instruction that made it, naming that instruction.
  config.check_halt_on_memory_access = true;
  config.always_little_endian = true;
  config.coprocessors[15] = e.system_control;
  config.code_cache_size = 16u << 20;
  e.jit = std::make_unique<Dynarmic::A32::Jit>(config);
  e.jit->Regs().fill(0);
  e.jit->SetCpsr(0x000000D3);  // supervisor mode, interrupts off, as after a reset
  return true;
}

void EmulatedArm::count_instructions(bool on) { counting_ = on; }
uint32_t EmulatedArm::reg(int n) const { return engine_ && n >= 0 && n < 16 ? engine_->jit->Regs()[size_t(n)] : 0; }
uint32_t EmulatedArm::system_control(uint32_t crn, uint32_t crm, uint32_t opc2) const {
  return engine_ ? engine_->system_control->value(crn, crm, opc2) : 0;
}

void EmulatedArm::abandon() {
  if (!engine_) return;
  engine_->abandoned = true;
  engine_->jit->HaltExecution(kHaltAbandon);
}

EmulatedArm::Pass EmulatedArm::run_pass(uint64_t limit) {
  if (!engine_) return Pass::kFault;
  Engine& e = *engine_;
  if (over_) return last_;
  e.pending_fault.clear();
  e.pending_access.reset();
  uint64_t spent = 0;
  for (;;) {
    if (e.abandoned) {
      stop_with(at_instruction(kStopFromMainCore, e.pc()));
      return last_;
    }
    if (limit && spent >= limit) {
      stop_with(over_limit(std::to_string(limit) + " instructions", e.pc()));
      return last_;
    }
    e.used = 0;
    e.run_ticks = limit ? std::min(kTicksPerRun, limit - spent) : kTicksPerRun;
    const HaltReason why = e.jit->Run();
    spent += e.used;
    if (e.pending_access) {
      stop_with(access_fault(e.pending_access->what, e.pending_access->address, e.pending_access->bytes, e.pc()));
      return last_;
    }
    if (!e.pending_fault.empty()) {
      stop_with(e.pending_fault);
      return last_;
    }
    if (Has(why, kHaltPassEnd)) break;
  }
  // The pass-end routine only returns: done here, so the next run starts past it.
  e.jit->Regs()[15] = e.jit->Regs()[14] & ~1u;
  return end_pass(e.jit->Regs()[0]);
}

}  // namespace gp2x::host
