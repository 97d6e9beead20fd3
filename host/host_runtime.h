// The state of the host layer, one per program, created from the environment on the first
// call into the seam (or by gp2x::host::configure in tests).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/gp2x_host.h"
#include "host/host_device.h"
#include "host/host_clock.h"
#include "host/host_framebuffer.h"
#include "host/host_input.h"
#include "host/host_settings.h"

namespace gp2x::host {

class Frontend;
class AudioSink;
class Registers;

// One start of the layer. It makes the clock, the buttons, the registers and each device
// with what that part uses; only the seam's entry points (host_seam.cpp) and the controls
// of gp2x_host.h reach it, through runtime().
class Runtime final : private TimeKeeper {
 public:
  explicit Runtime(const Settings& settings);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const Settings& settings() const { return settings_; }
  Clock& clock() { return clock_; }
  Registers& registers() { return *registers_; }
  DeviceTable& devices() { return devices_; }
  // The device behind a path, made with what it uses, or null (errno set) when the path is
  // a device that cannot be opened now; *is_device tells whether the path is one of ours.
  std::shared_ptr<Device> open_device(const std::string& path, int flags, bool* is_device);

  // The main thread after time may have moved (a sleep, a poll, a join or a lock, a wait in
  // a sound write, a completed frame): takes the screenshots due, ends the run once its end
  // time has come, and serves the window. It does not return when it ends the run, nor when
  // a screenshot cannot be written (exit code 2). Nothing on another thread.
  void take_shots_end_run_serve_window() override;
  // A read that programs spin on: costs a little virtual time (Settings::poll_ns).
  void poll() override;
  // The program completed a frame (gp2x::frame_complete): the window shows it, the
  // frame's reads of the buttons are over and an idle second core looks for work.
  void frame_complete();
  int shown_framebuffer() const;
  // Sleeps of the program (all threads).
  void sleep_ns(uint64_t ns);

  // Ends the run: the audio is finished, the window closed, stdio flushed. Code 0 is a
  // clean end (run-end time, window closed, hand-over to another program).
  [[noreturn]] void end_run(int code);
  // Finishes the audio file and closes the window, as at the end of a run.
  void finish();
  // The screen as a PNG file.
  bool save_screenshot(const std::string& path, std::string* error);
  // The screen as 320x240 RGB bytes.
  std::vector<uint8_t> screen_rgb() const;

  void set_battery(uint16_t reading) { battery_.store(reading); }
  // The buttons a test or the window holds; a test's script from now on.
  void set_held(uint32_t buttons) { input_.set_held(buttons); }
  void set_script(std::vector<ScriptEvent> events) { input_.set_script(std::move(events)); }
  bool sound_card() const { return sound_card_; }
  // With Settings::audio "capture": what "/dev/dsp" received since the last call.
  CapturedAudio take_captured_audio();

  // The hand-over: a directory change of the console's folders, kept; a program that said
  // it could not start (its hand-over then ends the run with exit code 1).
  void record_chdir(const std::string& path);
  std::string recorded_chdir();
  void mark_start_failed() { start_failed_.store(true); }
  bool start_failed() const { return start_failed_.load(); }

  // The program's threads of this start (gp2x::Thread), from before each runs to its end.
  void thread_starts();
  void thread_ends();
  // Closes the devices (a thread waiting in a write returns) and waits up to ms of real
  // time until no thread of this start runs; false when some still do.
  bool close_and_wait_for_threads(uint32_t ms, int* still_running);

 private:
  void take_due_shots(uint64_t now);
  void schedule_next_shot(uint64_t after_ns);
  void read_script();
  void make_audio_sink();

  Settings settings_;
  FbFormat fb_format_;
  Clock clock_;
  Input input_;
  std::unique_ptr<Registers> registers_;
  std::atomic<uint16_t> battery_{1000};
  std::mutex handover_mutex_;
  std::string chdir_recorded_;
  std::atomic<bool> start_failed_{false};
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<AudioSink> sink_;
  bool sound_card_ = false;
  std::atomic<bool> dsp_open_{false};
  uint64_t next_shot_ns_ = UINT64_MAX;
  size_t next_shot_at_ = 0;
  std::atomic<bool> finished_{false};
  std::mutex threads_mutex_;
  std::condition_variable threads_changed_;
  int threads_ = 0;
  // Last: its descriptors are closed first, while what the devices use still stands.
  DeviceTable devices_;
};

Runtime& runtime();

// The request to quit (SIGINT, SIGTERM, the window closed): the program is to leave through
// its own quit path; one that has not ended Settings::quit_guard_ms (real time) after the
// first request is ended with a message and exit code 1. Starting the layer again clears it.
bool quit_requested();
void request_quit();
// From now on SIGINT and SIGTERM ask the program to quit. Taken when a program opens one of
// the console's devices (a console program) and by configure (tests); a tool that only
// reads and writes files keeps the system's own Ctrl+C.
void take_quit_signals();

// Prints a message about the host layer once per key (unknown registers, odd requests).
void log_once(const std::string& key, const std::string& message);
// Prints a message and ends the run with code 2 (bad settings, script or folder).
[[noreturn]] void fail(const std::string& message);

}  // namespace gp2x::host
