// The framework: configuration check, start-up order and failures, status machine, quit,
// connections, and the log file.
#include <fstream>
#include <iterator>

#include "engine/core/zmod_devptr.h"
#include "engine/net/zmod_connect.h"
#include "tests/engine/app/zolt_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/case_name.h"

using Calls = std::vector<std::string>;

namespace {

// The game's settings: 60 frames a second, 320 x 240, its own short-sleep choice.
void GameConfig(ZOLTCONFIG& c) {
  // Only the size and shortsleep are set. Every other field keeps the value it had when this runs;
  // in the status test, that is whatever ZRecord_ConfigDefaults wrote.
  c.width = 320;
  c.height = 240;
  c.shortsleep = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Check

struct CheckCase {
  // In the table, rotations 0, 3 and 4 pass, with 4 replaced by the system's rotation. Rotation 5
  // is refused before any other field is looked at.
  uint8_t rotation;
  uint32_t width, height, fps;
  const char* error;  // null: accepted
};

// gtest prints a failing parameter with this, for example rotation0_320x240_60fps for the first
// row.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << "rotation" << int(c.rotation) << "_" << c.width << "x" << c.height << "_" << c.fps << "fps";
}

class ZoltCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ZoltCheck, RefusesInOrder) {
  const CheckCase& k = GetParam();
  RecordingApp app;
  app.config.rotation = k.rotation;
  app.config.width = k.width;
  app.config.height = k.height;
  app.config.fps = k.fps;
  // Cleared first so the test can see whether Check itself switched it on: it becomes 1 only on
  // acceptance and stays 0 on refusal.
  app.config.fullscreen = 0;
  // Check answers 1 with a message in Error() on refusal, and 0 with an empty message on
  // acceptance.
  const int result = app.Check();
  if (k.error) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(app.Error(), k.error);
    EXPECT_EQ(app.config.fullscreen, 0);
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(app.Error(), "");
    EXPECT_EQ(app.config.fullscreen, 1);  // always on this device
  }
}

// Rows probe each bound. Width or height 242 fails the divisible-by-4 rule, 8 is too small, and
// 2004 too large while 2000 passes; fps 1 and 4 fail while 5 and 0 pass. The last four rows break
// several rules at once and so fix the order of the checks: rotation, width divisibility, height
// divisibility, size range, then frame rate.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoltCheck,
    ::testing::Values(
        CheckCase{0, 320, 240, 60, nullptr},
        CheckCase{0, 242, 240, 60, "Wrong display size: width not divisible by 4"},
        CheckCase{0, 320, 242, 60, "Wrong display size: height not divisible by 4"},
        CheckCase{0, 8, 240, 60, "Obscure display sizes not supported"},
        CheckCase{0, 320, 8, 60, "Obscure display sizes not supported"},
        CheckCase{0, 2000, 240, 60, nullptr},
        CheckCase{0, 2004, 240, 60, "Obscure display sizes not supported"},
        CheckCase{0, 320, 240, 4, "Locking FPS below 5 is disabled"},
        CheckCase{0, 320, 240, 1, "Locking FPS below 5 is disabled"},
        CheckCase{0, 320, 240, 5, nullptr},
        CheckCase{0, 320, 240, 0, nullptr},
        CheckCase{3, 240, 320, 60, nullptr},
        CheckCase{4, 320, 240, 60, nullptr},  // the system's rotation: 0 here
        CheckCase{5, 320, 240, 60, "Unknown display rotation"},
        // The first failing test wins.
        CheckCase{5, 242, 8, 4, "Unknown display rotation"},
        CheckCase{0, 242, 242, 4, "Wrong display size: width not divisible by 4"},
        CheckCase{0, 320, 242, 4, "Wrong display size: height not divisible by 4"},
        CheckCase{0, 2004, 240, 4, "Obscure display sizes not supported"}),
    CaseName());

// Check does more than judge rotation 4: it writes the system's rotation, 0 on the test host, back
// into the configuration.
TEST(ZoltCheckRotation, SystemRotationIsStoredBack) {
  RecordingApp app;
  app.config.rotation = 4;
  app.config.width = 320;
  app.config.height = 240;
  EXPECT_EQ(app.Check(), 0);
  EXPECT_EQ(app.config.rotation, 0);
}

// A 300-character message keeps exactly its first 255 characters.
TEST(ZoltErrorText, CutTo255Characters) {
  RecordingApp app;
  const std::string longer(300, 'x');
  app.SetErrorMsg(longer.c_str());
  EXPECT_EQ(app.Error(), std::string(255, 'x'));
}

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

using ZoltStart = ZoltHostTest;

// The calls list shows the whole life: four start-up hooks, one frame per loop pass until Quit,
// then exit once. Quitting on the second frame gives two frame entries, a return of 0, and the
// ended status with the display closed.
TEST_F(ZoltStart, HooksRunInOrderAndQuitEndsTheLoop) {
  RecordingApp app;
  app.setup = GameConfig;
  // Keeps button events out of calls, so the list holds only hooks and frames.
  app.logButtons = false;
  app.frame = [](RecordingApp& a, uint32_t) {
    // frames already counts the frame being run, so this quits inside the second call.
    if (a.frames == 2) a.Quit();
  };
  EXPECT_EQ(app.StartFramework(0), 0);
  EXPECT_EQ(app.calls, (Calls{"create", "plugin", "init", "displayinit", "frame", "frame", "exit"}));
  EXPECT_TRUE(app.displayOpenAtDisplayInit);
  EXPECT_EQ(app.GetAppStatus(), ZSTATUS_ENDED);
  EXPECT_EQ(app.display.backbufferformat, 0) << "the display closes at the end";
  EXPECT_EQ(app.config.fullscreen, 1);
  // The framework's button list after start-up.
  const uint32_t list[12] = {13, 14, 15, 9, 1, 5, 3, 7, 0, 0, 11, 12};
  // Compared slot by slot, so a mismatch names its index.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(app.buttonlist.button[i], list[i]) << i;
}

// What each start-up hook may rely on: the services the framework has readied before it,
// and none that come after it.
TEST_F(ZoltStart, EachHookFindsTheServicesOfTheStepsBeforeIt) {
  // Each override records what it found, then hands on to RecordingApp so the usual call record
  // and planted results still apply.
  struct App : RecordingApp {
    bool pluginSawClosedDisplay = false, pluginSawButtonList = false, pluginSawConnections = false;
    bool initSawOpenDisplay = false, initSawMath = false, initSawMappings = false;
    int OnPluginLoad(ClassZDisplay* d) override {
      // The display passed in is the application's own and still closed, while buttons and
      // connection slots are already set up.
      pluginSawClosedDisplay = d == &display && d->backbufferformat == 0;
      pluginSawButtonList = buttonlist.button[0] == 13;
      pluginSawConnections = connect[0] != nullptr && connect[1] != nullptr;
      return RecordingApp::OnPluginLoad(d);
    }
    int OnInit(int value) override {
      initSawOpenDisplay = display.backbufferformat != 0;
      // The math tables are ready by OnInit; the returned value is only compared, not interpreted.
      initSawMath = math.Sin(1024) == 65536;
      // RemoveActionMapping answers 1 only when the mapping existed, so this shows the framework
      // installed its mappings before OnInit.
      initSawMappings = input.RemoveActionMapping(196) == 1;
      return RecordingApp::OnInit(value);
    }
    int OnDisplayInit(int value, ClassZDisplay* d) override {
      // Moves the host clock on by two seconds during the last start-up hook. The first frame
      // still reports under 100 ms, so this time never reaches the frames.
      gp2x::host::advance_ns(2000 * 1000000ull);  // a slow load: two seconds
      return RecordingApp::OnDisplayInit(value, d);
    }
  } app;
  app.setup = [](ZOLTCONFIG& c) {
    GameConfig(c);
    // Two connections, so the plugin hook can find slots 0 and 1 both filled.
    c.connections = 2;
  };
  app.logButtons = false;
  // Starts at the largest value, so the check below also fails if frame 1 never runs.
  uint32_t first = ~0u;
  app.frame = [&first](RecordingApp& a, uint32_t ms) {
    if (a.frames == 1) first = ms;
    a.Quit();
  };
  EXPECT_EQ(app.StartFramework(0), 0);
  EXPECT_TRUE(app.pluginSawClosedDisplay);
  EXPECT_TRUE(app.pluginSawButtonList);
  EXPECT_TRUE(app.pluginSawConnections);
  EXPECT_TRUE(app.initSawOpenDisplay);
  EXPECT_TRUE(app.initSawMath);
  EXPECT_TRUE(app.initSawMappings);
  EXPECT_LT(first, 100u) << "the virtual clock starts after the last start-up hook";
}

TEST_F(ZoltStart, QuitMidFrameFinishesThatFrame) {
  RecordingApp app;
  app.setup = GameConfig;
  // Quit from a button: the poll of the frame that asked still runs, and so does its flip.
  app.frame = [](RecordingApp& a, uint32_t) {
    if (a.frames == 3) {
      a.Quit();
      // The button goes down only after Quit, so the record proves this frame's poll still ran.
      gp2x::host::set_buttons(gp2x::buttons::kB);
      // A white fill, which after the flip reads back as 0xFFFF in the 16-bit framebuffer; the
      // framebuffer stays readable after the display closes.
      a.display.backbuffer.Clear(0xFFFFFF);
    }
  };
  app.StartFramework(0);
  const Calls calls = app.Take();
  ASSERT_GE(calls.size(), 3u);
  // The poll logs pressed button B as "down 14"; it is second last because exit follows it.
  EXPECT_EQ(calls[calls.size() - 2], "down 14") << "the button poll after Quit";
  EXPECT_EQ(calls.back(), "exit");
  // exit runs once, even though Quit came in the middle of a frame.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "exit"), 1);
  EXPECT_EQ(app.frames, 3);
  const uint16_t* fb = reinterpret_cast<const uint16_t*>(Framebuffer());
  EXPECT_EQ(fb[0], 0xFFFF) << "the last frame was flipped";
  // The first and last pixels of the 320 x 240 screen show the whole backbuffer was flipped.
  EXPECT_EQ(fb[320 * 240 - 1], 0xFFFF);
  EXPECT_EQ(app.display.backbufferformat, 0);
  EXPECT_EQ(app.display.framebuffer, nullptr);
}

// Check sees the 240 x 320 size as given. Only afterwards is the configuration swapped to 320 x
// 240, while the backbuffer keeps the application's 240 x 320 shape.
TEST_F(ZoltStart, RotationSwapsTheSizeAfterTheCheck) {
  RecordingApp app;
  app.setup = [](ZOLTCONFIG& c) {
    c.width = 240;
    c.height = 320;
    c.rotation = 1;
  };
  // A nonzero result from OnDisplayInit stops start-up and becomes StartFramework's return value.
  app.results.displayinit = 99;  // stop before the loop: only the opening matters
  EXPECT_EQ(app.StartFramework(0), 99);
  EXPECT_EQ(app.config.width, 320u);
  EXPECT_EQ(app.config.height, 240u);
  EXPECT_EQ(app.display.backbuffer.GetWidth(), 240u);
  EXPECT_EQ(app.display.backbuffer.GetHeight(), 320u);
}

struct FailureCase {
  const char* name;
  // A pointer to the Results field the failure is planted in. When null, width 242 makes Check
  // refuse instead.
  int RecordingApp::Results::*hook;  // null: a refused configuration
  // Both the planted result and the expected return; for the check row, it is Check's 1.
  int value;
  // The hooks that ran before the stop; exit appears in no row.
  Calls calls;
  // The rows show the display opening between plugin and init, and a failure at init or
  // displayinit leaving it open.
  bool displayOpen;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ZoltStartFailure : public ZoltHostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZoltStartFailure, StopsWithStatus3AndNoExit) {
  const FailureCase& k = GetParam();
  RecordingApp app;
  if (k.hook) {
    app.setup = GameConfig;
    // Plants the value in whichever Results field the row names.
    app.results.*k.hook = k.value;
  } else {
    // Width 242 fails the divisible-by-4 rule, so start-up stops at the check right after create.
    app.setup = [](ZOLTCONFIG& c) { c.width = 242; };
  }
  EXPECT_EQ(app.StartFramework(0), k.value);
  EXPECT_EQ(app.calls, k.calls);
  // A failed start ends in the stopped status, not the ended status a quit reaches.
  EXPECT_EQ(app.GetAppStatus(), ZSTATUS_STOPPED);
  EXPECT_EQ(app.display.backbufferformat != 0, k.displayOpen);
}

// The rows follow the start-up order (create, configuration check, plugin, init, displayinit) and
// each stops at its own step.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoltStartFailure,
    ::testing::Values(
        FailureCase{"create", &RecordingApp::Results::create, 7, {"create"}, false},
        FailureCase{"check", nullptr, 1, {"create"}, false},
        FailureCase{"plugin", &RecordingApp::Results::plugin, 5, {"create", "plugin"}, false},
        FailureCase{"init", &RecordingApp::Results::init, 9, {"create", "plugin", "init"}, true},
        FailureCase{"displayinit", &RecordingApp::Results::displayinit, 11,
                    {"create", "plugin", "init", "displayinit"}, true}),
    CaseName());

// Both display failures come after plugin and before init: result 3 for an unsupported depth, 1
// when the device cannot be opened.
TEST_F(ZoltStart, DisplayFailuresGiveTheirMessages) {
  struct Case {
    int bpp;
    bool devices;
    int result;
    const char* error;
  } cases[] = {
      {12, true, 3, "The requested display mode is not supported by the hardware"},
      {16, false, 1, "Couldn't open the display device"},
  };
  for (const Case& k : cases) {
    gp2x::host::Settings s = QuietSettings();
    s.fb_bpp = k.bpp;
    // Reconfigure applies the changed host settings, here the framebuffer depth, before the app is
    // built.
    Reconfigure(s);
    // The row without devices calls HandleDevicePtr(true) and expects the display open to fail
    // with the second message.
    if (!k.devices) HandleDevicePtr(true);
    RecordingApp app;
    app.setup = GameConfig;
    EXPECT_EQ(app.StartFramework(0), k.result) << k.bpp;
    EXPECT_EQ(app.Error(), k.error);
    // Neither row gets as far as init.
    EXPECT_EQ(app.calls, (Calls{"create", "plugin"}));
    EXPECT_EQ(app.GetAppStatus(), ZSTATUS_STOPPED);
  }
  // A zero size never reaches the display: the check refuses it first.
  RecordingApp zero;
  zero.setup = [](ZOLTCONFIG& c) {
    GameConfig(c);
    c.width = 0;
  };
  EXPECT_EQ(zero.StartFramework(0), 1);
  EXPECT_EQ(zero.Error(), "Obscure display sizes not supported");
}

// Asking for 0, 3 and 20 gives 0, 3 and 16 connections. The stored configuration shows the clamped
// count, and exactly that many slots from 0 up are filled.
TEST_F(ZoltStart, ConnectionsAreCappedAt16) {
  for (uint8_t asked : {uint8_t(0), uint8_t(3), uint8_t(20)}) {
    RecordingApp app;
    app.setup = [asked](ZOLTCONFIG& c) {
      GameConfig(c);
      c.connections = asked;
    };
    // Stops start-up at displayinit; the connections already exist by then.
    app.results.displayinit = 1;
    app.StartFramework(0);
    const uint32_t expected = asked > 16 ? 16 : asked;
    EXPECT_EQ(app.config.connections, expected);
    for (uint32_t i = 0; i < ZCD_CONNECTIONS; ++i) {
      EXPECT_EQ(app.connect[i] != nullptr, i < expected) << int(asked) << " slot " << i;
      // The zcd copy of the slot table matches the application's, null entries included.
      EXPECT_EQ(app.zcd.connect[i], app.connect[i]);
    }
  }
}

TEST_F(ZoltStart, AConnectionCountRaisedLaterStillPollsOnly16Slots) {
  RecordingApp app;
  app.setup = [](ZOLTCONFIG& c) {
    GameConfig(c);
    c.connections = 16;
  };
  // Each frame raises the count past the 16 slots. The loop still polls only those, and the second
  // frame's Quit ends it with 0.
  app.frame = [](RecordingApp& a, uint32_t) {
    a.config.connections = 200;  // past the slots: must not be read as slots
    if (a.frames == 2) a.Quit();
  };
  EXPECT_EQ(app.StartFramework(0), 0);
  EXPECT_EQ(app.frames, 2);
}

// The framework receives what its connections deliver: the application's OnNetMessage gets
// a message that no capture takes, with the ID of the connection's slot, and always
// message 255.
TEST_F(ZoltStart, ItsConnectionsDeliverToTheApplication) {
  RecordingApp app;
  app.setup = [](ZOLTCONFIG& c) {
    GameConfig(c);
    c.connections = 3;
  };
  app.results.displayinit = 1;  // start-up stops once the connections are made
  app.StartFramework(0);
  ASSERT_NE(app.connect[2], nullptr);
  // Slot 2 is the last of three; its number is the first field of each record below.
  ClassZConnect& connection = *app.connect[2];
  ASSERT_EQ(connection.Init(1, &app), 0);
  // Drops the calls recorded so far, so only the deliveries below are compared.
  app.Take();
  struct Capture : ClassZNetCapture {
    int count = 0;
    void OnNetMessage(int32_t, int32_t, int32_t, uint8_t*) override { ++count; }
  } capture;
  uint8_t data[] = {'h', 'i'};
  // With no capture attached, the data message reaches the application. It is logged as slot 2,
  // the 0 argument, the message code and the text.
  connection.CallNetMessage(0, ZNET_MSG_DATA, 2, data);
  connection.AttachNetCapture(&capture);
  // Now the capture takes the data message: its count becomes 1 and the application gets no record
  // for it.
  connection.CallNetMessage(0, ZNET_MSG_DATA, 2, data);
  // The request passes the capture by and reaches the application as message 255, as the second
  // record shows.
  connection.CallNetMessage(0, ZNET_MSG_REQUEST, 2, data);
  EXPECT_EQ(app.Take(), (Calls{"net 2 0 4 hi", "net 2 0 255 hi"}));
  EXPECT_EQ(capture.count, 1);
}

// ---------------------------------------------------------------------------------------
// Status machine

struct StatusCase {
  // Statuses used are 0, 1, 2, 3, 4 and 255, plus 7 as an unknown target.
  uint8_t from, to;
  // Decides whether status 1 suspends the display, and so whether leaving it has anything to
  // restore.
  uint8_t pauseidles;
  // The status after the change; it equals from when the step is refused or ignored.
  uint8_t expected;
  Calls calls;
  bool suspended;  // the display afterwards
};

// For example from1_to0_idling, the first row.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << "from" << int(c.from) << "_to" << int(c.to) << (c.pauseidles ? "_idling" : "_running");
}

class ZoltStatus : public ZoltHostTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ZoltStatus, Table) {
  const StatusCase& k = GetParam();
  RecordingApp app;
  app.logButtons = false;
  // Rebuilt by hand because StartFramework never runs here: zeroed, then defaults, then the game's
  // size.
  app.config = ZOLTCONFIG{};
  ZRecord_ConfigDefaults(&app.config);
  GameConfig(app.config);
  // Opens the 320 x 240 display directly at 32 bits, so suspend, restore and close have something
  // to act on.
  ASSERT_EQ(app.display.Open(nullptr, &app.zcd, 32, 320, 240, true), 0);
  app.config.pauseidles = k.pauseidles;
  // Reach the starting status through allowed steps.
  app.ChangeAppStatus(ZSTATUS_STOPPED);
  switch (k.from) {
    case 0: app.ChangeAppStatus(0); break;
    case 1: app.ChangeAppStatus(0); app.ChangeAppStatus(1); break;
    case 2: app.ChangeAppStatus(0); app.ChangeAppStatus(2); break;
    case 3: break;
    case 4: app.ChangeAppStatus(4); break;
    case 255: app.ChangeAppStatus(255); break;
  }
  // Guards the route: a refused step would leave the wrong starting status.
  ASSERT_EQ(app.GetAppStatus(), k.from);
  // Drops the calls the route itself made.
  app.Take();
  app.ChangeAppStatus(k.to);
  EXPECT_EQ(app.GetAppStatus(), k.expected);
  EXPECT_EQ(app.Take(), k.calls);
  // Only the quit-to-ended step closes the display, so that row checks the cleared format; every
  // other row checks suspension.
  if (k.expected == ZSTATUS_ENDED && k.from == ZSTATUS_QUIT)
    EXPECT_EQ(app.display.backbufferformat, 0);
  else
    EXPECT_EQ(app.display.suspended != 0, k.suspended);
}

// Columns are from, to, pauseidles, expected, calls, suspended. Status 1 suspends only with
// pauseidles set, and 2 always minimizes and suspends. Leaving 1 or 2 for 0 restores only a
// suspended display. Status 4 refuses 0 and moves to 255 with exit; 255 refuses 4 but returns to
// 3. Running ignores 255 and the unknown 7.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoltStatus,
    ::testing::Values(
        StatusCase{1, 0, 1, 0, {"restore"}, false},
        StatusCase{1, 0, 0, 0, {}, false},  // frames kept running: nothing to restore
        StatusCase{2, 0, 0, 0, {"restore"}, false},
        StatusCase{3, 0, 1, 0, {}, false},
        StatusCase{4, 0, 1, 4, {}, false},
        StatusCase{0, 1, 1, 1, {}, true},
        StatusCase{0, 1, 0, 1, {}, false},
        StatusCase{2, 1, 1, 2, {}, true},
        StatusCase{0, 2, 1, 2, {"minimize"}, true},
        StatusCase{1, 2, 0, 2, {"minimize"}, true},
        StatusCase{3, 2, 1, 3, {}, false},
        StatusCase{0, 3, 1, 3, {}, false},
        StatusCase{255, 3, 1, 3, {}, false},
        StatusCase{0, 4, 1, 4, {}, false},
        StatusCase{3, 4, 1, 4, {}, false},
        StatusCase{255, 4, 1, 255, {}, false},
        StatusCase{0, 255, 1, 0, {}, false},  // ignored while running
        StatusCase{3, 255, 1, 255, {}, false},
        StatusCase{4, 255, 1, 255, {"exit"}, false},
        StatusCase{0, 7, 1, 0, {}, false}),
    CaseName());

TEST_F(ZoltStart, APauseIsLeftOutOfVirtualTime) {
  uint32_t longest = 0;
  RecordingApp b;
  b.setup = GameConfig;
  // Start-up stops at displayinit in the stopped status, so the test sets running itself and
  // drives MainLoop by hand.
  b.results.displayinit = 1;
  b.StartFramework(0);
  b.ChangeAppStatus(ZSTATUS_STOPPED);
  b.ChangeAppStatus(ZSTATUS_RUNNING);
  // Keeps the milliseconds handed to the latest frame.
  b.frame = [&longest](RecordingApp&, uint32_t ms) { longest = ms; };
  // One pass while running runs exactly one frame.
  b.MainLoop(false);
  b.ChangeAppStatus(ZSTATUS_PAUSED);
  for (int i = 0; i < 10; ++i) b.MainLoop(false);  // idles: 1 s
  // The paused passes ran no frame.
  EXPECT_EQ(b.frames, 1);
  b.ChangeAppStatus(ZSTATUS_RUNNING);
  b.MainLoop(false);
  EXPECT_EQ(b.frames, 2);
  EXPECT_LT(longest, 100u) << "the first frame after a pause must not carry it";
}

// ---------------------------------------------------------------------------------------
// Log file

TEST(ZoltLog, AppendsWithCrLfInTheApplicationFolder) {
  TempDir dir;
  ZOLTDATA data{};
  ZRecord_StartData(&data, nullptr, nullptr);
  const std::string folder = dir.path() + "/";
  // Copies the path plus a trailing slash into the 16-bit folder field, one char per unit, the
  // terminating zero included.
  for (size_t i = 0; i <= folder.size(); ++i) data.folder[i] = uint16_t(i < folder.size() ? folder[i] : 0);
  // A subclass that only inherits the constructor, built on the prepared data.
  struct App : ClassZolt {
    using ClassZolt::ClassZolt;
  } zolt(&data);
  // true appends CR LF and false writes the text alone, so "second" and "wide" run together in the
  // file.
  zolt.Log("first", true);
  zolt.Log("second", false);
  const uint16_t wide[] = {'w', 'i', 'd', 'e', 0};
  zolt.Log(wide, true);
  std::string longtext(300, 'L');
  std::vector<uint16_t> longwide(longtext.begin(), longtext.end());
  longwide.push_back(0);
  // 300 16-bit characters come out as 300 bytes; unlike error text, a log line is not cut at 255.
  zolt.Log(longwide.data(), false);
  // Read in binary so the CR LF pairs arrive unchanged.
  auto read = [&] {
    std::ifstream in(dir / "log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(), "first\r\nsecondwide\r\n" + longtext);
  // Empties log.txt; the next line goes into the empty file.
  zolt.NewLogFile();
  EXPECT_EQ(read(), "");
  zolt.Log("again", true);
  EXPECT_EQ(read(), "again\r\n");
}
