// What a music file costs the second core and whether it plays: large tags, bytes after the
// last page, and a file that keeps failing. Costs are the image's instructions on the
// emulated core, counted from its first instruction (never wall time).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pellax/audio940/ogg_mem.h"
#include "tests/pellax/audio940/core_fixture.h"
#include "tests/pellax/audio940/ogg_oracle.h"

using namespace audio940;

namespace {

// The second core's cycles for one block (200 MHz x 46.4 ms).
constexpr double kBlockBudget = 9.29e6;
// Blocks in a second of sound.
constexpr int kBlocksPerSecond = 22;

class MusicPathTest : public EitherCoreTest {
 protected:
  std::string log_text() {
    return std::string(reinterpret_cast<const char*>(b().log_ring), b().log_write);
  }
  std::vector<int16_t> ring(uint32_t n) {
    const int16_t* r = samples_at(kRingAddress);
    return std::vector<int16_t>(r, r + n);
  }
};

// Tags of 60 KB (cover art is often more) come in a packet spread over many pages, which
// the decoder grows one reallocation a page.
TEST_P(MusicPathTest, AStreamWithLargeTagsPlays) {
  for (const uint32_t tag_bytes : {60000u, 150000u}) {
    SCOPED_TRACE(tag_bytes);
    if (tag_bytes != 60000u) restart();
    const std::vector<uint8_t> stream = ogg_oracle::tagged_stream(3.0, tag_bytes);
    const std::vector<int16_t> expect = ogg_oracle::decode(stream);
    ASSERT_GT(expect.size(), 25000u);
    load_music(stream);
    hold_blocks();
    run_until_idle();
    EXPECT_EQ(log_text(), "");
    ASSERT_EQ(st().music_primed, 1u);
    EXPECT_TRUE(same_samples(ring(25000), std::vector<int16_t>(expect.begin(), expect.begin() + 25000)));
  }
}

// A stream that needs more than the arena holds is refused, and the log says what the
// request was and what the arena had.
TEST_P(MusicPathTest, AStreamTooBigForTheArenaIsRefusedWithWhatItLacks) {
  load_music(ogg_oracle::tagged_stream(0.5, 900000));
  hold_blocks();
  run_until_idle();
  const std::string log = log_text();
  EXPECT_NE(log.find("decoder out of memory: the stream ends; it asked for "), std::string::npos) << log;
  EXPECT_NE(log.find(" bytes, the arena had "), std::string::npos) << log;
  EXPECT_NE(log.find(" free in one piece of " + std::to_string(kArenaEnd - kArenaAddress)), std::string::npos) << log;
  EXPECT_NE(log.find("music does not open"), std::string::npos) << log;
  EXPECT_EQ(st().music_primed, 0u);
}

PX940_ON_EITHER_CORE(MusicPathTest);

// A stream larger than the core's memory from its place on fails the test that loads it,
// and nothing is written past the memory's end.
TEST_F(CoreTest, AStreamThatDoesNotFitTheMemoryFailsTheTest) {
  static decltype(this) self;  // what EXPECT_NONFATAL_FAILURE runs sees no local variable
  self = this;
  EXPECT_NONFATAL_FAILURE(self->load_music(std::vector<uint8_t>(kMemorySize - kMusicAddress + 1, 0x4F)),
                       "does not fit the core's memory");
  EXPECT_EQ(b().music_data_ready, 0u);
  EXPECT_NE(mem()[kMusicAddress], 0x4F);
}

// The program's own walk, called here directly: on the core compiled for this machine.
class PagesEndTest : public CoreTest {};

TEST_F(PagesEndTest, TheStreamEndsAtItsLastWholePage) {
  const std::vector<uint8_t> stream = ogg_oracle::tone_stream(0.5, 300, 400, 0.5f);
  const uint32_t n = uint32_t(stream.size());
  size_t second = 4;  // the second page
  while (std::memcmp(&stream[second], "OggS", 4) != 0) ++second;
  struct end_case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t end;
  };
  std::vector<end_case> cases = {
      {"whole", stream, n},
      {"empty", {}, 0},
      {"no page", std::vector<uint8_t>(70000, 0x4F), 0},
      {"cut in its last page", std::vector<uint8_t>(stream.begin(), stream.end() - 10), 0},
      {"tail of other bytes", stream, n},
      {"damaged header inside", stream, n},
      {"junk before the first page", stream, n + 100},
  };
  cases[4].bytes.insert(cases[4].bytes.end(), 100000, 0xA5);
  cases[5].bytes[second + 1] = 'x';  // the walk finds the page after it
  cases[6].bytes.insert(cases[6].bytes.begin(), 100, 0x00);
  // The last page of a stream cut short ends where the stream's page before the last ends.
  uint32_t last = n - 1;
  while (std::memcmp(&stream[last], "OggS", 4) != 0) --last;
  cases[3].end = last;
  for (const end_case& c : cases) {
    place(kMusicAddress, std::vector<uint8_t>(c.bytes.size() + 70000, 0));  // nothing left over
    place(kMusicAddress, c.bytes);
    EXPECT_EQ(ogg_pages_end(kMusicAddress, uint32_t(c.bytes.size())), c.end) << c.name;
  }
  EXPECT_EQ(ogg_pages_end(kMemorySize - 10, 100), 0u);  // cut to the memory
}

class MusicCostTest : public CoreTest {
 protected:
  void SetUp() override {
    emulated_ = true;
    counted_ = true;
    CoreTest::SetUp();
  }
  // Instructions of the pass that opens the file just loaded.
  uint64_t open_pass(const std::vector<uint8_t>& stream) {
    load_music(stream);
    hold_blocks();
    const uint64_t from = arm_->instructions();
    service();
    EXPECT_EQ(st().stream_open, 1u);
    return arm_->instructions() - from;
  }
  // Plays `seconds` as the audio thread takes blocks (one a pass, as their time comes) and
  // returns the instructions per block mixed. Keeps the samples the ring received and the
  // fewest it held after a block's passes.
  double per_block(int blocks) {
    b().pcm_a_full = b().pcm_b_full = 1;
    const uint64_t from = arm_->instructions();
    int mixed = 0;
    for (int i = 0; i < blocks; ++i) {
      const uint32_t written = st().ring_write;
      (i % 2 ? b().pcm_b_full : b().pcm_a_full) = 0;
      while (service()) {
      }
      mixed += (i % 2 ? b().pcm_b_full : b().pcm_a_full) ? 1 : 0;
      ring_received_ += (st().ring_write + kRingSamples - written) % kRingSamples;
      const uint32_t held = (st().ring_write + kRingSamples - st().ring_read) % kRingSamples;
      fewest_held_ = std::min(fewest_held_, held);
    }
    EXPECT_EQ(mixed, blocks) << "every block is mixed";
    return double(arm_->instructions() - from) / blocks;
  }
  // The n samples the ring received last.
  std::vector<int16_t> ring_tail(uint32_t n) {
    const int16_t* r = samples_at(kRingAddress);
    std::vector<int16_t> out;
    for (uint32_t i = (st().ring_write + kRingSamples - n) % kRingSamples; out.size() < n; i = (i + 1) % kRingSamples)
      out.push_back(r[i]);
    return out;
  }

  uint64_t ring_received_ = 0;
  uint32_t fewest_held_ = UINT32_MAX;
};

// Bytes after the last page once made the decoder's backward search for it cost the
// square of their length, at every open.
TEST_F(MusicCostTest, BytesAfterTheLastPageCostTheOpenAlmostNothing) {
  const std::vector<uint8_t> stream = ogg_oracle::tone_stream(3.0, 300, 400, 0.5f);
  std::vector<uint8_t> tailed = stream;
  for (uint32_t i = 0; i < 1u << 20; ++i) tailed.push_back(uint8_t(i * 2654435761u >> 24));
  const uint64_t alone = open_pass(stream);
  restart();
  const uint64_t with_tail = open_pass(tailed);
  RecordProperty("open_alone", std::to_string(alone));
  RecordProperty("open_with_tail", std::to_string(with_tail));
  EXPECT_LE(double(with_tail), 1.1 * double(alone)) << alone << " instructions alone";
}

// A file that keeps failing is tried again, but over any second it takes at most a tenth
// of the core's time; the effects' blocks are mixed meanwhile.
TEST_F(MusicCostTest, AStreamThatKeepsFailingCostsATenthOfTheCoreAtMost) {
  struct failing_case {
    const char* name;
    std::vector<uint8_t> stream;
  };
  const failing_case cases[] = {
      {"tags larger than the arena", ogg_oracle::tagged_stream(0.3, 600000)},
      {"twenty links", ogg_oracle::chained_stream(20, 0.3)},
      {"garbage", std::vector<uint8_t>(40000, 0xA7)},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) restart();
    b().music_enable = 1;
    b().sfx_enable = 1;
    load_music(c.stream);
    for (int second = 0; second < 3; ++second) {
      const double cost = per_block(kBlocksPerSecond);
      EXPECT_LE(cost, kBlockBudget / 10) << "second " << second;
      RecordProperty(std::string(c.name) + " second " + std::to_string(second), std::to_string(cost));
    }
  }
}

// A track shorter than the cost of opening it (a fraction of a second of sound behind tags
// as large as cover art) was opened anew at every loop, its tags parsed each time: some 14 M
// instructions a block at 0.05 s, 70 M at 0.01 s. Its openings wait now as a failing file's
// attempts do: the music plays with gaps, said once, within a quarter of the core, and
// every block is mixed on time. A track whose sound pays for its opening loops without a
// gap and says nothing.
TEST_F(MusicCostTest, ATrackShorterThanItsOpeningPlaysWithGapsWithinAQuarterOfTheCore) {
  struct short_case {
    const char* name;
    std::vector<uint8_t> stream;
    bool gaps;
  };
  const short_case cases[] = {
      {"0.05 s", ogg_oracle::tagged_stream(0.05, 150000), true},
      {"0.01 s", ogg_oracle::tagged_stream(0.01, 150000), true},
      {"3 s", ogg_oracle::tagged_stream(3.0, 150000), false},
  };
  const std::string told = "music is shorter than its opening: it plays with gaps";
  constexpr int kSeconds = 5;
  for (const short_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) restart();
    ring_received_ = 0;
    fewest_held_ = UINT32_MAX;
    const std::vector<int16_t> once = ogg_oracle::decode(c.stream);
    ASSERT_FALSE(once.empty());
    b().music_enable = 1;
    load_music(c.stream);
    const double cost = per_block(kSeconds * kBlocksPerSecond);
    RecordProperty(std::string(c.name) + " per block", std::to_string(cost));
    const std::string log(reinterpret_cast<const char*>(b().log_ring), b().log_write);
    if (c.gaps) {
      EXPECT_LE(cost, kBlockBudget / 4);
      EXPECT_NE(log.find(told), std::string::npos) << log;
      EXPECT_EQ(log.find(told), log.rfind(told)) << "said once: " << log;
      EXPECT_EQ(fewest_held_, 0u) << "the ring runs dry: the gaps";
      // It plays again after each gap, the whole stream each time.
      EXPECT_GE(ring_received_, 2 * once.size());
      EXPECT_TRUE(same_samples(ring_tail(uint32_t(once.size())), once));
    } else {
      // Decoded ahead after every block, across its loop point too: it never waited.
      EXPECT_EQ(log, "");
      EXPECT_GE(fewest_held_, 25000u);
      EXPECT_GE(ring_received_, uint64_t(kSeconds * kBlocksPerSecond) * kBlockSamples);
    }
  }
}

// The music fuzz target's corpus, which the fuzzer runs on the program compiled for this
// machine, played by the image on the emulated core: no fault, every block mixed.
class MusicCorpusTest : public MusicCostTest {
 protected:
  void SetUp() override {
    emulated_ = true;  // not counted: the count slows the core
    CoreTest::SetUp();
  }
};

TEST_F(MusicCorpusTest, PlaysOnTheImage) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(MUSIC_FUZZ_CORPUS)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (file != files.front()) restart();
    std::ifstream in(file, std::ios::binary);
    load_music(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    b().music_enable = 1;
    per_block(12);
    EXPECT_EQ(arm_->fault(), "");
    EXPECT_EQ(b().music_busy, 0u);
  }
}

}  // namespace
