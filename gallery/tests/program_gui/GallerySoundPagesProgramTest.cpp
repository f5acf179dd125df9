// The gallery's sound pages driven as a newcomer drives them, under Xvfb and openbox: samples
// and the sample browsers over the generated library; each page opened from the start page by
// a real click, its gesture made with the real pointer and keys, and checked on screen and in
// the parameter changes the program traces.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr long kList = 0x15171A;

// The sample root the gallery writes its library into, under the test's data folder.
std::string SampleRootOf(const fs::path& root)
{
    return (root / "data/Tarvel/Gallery/Samples").string();
}

// Whether the area comes to show anything but the colour (a waveform drawn over its box), or
// only the colour.
bool ShowsOtherThan(XServer& x, Window window, int px, int py, int width, int height, long colour)
{
    return WaitUntil(
        [&] {
            for (const long pixel : x.Pixels(window, px, py, width, height))
                if (pixel != colour)
                    return true;
            return false;
        },
        20s);
}
bool ShowsOnly(XServer& x, Window window, int px, int py, int width, int height, long colour)
{
    return WaitUntil(
        [&] {
            const std::vector<long> pixels = x.Pixels(window, px, py, width, height);
            for (const long pixel : pixels)
                if (pixel != colour)
                    return false;
            return !pixels.empty();
        },
        20s);
}

TEST_F(GalleryProgramTest, SamplesPageBrowsersPickSamplesThatTheViewsShow)
{
    // The first start wrote the library, WAV and FLAC.
    for (const auto& [file, magic] : {std::pair{"Factory/Drums/Kick.wav", "RIFF"},
                                      {"Factory/Tones/Sine.flac", "fLaC"},
                                      {"User/My Samples/Sweep.wav", "RIFF"}})
    {
        std::ifstream in(SampleRootOf(root) + "/" + file, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        EXPECT_EQ(head, magic) << file;
    }
    Open(5);

    // The newer browser lists its bank ("Drums", the starting sample's) from the start; a
    // click on the bank "Tones" lists that bank's samples instead, a click on the second
    // (Sine, a FLAC file) cues it and Return loads it into slot 1, whose waveform changes from
    // the kick it started with; the down arrow cues the next, which Return loads.
    const int waveX = kPageX + 40, waveY = 64 + 260, waveW = 680, waveH = 96;
    ASSERT_TRUE(ShowsOtherThan(x, window, waveX, waveY, waveW, waveH, kList)) << "no waveform of the starting sample";
    const std::vector<long> kick = x.Pixels(window, waveX, waveY, waveW, waveH);
    const int sampleX = kPageX + 360, sineY = 64 + 40 + 44;
    ASSERT_TRUE(ShowsOtherThan(x, window, sampleX - 60, sineY - 8, 120, 16, kList))
        << "the starting bank lists no samples";
    const std::vector<long> drums = x.Pixels(window, sampleX - 60, sineY - 8, 120, 16);
    x.Click(window, kPageX + 130, 64 + 40 + 75);
    ASSERT_TRUE(WaitUntil([&] { return x.Pixels(window, sampleX - 60, sineY - 8, 120, 16) != drums; }, 20s))
        << "the bank's samples are not listed";
    const std::string tones = SampleRootOf(root) + "/Factory/Tones/";
    x.Click(window, sampleX, sineY);
    EXPECT_TRUE(Traces("Sample Cue Path", tones + "Sine.flac")) << Output();
    EXPECT_EQ(LastTraced("Sample 1 Path"), "");
    x.Key(window, "Return");
    EXPECT_TRUE(Traces("Sample 1 Path", tones + "Sine.flac")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, waveX, waveY, waveW, waveH) != kick; }, 20s));
    const std::vector<long> sine = x.Pixels(window, waveX, waveY, waveW, waveH);
    x.Key(window, "Down");
    EXPECT_TRUE(Traces("Sample Cue Path", tones + "Square.flac")) << Output();
    x.Key(window, "Return");
    EXPECT_TRUE(Traces("Sample 1 Path", tones + "Square.flac")) << Output();
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, waveX, waveY, waveW, waveH) != sine; }, 20s));

    // The browser popup opens over the page on the second slot's bank; a double-click on its
    // second sample (Kick) loads it and closes the popup, and the sample memory's viewer shows it.
    const int viewX = kPageX + 236, viewY = 446 + 76, viewW = 484, viewH = 142;
    ASSERT_TRUE(ShowsOtherThan(x, window, viewX, viewY, viewW, viewH, kList)) << "no waveform of the starting sample";
    const std::vector<long> snare = x.Pixels(window, viewX, viewY, viewW, viewH);
    const int popupX = kPageX + 692, popupY = 250;
    ASSERT_TRUE(Shows(popupX, popupY, kPanel)) << Seen(popupX, popupY);
    x.Click(window, kPageX + 130, 446 + 54);
    ASSERT_TRUE(Shows(popupX, popupY, kButton)) << Seen(popupX, popupY);
    const int kickX = kPageX + 530, kickY = 70 + 36 + 39;
    ASSERT_TRUE(ShowsOtherThan(x, window, kickX - 40, kickY - 6, 80, 12, kList)) << "the popup lists no samples";
    x.DoubleClick(window, kickX, kickY);
    EXPECT_TRUE(Traces("Sample 2 Path", SampleRootOf(root) + "/Factory/Drums/Kick.wav")) << Output();
    EXPECT_TRUE(Shows(popupX, popupY, kPanel)) << Seen(popupX, popupY);
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, viewX, viewY, viewW, viewH) != snare; }, 20s));

    // The sample loader clears the slot through the samples manager: the viewer empties.
    x.Click(window, kPageX + 130, 446 + 90);
    EXPECT_TRUE(WaitUntil([&] { return Output().find("parameter Sample 2 Path = \n") != std::string::npos; }, 20s))
        << Output();
    EXPECT_TRUE(ShowsOnly(x, window, viewX, viewY, viewW, viewH, kList));
}

TEST_F(GalleryProgramTest, EqPageBellDragMovesBothEditorsOverTheLiveSpectrum)
{
    Open(6);
    // The live spectrum of the generated output is drawn: the analyser's screen shows more than
    // its background and grid, and keeps changing.
    const int analyserX = kPageX + 40, analyserY = 406 + 40, analyserW = 330, analyserH = 218;
    std::vector<long> frame = x.Pixels(window, analyserX, analyserY, analyserW, analyserH);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<long> next = x.Pixels(window, analyserX, analyserY, analyserW, analyserH);
            const bool moved = next != frame;
            frame = next;
            return moved;
        },
        20s))
        << "the spectrum stands still";

    // The bell's handle (1 kHz, 0 dB: the middle of the log axis from 20 Hz to 20 kHz, and of
    // -24..24 dB) dragged right and up raises its frequency and gain.
    const int eqX = kPageX + 40, eqY = 64 + 40, eqW = 680, eqH = 270;
    const int bellX = eqX + static_cast<int>(eqW * 0.566), bellY = eqY + eqH / 2;
    const int bandsX = kPageX + 366 + 24, bandsY = 406 + 40, bandsW = 330, bandsH = 218;
    const std::vector<long> bands = x.Pixels(window, bandsX, bandsY, bandsW, bandsH);
    x.Drag(window, bellX, bellY, bellX + 100, bellY - 60, 12);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string frequency = LastTraced("EQ Bell Frequency"), gain = LastTraced("EQ Bell Gain");
            return std::strtof(frequency.c_str(), nullptr) > 1500.0f && std::strtof(gain.c_str(), nullptr) > 6.0f;
        },
        20s))
        << Output();
    EXPECT_EQ(LastTraced("EQ Low Frequency"), "");
    // The band editor over the same parameters redraws its curve and pin.
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, bandsX, bandsY, bandsW, bandsH) != bands; }, 20s));
}

TEST_F(GalleryProgramTest, InstrumentsPageKeyCableStompsAndModules)
{
    Open(7);
    // A press on the middle C (the eighth of 15 white keys over 680 px, low on the key where
    // only white keys lie) writes its velocity, the release 0.
    const int keyX = kPageX + 40 + 7 * 680 / 15 + 22, keyY = 64 + 40 + 80;
    x.Click(window, keyX, keyY);
    EXPECT_TRUE(Traces("Key 60", "0")) << Output();
    const std::string output = Output();
    const size_t press = output.find("parameter Key 60 = ");
    ASSERT_NE(press, std::string::npos);
    EXPECT_GT(std::atoi(output.c_str() + press + 19), 0) << output;
    EXPECT_EQ(output.find("parameter Key 59 = "), std::string::npos) << output;

    // A cable dragged from the output "LFO 1" to the input "FILTER CUTOFF" plugs it there and
    // hangs between the two.
    const int outX = kPageX + 40 + 630, outY = 226 + 40 + 26, inX = kPageX + 40 + 38, inY = 226 + 40 + 38;
    const std::vector<long> between = x.Pixels(window, inX + 40, inY - 20, outX - inX - 80, 120);
    x.Drag(window, outX, outY, inX, inY, 16);
    EXPECT_TRUE(Traces("Cutoff Source", "LFO 1")) << Output();
    EXPECT_EQ(LastTraced("Pan Source"), "");
    EXPECT_TRUE(WaitUntil([&] { return x.Pixels(window, inX + 40, inY - 20, outX - inX - 80, 120) != between; }, 20s))
        << "no cable";

    // The stomp rack: slot 2 takes the reverb; slot 1 then asks for it too, and the two swap.
    constexpr long kChorus = 0x3FA7D6, kReverb = 0x40C060, kDelay = 0xE0A030;
    const int buttonsY = 458 + 40 + 13, slot1X = kPageX + 40 + 100, slot2X = kPageX + 40 + 320, slotY = 458 + 76 + 80;
    x.Click(window, kPageX + 40 + 388, buttonsY);
    EXPECT_TRUE(Traces("Stomp Slot 2", "Reverb")) << Output();
    EXPECT_TRUE(Shows(slot2X, slotY, kReverb)) << Seen(slot2X, slotY);
    x.Click(window, kPageX + 40 + 168, buttonsY);
    EXPECT_TRUE(Traces("Stomp Slot 1", "Reverb")) << Output();
    EXPECT_TRUE(Traces("Stomp Slot 2", "Chorus")) << Output();
    EXPECT_TRUE(Shows(slot1X, slotY, kReverb)) << Seen(slot1X, slotY);
    EXPECT_TRUE(Shows(slot2X, slotY, kChorus)) << Seen(slot2X, slotY);

    // The module slots: "Drive, Filter" puts the drive module first.
    const int module1X = kPageX + 476 + 60, module2X = kPageX + 476 + 180, moduleY = 458 + 76 + 80;
    ASSERT_TRUE(Shows(module1X, moduleY, kChorus)) << Seen(module1X, moduleY);
    x.Click(window, kPageX + 476 + 186, buttonsY);
    EXPECT_TRUE(Traces("Module Slot 1", "Drive")) << Output();
    EXPECT_TRUE(Shows(module1X, moduleY, kDelay)) << Seen(module1X, moduleY);
    EXPECT_TRUE(Shows(module2X, moduleY, kChorus)) << Seen(module2X, moduleY);
}

TEST_F(GalleryProgramTest, ModulationPageSourceDraggedOntoAKnobIsAssigned)
{
    Open(8);
    // LFO 1 dragged onto the cutoff's knob: assigned while it hovers, with the source editor
    // opened below the knob, and kept on drop.
    const int lfo1X = kPageX + 24 + 86, sourcesY = 64 + 64, knobX = kPageX + 24 + 96, knobY = 64 + 190;
    const int editorX = kPageX + 24 + 66, editorY = 64 + 294;
    ASSERT_TRUE(Shows(editorX, editorY, kPanel)) << Seen(editorX, editorY);
    x.Drag(window, lfo1X, sourcesY, knobX, knobY, 20);
    EXPECT_TRUE(Traces("Mod Cutoff Source", "LFO 1")) << Output();
    EXPECT_TRUE(Traces("Mod Cutoff Amount", "25.0 %")) << Output();
    EXPECT_TRUE(Shows(editorX, editorY, kList)) << Seen(editorX, editorY);
    EXPECT_EQ(LastTraced("Mod Pan Source"), "");

    // LFO 2 hovering the hint lights it; dropped there it is assigned nowhere.
    const int lfo2X = kPageX + 24 + 242, hintX = kPageX + 24 + 598, litY = 64 + 94;
    ASSERT_TRUE(Shows(hintX, litY, kPanel)) << Seen(hintX, litY);
    x.Drag(window, lfo2X, sourcesY, hintX, sourcesY, 20);
    EXPECT_TRUE(Shows(hintX, litY, kLit)) << Seen(hintX, litY);
    EXPECT_EQ(LastTraced("Mod Pan Source"), "");
    EXPECT_EQ(LastTraced("Mod Cutoff Source"), "LFO 1");
}

} // namespace
