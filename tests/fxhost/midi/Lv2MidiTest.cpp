// Notes reach an LV2 instrument at their frames: the format's own code,
// driven as render drives it, with a stand-in that sounds from its
// note-on's frame to its note-off's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "plugin/lv2/Lv2Library.h"

namespace {

TEST(Lv2MidiTest, NotesSoundFromTheirFrameInTheBlockTheyWereQueuedFor) {
    setenv("LV2_PATH", std::filesystem::path(LV2_STANDINS).parent_path().c_str(), 1);
    const Lv2Library library("urn:fxhost-test:instrument");
    const std::unique_ptr<Plugin> plugin = library.instantiate();
    ASSERT_TRUE(plugin->takesMidi());
    ASSERT_EQ(plugin->numInputs(), 0);
    ASSERT_EQ(plugin->numOutputs(), 1);
    plugin->open(44100.0, 64);
    plugin->resume();
    std::vector<float> out(64);
    float* outs[] = {out.data()};
    float* ins[] = {nullptr};

    // Queued out of order; one block's events only reach that block.
    const MidiEvent notes[] = {{50, {0x80, 60, 0}}, {17, {0x90, 60, 100}}};
    plugin->queueMidi(notes, 2);
    plugin->process(ins, outs, 64, false);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], i >= 17 && i < 50 ? 100.0f / 128 : 0.0f) << i;
    plugin->process(ins, outs, 64, false);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    const MidiEvent last = {63, {0x90, 64, 100}};
    plugin->queueMidi(&last, 1);
    plugin->process(ins, outs, 64, false);
    EXPECT_EQ(out[62], 0.0f);
    EXPECT_EQ(out[63], 100.0f / 128);
    plugin->suspend();
}

}  // namespace
