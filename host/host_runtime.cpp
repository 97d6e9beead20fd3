/*
 * Holds the host layer's process-wide state: one Runtime behind an atomic pointer, built from the
 * environment on first use or by configure, which replaces an earlier start only after that
 * start's threads have ended. Quit requests come from SIGINT, SIGTERM or the window; the first one
 * prints a notice and arms a monotonic guard timer that ends a program that does not quit. On the
 * main thread, each point where time may move (poll, sleep_ns, frame_complete, advance_ns) ends in
 * take_shots_end_run_serve_window, which takes due screenshots, ends the run at its end time and
 * pumps the window. The free functions at the end are gp2x_host.h's controls, each forwarding to
 * runtime().
 */
#include "host/host_runtime.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_audio_sink.h"
#include "host/host_frontend.h"
#include "host/host_png.h"
#include "host/host_registers.h"
#include "host/host_second_core.h"

namespace gp2x::host {
namespace {

// Read without the lock on runtime()'s fast path; only ever stored or swapped while
// g_runtime_mutex is held.
std::atomic<Runtime*> g_runtime{nullptr};
std::mutex g_runtime_mutex;

// Guards logged_keys(), so log_once keeps one message per key across threads.
std::mutex g_log_mutex;
std::set<std::string>& logged_keys() {
  static std::set<std::string> keys;
  return keys;
}

// The request to quit: set from signal handlers, so a plain flag of the kind they may set.
// Its value says who asked (a signal number, or kWindowClosed).
volatile sig_atomic_t g_quit_request = 0;
// Negative, so it never matches a signal number, which is always positive.
constexpr int kWindowClosed = -1;
// The guard that ends a program still running some time after the request.
timer_t g_guard_timer;
// Stays false until take_quit_signals runs, or when timer_create failed; then no guard is ever
// armed.
bool g_guard_made = false;
volatile sig_atomic_t g_guard_ms = 0;
// Formatted ahead of time by reset_quit_request, because snprintf may not be called from the
// handler.
char g_guard_message[128];
size_t g_guard_message_length = 0;

// The main thread's starved time counted up to now: a busy machine's delays do not count
// against the guard, which is there for a program that does not end.
volatile uint64_t g_guard_starved_ns = 0;

// A one-shot timer: it_interval stays zero. For example, 2500 ms arrives as 2500000000 ns and
// becomes 2 s plus 500000000 ns.
void arm_guard(uint64_t ns) {
  itimerspec due{};
  due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
  due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  timer_settime(g_guard_timer, 0, &due, nullptr);
}

void guard_expired(int) {
  // Only async-signal-safe calls here.
  const uint64_t starved = waited_for_processor_ns(0);
  // When the main thread has waited for a processor more than 1 ms since the last arming, the
  // guard is armed again for exactly that extra time instead of ending the program; 30 ms of new
  // starved time gives 30 ms more.
  if (starved > g_guard_starved_ns + 1000000) {  // the guard's time again, for the time it waited
    const uint64_t more = starved - g_guard_starved_ns;
    g_guard_starved_ns = starved;
    return arm_guard(more);
  }
  // _exit skips destructors and atexit handlers, so the audio file is not finished and the window
  // is not closed.
  ssize_t written = ::write(STDERR_FILENO, g_guard_message, g_guard_message_length);
  (void)written;
  _exit(1);
}

// Also called from signal handlers.
void take_quit_request(int who) {
  // Only the first request counts: a later one neither prints again nor restarts the guard's time.
  if (g_quit_request) return;
  g_quit_request = who;
  // Told here rather than when the main thread next serves the window: the program may take
  // the request and end before that. A constant text and write() are safe in a signal handler.
  const char* told = who == kWindowClosed ? "gp2x host: window closed: the program is asked to quit\n"
                     : who == SIGINT      ? "gp2x host: interrupted (SIGINT): the program is asked to quit\n"
                                          : "gp2x host: SIGTERM: the program is asked to quit\n";
  ssize_t written = ::write(STDERR_FILENO, told, std::strlen(told));
  (void)written;
  if (!g_guard_made || g_guard_ms <= 0) return;
  // The starting point for guard_expired, so only starvation after the request extends the guard.
  g_guard_starved_ns = waited_for_processor_ns(0);
  arm_guard(static_cast<uint64_t>(g_guard_ms) * 1000000);
}

// A layer (re)started: no request, and the guard's time from the settings.
void reset_quit_request(uint32_t guard_ms) {
  const itimerspec off{};
  // Disarms a guard that the earlier start armed, so it cannot end the new start.
  if (g_guard_made) timer_settime(g_guard_timer, 0, &off, nullptr);
  g_quit_request = 0;
  g_guard_ms = static_cast<sig_atomic_t>(guard_ms);
  const int n = std::snprintf(g_guard_message, sizeof g_guard_message,
                              "gp2x host: the program did not quit within %g s of the request; ended\n",
                              guard_ms / 1000.0);
  // snprintf returns the length it wanted to write; a truncated message is clamped to the buffer
  // minus its terminator, and an encoding error leaves the message empty.
  g_guard_message_length = n > 0 ? std::min(static_cast<size_t>(n), sizeof g_guard_message - 1) : 0;
}

std::once_flag g_signals_taken;

}  // namespace

bool quit_requested() { return g_quit_request != 0; }

void request_quit() {
  // The guard's timer must exist before take_quit_request can arm it.
  take_quit_signals();  // the guard's timer
  take_quit_request(kWindowClosed);
}

void take_quit_signals() {
  std::call_once(g_signals_taken, [] {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    action.sa_handler = guard_expired;
    sigaction(SIGALRM, &action, nullptr);
    // A lambda with no captures converts to the plain function pointer that sa_handler holds.
    action.sa_handler = [](int signal) { take_quit_request(signal); };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    // Its expiry raises SIGALRM, which guard_expired handles.
    g_guard_made = timer_create(CLOCK_MONOTONIC, &event, &g_guard_timer) == 0;
  });
}

void log_once(const std::string& key, const std::string& message) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  // insert().second is false for a key seen before, so repeats print nothing.
  if (logged_keys().insert(key).second) std::fprintf(stderr, "gp2x host: %s\n", message.c_str());
}

void fail(const std::string& message) {
  std::fprintf(stderr, "gp2x host: %s\n", message.c_str());
  // _exit does not flush stdio, so every stream is flushed by hand first.
  std::fflush(nullptr);
  _exit(2);
}

Runtime::Runtime(const Settings& s) : settings_(s) {
  // Runs first, so a request or armed guard left by an earlier start does not carry over.
  reset_quit_request(s.quit_guard_ms);
  fb_format_.bpp = s.fb_bpp;
  fb_format_.green_length = s.fb_green_length;
  fb_format_.xres_virtual = s.fb_xres_virtual;
  // A format larger than kFramebufferCapacity, or a virtual width narrower than the screen, is
  // fatal.
  if (fb_format_.size() > kFramebufferCapacity || fb_format_.xres_virtual < kScreenWidth)
    fail("framebuffer format does not fit the emulated framebuffer");
  clock_.reset(s.virtual_clock, s.blocked_ms);
  // A negative until_ms means no end time; milliseconds become nanoseconds, so 1500 ms gives
  // 1500000000 ns.
  if (s.until_ms >= 0)
    clock_.end_at(static_cast<uint64_t>(s.until_ms) * 1000000, [this] { take_shots_end_run_serve_window(); });
  battery_.store(s.battery);
  // Runtime inherits TimeKeeper privately, so only its own members can make this conversion and
  // hand themselves to the registers.
  TimeKeeper& time = *this;
  // Made after the clock, input, settings and format it refers to, and before anything that reads
  // registers.
  registers_ = std::make_unique<Registers>(clock_, input_, settings_, fb_format_, time);
  second_core_pace(s.virtual_clock, s.core_idle_ms);
  if (!s.script_path.empty()) read_script();
  if (!s.shots_dir.empty()) {
    std::error_code made;
    // Errors go into `made` rather than being thrown; stat then finds whether the folder exists
    // and reports made's message if it does not.
    std::filesystem::create_directories(s.shots_dir, made);
    struct stat st {};
    if (::stat(s.shots_dir.c_str(), &st) != 0)
      fail("cannot write screenshots to \"" + s.shots_dir + "\": " + made.message());
    if (!S_ISDIR(st.st_mode)) fail("cannot write screenshots to \"" + s.shots_dir + "\": not a folder");
    // Writing files needs both write and search permission on the folder.
    if (::access(s.shots_dir.c_str(), W_OK | X_OK) != 0)
      fail("cannot write screenshots to \"" + s.shots_dir + "\": " + std::strerror(errno));
    // Sorted so schedule_next_shot can walk the list forward with next_shot_at_.
    std::sort(settings_.shot_at_ms.begin(), settings_.shot_at_ms.end());
    schedule_next_shot(0);
  }
  if (!s.headless) {
    std::string error;
    frontend_ = make_sdl_window(s.scale, &error);
    if (!frontend_) fail(error);
  }
  make_audio_sink();
}

void Runtime::read_script() {
  const std::string& path = settings_.script_path;
  // A folder opens as a stream that reads nothing: it would pass for an empty script.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    fail("cannot read the button script \"" + path + "\": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read the button script \"" + path + "\": " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ScriptEvent> events;
  std::string error;
  if (!parse_button_script(text.str(), &events, &error)) fail("button script \"" + path + "\" " + error);
  input_.set_script(std::move(events));
}

// The sink is chosen here, on the thread that starts the layer: SDL wants its subsystems
// started from the main thread, not from the program's sound writer.
void Runtime::make_audio_sink() {
  const Settings& s = settings_;
  // An explicit "wav", or no choice with a wav path, gives a wav sink, and its failure is fatal.
  // "sdl", or no choice with a window, gives an SDL sink whose failure is only logged. "capture"
  // gives a CaptureSink. Anything else falls back to the null sink.
  if (s.audio == "wav" || (s.audio.empty() && !s.wav_path.empty())) {
    std::string error;
    sink_ = make_wav_sink(s.wav_path, &error);
    if (!sink_) fail(error);
  } else if (s.audio == "sdl" || (s.audio.empty() && !s.headless)) {
    std::string error;
    sink_ = make_sdl_sink(&error);
    sound_card_ = sink_ != nullptr;
    if (!sink_) log_once("sdl audio", error + ": no sound");
  } else if (s.audio == "capture") {
    sink_ = std::make_unique<CaptureSink>();
  }
  if (!sink_) sink_ = make_null_sink();
}

Runtime::~Runtime() { devices_.close_all(); }

std::shared_ptr<Device> Runtime::open_device(const std::string& path, int flags, bool* is_device) {
  *is_device = true;
  if (path == "/dev/fb0") return make_framebuffer_device(0, fb_format_);
  if (path == "/dev/fb1") return make_framebuffer_device(1, fb_format_);
  if (path == "/dev/mem") return make_memory_device();
  if (path == "/dev/batt") return make_battery_device(battery_);
  if (path == "/dev/dsp")
    return make_dsp_device(flags, DspParts{clock_, *this, sink_.get(), settings_.dsp, settings_.dsp_fragment_size,
                                           settings_.dsp_fragments, dsp_open_});
  *is_device = false;
  return nullptr;
}

void Runtime::record_chdir(const std::string& path) {
  std::lock_guard<std::mutex> lock(handover_mutex_);
  chdir_recorded_ = path;
}

std::string Runtime::recorded_chdir() {
  std::lock_guard<std::mutex> lock(handover_mutex_);
  return chdir_recorded_;
}

void Runtime::thread_starts() {
  std::lock_guard<std::mutex> lock(threads_mutex_);
  ++threads_;
}

void Runtime::thread_ends() {
  std::lock_guard<std::mutex> lock(threads_mutex_);
  --threads_;
  threads_changed_.notify_all();
}

bool Runtime::close_and_wait_for_threads(uint32_t ms, int* still_running) {
  // Closing first lets a thread blocked in a device write return and end.
  devices_.close_all();
  std::unique_lock<std::mutex> lock(threads_mutex_);
  // With the predicate, wait_for returns on a timeout as well as when threads_ reaches zero, so
  // the count is checked again after it.
  threads_changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return threads_ == 0; });
  *still_running = threads_;
  return threads_ == 0;
}

Runtime& runtime() {
  // Double-checked: the acquire load pairs with the release store below. The second check under
  // the lock ensures that only one thread builds the Runtime.
  if (Runtime* rt = g_runtime.load(std::memory_order_acquire)) return *rt;
  std::lock_guard<std::mutex> lock(g_runtime_mutex);
  if (!g_runtime.load()) {
    Settings s;
    std::string error;
    if (!settings_from_env(&s, &error)) fail(error);
    g_runtime.store(new Runtime(s), std::memory_order_release);
  }
  return *g_runtime.load();
}

void configure(const Settings& s) {
  take_quit_signals();  // a test stands for a console program
  std::lock_guard<std::mutex> lock(g_runtime_mutex);
  if (Runtime* old = g_runtime.load()) {
    // Threads of the earlier start may still reach its clock and devices: it goes only
    // once they have ended.
    // The wait is long and fixed, not the clock's window: a thread that a busy machine
    // keeps from a processor still ends, and only one that never ends is refused.
    constexpr uint32_t kEarlierThreadsMayTakeMs = 10000;
    int running = 0;
    if (!old->close_and_wait_for_threads(kEarlierThreadsMayTakeMs, &running))
      fail("configure: " + std::to_string(running) +
           " thread(s) of the earlier start still run; they must end before the layer starts again");
    // g_runtime is null while the old start is deleted; a caller of runtime() then blocks on the
    // mutex until the new start is stored.
    delete g_runtime.exchange(nullptr);
  }
  g_runtime.store(new Runtime(s), std::memory_order_release);
}

void Runtime::take_shots_end_run_serve_window() {
  // Every other thread returns at once, so shots, the end of the run and window events are all
  // handled on the main thread.
  if (!Clock::on_main_thread()) return;
  const uint64_t now = clock_.now_ns();
  take_due_shots(now);
  if (settings_.until_ms >= 0 && now >= static_cast<uint64_t>(settings_.until_ms) * 1000000) {
    std::fprintf(stderr, "gp2x host: run ended at %lld ms\n", static_cast<long long>(settings_.until_ms));
    // Does not return.
    end_run(0);
  }
  if (frontend_) {
    switch (frontend_->pump()) {
      case Frontend::Event::kQuit:
        request_quit();
        break;
      case Frontend::Event::kScreenshot: {
        char name[48];
        // Named from now in milliseconds, zero-padded to 8 digits: 1234 ms gives
        // shot-00001234.png.
        std::snprintf(name, sizeof name, "shot-%08llu.png", static_cast<unsigned long long>(now / 1000000));
        const std::string path = (settings_.shots_dir.empty() ? std::string(".") : settings_.shots_dir) + "/" + name;
        std::string error;
        // Said as a path the player can open from wherever play.sh was typed.
        std::error_code unknown;
        const std::filesystem::path shown = std::filesystem::absolute(path, unknown).lexically_normal();
        if (save_screenshot(path, &error))
          std::fprintf(stderr, "gp2x host: screenshot %s\n", unknown ? path.c_str() : shown.c_str());
        else std::fprintf(stderr, "gp2x host: %s\n", error.c_str());
        break;
      }
      case Frontend::Event::kNone:
        break;
    }
  }
}

void Runtime::poll() {
  // Another thread's read costs it the same virtual time, which it waits for in lock-step.
  if (!Clock::on_main_thread()) {
    // With a real clock a poll off the main thread costs nothing and returns at once.
    if (clock_.is_virtual()) clock_.wait_until(later(clock_.now_ns(), settings_.poll_ns));
    return;
  }
  clock_.advance(settings_.poll_ns);
  take_shots_end_run_serve_window();
}

int Runtime::shown_framebuffer() const { return registers_->shown_framebuffer(); }

void Runtime::frame_complete() {
  if (!Clock::on_main_thread()) return;
  input_.frame_done();
  if (frontend_) frontend_->present(framebuffer_memory(shown_framebuffer()), fb_format_);
  second_core_nudge();
  take_shots_end_run_serve_window();
}

void Runtime::sleep_ns(uint64_t ns) {
  clock_.wait_until(later(clock_.now_ns(), ns));
  take_shots_end_run_serve_window();
}

void Runtime::schedule_next_shot(uint64_t after_ns) {
  uint64_t next = UINT64_MAX;
  const auto& at = settings_.shot_at_ms;
  while (next_shot_at_ < at.size() && at[next_shot_at_] * 1000000ull < after_ns) ++next_shot_at_;
  if (next_shot_at_ < at.size()) next = at[next_shot_at_] * 1000000ull;
  if (settings_.shot_every_ms) {
    const uint64_t every = settings_.shot_every_ms * 1000000ull;
    next = std::min(next, (after_ns / every + 1) * every);
  }
  // UINT64_MAX when no listed or periodic shot remains, so take_due_shots never fires.
  next_shot_ns_ = next;
}

void Runtime::take_due_shots(uint64_t now) {
  // One large step of time writes every shot passed, each named by its due time rather than now.
  // Rescheduling from due + 1 keeps the shot just taken from being taken again.
  while (next_shot_ns_ <= now) {
    const uint64_t due = next_shot_ns_;
    char name[48];
    std::snprintf(name, sizeof name, "/shot-%08llu.png", static_cast<unsigned long long>(due / 1000000));
    std::string error;
    if (!save_screenshot(settings_.shots_dir + name, &error)) fail(error);
    schedule_next_shot(due + 1);
  }
}

std::vector<uint8_t> Runtime::screen_rgb() const {
  // Three bytes per pixel, row by row.
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  framebuffer_to_rgb(framebuffer_memory(shown_framebuffer()), fb_format_, rgb.data());
  return rgb;
}

bool Runtime::save_screenshot(const std::string& path, std::string* error) {
  const std::vector<uint8_t> rgb = screen_rgb();
  return write_png(path, rgb.data(), kScreenWidth, kScreenHeight, error);
}

CapturedAudio Runtime::take_captured_audio() {
  CapturedAudio out;
  if (settings_.audio != "capture") return out;
  AudioFormat format;
  // Valid because make_audio_sink makes a CaptureSink exactly when audio is "capture".
  static_cast<CaptureSink*>(sink_.get())->take(&format, &out.bytes);
  out.rate = format.rate;
  out.bits = format.bits;
  out.channels = format.channels;
  return out;
}

void Runtime::finish() {
  // exchange makes the second and later calls return at once, so end_run after finish does nothing
  // twice.
  if (finished_.exchange(true)) return;
  sink_->finish();
  frontend_.reset();
}

void Runtime::end_run(int code) {
  finish();
  std::fflush(nullptr);
  _exit(code);
}

// Controls of gp2x_host.h.

const Settings& settings() { return runtime().settings(); }
// Like the other controls, it builds the runtime from the environment if none exists yet.
uint64_t now_ns() { return runtime().clock().now_ns(); }
void advance_ns(uint64_t ns) {
  Runtime& rt = runtime();
  rt.clock().advance(ns);
  rt.take_shots_end_run_serve_window();
}
void set_timer(uint32_t count) { runtime().registers().set_timer(count); }
int waiting_threads() { return runtime().clock().waiting_threads(); }
void set_buttons(uint32_t pressed) { runtime().set_held(pressed); }
void set_script(std::vector<ScriptEvent> events) { runtime().set_script(std::move(events)); }
void set_battery(uint16_t reading) { runtime().set_battery(reading); }
// Goes straight to the framebuffer memory without reaching runtime().
uint8_t* framebuffer(int index) { return framebuffer_memory(index); }
uint32_t framebuffer_phys(int index) { return framebuffer_phys_address(index); }
int shown_framebuffer() { return runtime().shown_framebuffer(); }
std::vector<uint8_t> screen_rgb() { return runtime().screen_rgb(); }
// Reads the second core's memory base directly, without reaching runtime().
uint8_t* second_core_memory() { return second_core_memory_base(); }
std::vector<RegisterWrite> second_core_writes() { return runtime().registers().control_writes(); }
void set_second_core_observer(RegisterObserver observer) {
  runtime().registers().set_control_observer(std::move(observer));
}
bool sound_card() { return runtime().sound_card(); }
CapturedAudio take_captured_audio() { return runtime().take_captured_audio(); }
std::string recorded_chdir() { return runtime().recorded_chdir(); }

}  // namespace gp2x::host
