#include "host/host_settings.h"

#include <cstdlib>
#include <cstring>

namespace gp2x::host {
namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// Decimal digits, or hexadecimal after "0x": a leading 0 is no octal prefix, since a
// person writing 0100 means a hundred.
bool parse_u64(const char* text, uint64_t max, uint64_t* out) {
  if (!text || !*text) return false;
  unsigned base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
    if (!*text) return false;
  }
  uint64_t v = 0;
  for (const char* c = text; *c; ++c) {
    unsigned digit;
    if (*c >= '0' && *c <= '9') digit = static_cast<unsigned>(*c - '0');
    else if (base == 16 && *c >= 'a' && *c <= 'f') digit = static_cast<unsigned>(*c - 'a' + 10);
    else if (base == 16 && *c >= 'A' && *c <= 'F') digit = static_cast<unsigned>(*c - 'A' + 10);
    else return false;
    if (digit > max || v > (max - digit) / base) return false;
    v = v * base + digit;
  }
  *out = v;
  return true;
}

bool parse_bool(const char* text, bool* out) {
  if (!std::strcmp(text, "1") || !std::strcmp(text, "yes") || !std::strcmp(text, "true")) {
    *out = true;
    return true;
  }
  if (!std::strcmp(text, "0") || !std::strcmp(text, "no") || !std::strcmp(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}

// The rows read here, by name: a name the table lacks does not compile.
constexpr const SettingRow& kHeadless = setting_row("GP2X_HEADLESS");
constexpr const SettingRow& kClock = setting_row("GP2X_CLOCK");
constexpr const SettingRow& kScale = setting_row("GP2X_SCALE");
constexpr const SettingRow& kTimerStart = setting_row("GP2X_TIMER_START");
constexpr const SettingRow& kEpoch = setting_row("GP2X_EPOCH");
constexpr const SettingRow& kPollNs = setting_row("GP2X_POLL_NS");
constexpr const SettingRow& kBattery = setting_row("GP2X_BATTERY");
constexpr const SettingRow& kAudio = setting_row("GP2X_AUDIO");
constexpr const SettingRow& kShotAt = setting_row("GP2X_SHOT_AT");
constexpr const SettingRow& kShotEvery = setting_row("GP2X_SHOT_EVERY");
constexpr const SettingRow& kUntil = setting_row("GP2X_UNTIL");
// Every number the table takes fits where it is kept.
static_assert(kScale.max <= INT32_MAX && kTimerStart.max <= UINT32_MAX && kEpoch.max <= INT64_MAX);
static_assert(kPollNs.min >= 1 && kPollNs.max <= UINT32_MAX && kBattery.max <= UINT16_MAX);
static_assert(kShotAt.max <= UINT32_MAX && kShotEvery.max <= UINT32_MAX);
static_assert(kUntil.max <= INT64_MAX / 1000000, "the end of a run is kept in nanoseconds, in 64 bits");

// Whether TEXT is one of the row's words.
bool is_word(const SettingRow& row, const char* text) {
  const std::string words = std::string(",") + row.words + ",";
  return words.find(std::string(",") + text + ",") != std::string::npos && !std::strchr(text, ',');
}

// A number the row takes: within its range, written as parse_u64 reads it.
bool in_range(const SettingRow& row, const char* text, uint64_t* out) {
  return parse_u64(text, row.max, out) && *out >= row.min;
}

// What a bad value of the row's setting should have been, as the table's header says:
// "a or b" for the words, "WHAT from MIN to MAX" for a number (after the words where it
// takes words too), and that with ", separated by commas" for a list.
std::string expected(const SettingRow& row) {
  std::string words = row.words;
  if (const size_t last = words.rfind(','); last != std::string::npos) words.replace(last, 1, " or ");
  for (size_t comma = words.find(','); comma != std::string::npos; comma = words.find(',', comma + 2))
    words.replace(comma, 1, ", ");
  if (row.kind == SettingKind::kFlag || row.kind == SettingKind::kWords) return words;
  std::string range = std::string(row.what) + " from " + std::to_string(row.min) + " to " + std::to_string(row.max);
  if (row.kind == SettingKind::kList) range += ", separated by commas";
  return words.empty() ? range : words + " or " + range;
}

}  // namespace

std::string setting_name(const std::string& variable) {
  // "GP2X_SCALE=--scale GP2X_UNTIL=--until ...", as play.sh's option reader writes it.
  const char* names = env("GP2X_OPTION_NAMES");
  if (!names) return variable;
  const std::string list = names, key = variable + "=";
  for (size_t pos = 0; pos < list.size();) {
    size_t end = list.find(' ', pos);
    if (end == std::string::npos) end = list.size();
    if (list.compare(pos, key.size(), key) == 0 && pos + key.size() < end)
      return list.substr(pos + key.size(), end - pos - key.size());
    pos = end + 1;
  }
  return variable;
}

bool settings_from_env(Settings* out, std::string* error) {
  Settings s;
  s.lock_folder = true;  // a game, started with settings or none
  auto bad = [&](const SettingRow& row, const char* value) {
    const std::string shown = setting_name(row.variable);
    *error = shown + (shown == row.variable ? "=\"" : " \"") + value + "\": expected " + expected(row);
    return false;
  };
  // A number of the row's range into *v when its variable is set; *v stays as it is when not.
  auto number = [&](const SettingRow& row, uint64_t* v) {
    const char* t = env(row.variable);
    return !t || in_range(row, t, v) || bad(row, t);
  };

  if (const char* t = env(kHeadless.variable); t && !parse_bool(t, &s.headless)) return bad(kHeadless, t);
  s.virtual_clock = s.headless;
  if (const char* t = env(kClock.variable)) {
    if (!is_word(kClock, t)) return bad(kClock, t);
    s.virtual_clock = !std::strcmp(t, "virtual");
  }
  uint64_t v = static_cast<uint64_t>(s.scale);
  if (!number(kScale, &v)) return false;
  s.scale = static_cast<int>(v);
  v = s.timer_start;
  if (!number(kTimerStart, &v)) return false;
  s.timer_start = static_cast<uint32_t>(v);
  v = static_cast<uint64_t>(s.epoch_seconds);
  if (!number(kEpoch, &v)) return false;
  s.epoch_seconds = static_cast<int64_t>(v);
  v = s.poll_ns;
  if (!number(kPollNs, &v)) return false;
  s.poll_ns = static_cast<uint32_t>(v);
  if (const char* t = env(kBattery.variable)) {
    if (is_word(kBattery, t)) s.battery = 1000;  // "full"
    else if (!in_range(kBattery, t, &v)) return bad(kBattery, t);
    else s.battery = static_cast<uint16_t>(v);
  }
  if (const char* t = env(kAudio.variable)) {
    if (!is_word(kAudio, t)) return bad(kAudio, t);
    s.audio = t;
  }
  if (const char* t = env("GP2X_WAV")) s.wav_path = t;
  if (s.audio == "wav" && s.wav_path.empty()) {
    *error = setting_name("GP2X_AUDIO") + " wav needs " + setting_name("GP2X_WAV") + ", the file to record to";
    return false;
  }
  if (const char* t = env("GP2X_SCRIPT")) s.script_path = t;
  if (const char* t = env("GP2X_SHOTS")) s.shots_dir = t;
  if (const char* t = env(kShotAt.variable)) {
    std::string list = t;
    size_t pos = 0;
    while (pos <= list.size()) {
      size_t comma = list.find(',', pos);
      std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      if (!in_range(kShotAt, item.c_str(), &v)) return bad(kShotAt, t);
      s.shot_at_ms.push_back(static_cast<uint32_t>(v));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  v = 0;
  if (!number(kShotEvery, &v)) return false;
  s.shot_every_ms = static_cast<uint32_t>(v);
  if (!s.shots_dir.empty() && s.shot_at_ms.empty() && s.shot_every_ms == 0) s.shot_every_ms = 1000;
  if ((!s.shot_at_ms.empty() || s.shot_every_ms) && s.shots_dir.empty()) {
    *error = setting_name("GP2X_SHOT_AT") + " and " + setting_name("GP2X_SHOT_EVERY") + " need " +
             setting_name("GP2X_SHOTS") + ", the folder for the pictures";
    return false;
  }
  if (env(kUntil.variable)) {
    v = 0;
    if (!number(kUntil, &v)) return false;
    s.until_ms = static_cast<int64_t>(v);
  }
  if (const char* t = env("GP2X_EXEC")) s.exec_program = t;
  *out = s;
  return true;
}

}  // namespace gp2x::host
