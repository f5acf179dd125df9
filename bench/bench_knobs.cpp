// Painting 32 plain knobs (a 64-frame strip) and 16 faders (a cap image) into an image,
// against 32 rotary and 16 linear juce::Slider of the same sizes. Goal: within 2x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include "JuceBenchMain.h"
#include "MemoryParameters.h"
#include "Resources.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/knobs/Slider.h"

namespace
{

using Tarvel::JuceTarvelLib::Slider;
using Tarvel::JuceTarvelLib::SliderAttributes;

// Lays out two panels with the same grid and the same relative values, one of image-based sliders
// and one of JUCE's own, and times painting each panel's root into an image. The image-based panel
// first needs its pictures on disk, so ImageFiles writes them and sets the resource folder before
// PlainKnobs is built. A check before timing makes sure that both kinds of picture loaded.
// Building the panels is not timed.
constexpr int kKnobs = 32;
constexpr int kFaders = 16;
constexpr int kKnobSize = 48;
constexpr int kFaderWidth = 24;
constexpr int kFaderHeight = 160;
constexpr int kWidth = 8 * kKnobSize;
// Four rows of eight knobs above one row of faders, 384 x 352 in all. The 16 faders of 24 pixels
// take up the same 384 pixels as eight knobs.
constexpr int kHeight = 4 * kKnobSize + kFaderHeight;

// A JUCE FileOutputStream starts at the end of an existing file, so the path should name a new
// one. Failures are not reported here; they show up when PlainKnobsAndFaders checks the loaded
// images.
void WritePng(const std::string& path, const juce::Image& image)
{
    juce::File file(path);
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

// The knob strip's 64 frames and the fader cap, in a private resource folder removed at the end.
struct ImageFiles
{
    ImageFiles()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/bench_knobs_XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made != nullptr ? made : "/tmp";
        // Has to happen before any slider loads an image, as the sliders name their pictures
        // without a folder.
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        // Frames count from 1, and the number goes between the stem and the extension of
        // knob_64.png: the first file is knob_641.png, the last knob_6464.png.
        for (int k = 1; k <= 64; ++k)
        {
            juce::Image frame(juce::Image::ARGB, kKnobSize, kKnobSize, true);
            juce::Graphics g(frame);
            g.setColour(juce::Colours::darkgrey);
            g.fillEllipse(2.0f, 2.0f, kKnobSize - 4.0f, kKnobSize - 4.0f);
            g.setColour(juce::Colours::white);
            // The hand starts at the centre and its tip moves along the top with k: frame 10 ends
            // at x = 10, frame 48 wraps to 0 and frame 64 ends at 16.
            g.drawLine(kKnobSize / 2.0f, kKnobSize / 2.0f, static_cast<float>(k % kKnobSize), 4.0f, 2.0f);
            WritePng(folder + "/knob_64" + std::to_string(k) + ".png", frame);
        }
        juce::Image cap(juce::Image::ARGB, kFaderWidth, 12, true);
        juce::Graphics(cap).fillAll(juce::Colours::lightgrey);
        WritePng(folder + "/cap.png", cap);
    }
    ~ImageFiles() { std::filesystem::remove_all(folder); }
    std::string folder;
};

struct PlainKnobs
{
    PlainKnobs()
    {
        root.setBounds(0, 0, kWidth, kHeight);
        SliderAttributes knob;
        knob.imageName = "knob_64.png";
        knob.imageCount = 64;
        SliderAttributes fader;
        fader.style = Tarvel::JuceTarvelLib::kVerticalFader;
        fader.imageName = "cap.png";
        for (int i = 0; i < kKnobs + kFaders; ++i)
        {
            const bool isKnob = i < kKnobs;
            auto slider = std::make_unique<Slider>("s" + std::to_string(i), isKnob ? knob : fader, &generator, i);
            // A knob loads a strip of numbered frames, a fader a single picture, so each needs its
            // own call.
            if (isKnob)
                slider->LoadImageStripAttribute("image", knob.imageName);
            else
                slider->SetImageAttribute("image", fader.imageName, true);
            // Knob 10 is column 2, row 1, at (96, 48). Slider 35 is fader 3, at (72, 192), just
            // below the knob rows.
            slider->setBounds(
                isKnob ? juce::Rectangle<int>((i % 8) * kKnobSize, (i / 8) * kKnobSize, kKnobSize, kKnobSize)
                       : juce::Rectangle<int>((i - kKnobs) * kFaderWidth, 4 * kKnobSize, kFaderWidth, kFaderHeight));
            slider->UpdateAfterChildrenLoading();
            // Spreads the values from 0 to 47/48, so the knobs do not all show the same frame;
            // slider 24 stands at 0.5.
            slider->SetNormalizedValue(static_cast<float>(i) / (kKnobs + kFaders));
            root.addAndMakeVisible(*slider);
            sliders.push_back(std::move(slider));
        }
    }
    // The root does not own the sliders; it lets go of them before the vector deletes them.
    ~PlainKnobs() { root.removeAllChildren(); }
    BenchParameters::MemoryGenerator generator;
    juce::Component root;
    std::vector<std::unique_ptr<Slider>> sliders;
};

struct JuceSliders
{
    JuceSliders()
    {
        root.setBounds(0, 0, kWidth, kHeight);
        for (int i = 0; i < kKnobs + kFaders; ++i)
        {
            const bool isKnob = i < kKnobs;
            // Without a text box only the slider itself is drawn, as the image-based ones are set
            // up without a text either.
            auto slider = std::make_unique<juce::Slider>(isKnob ? juce::Slider::RotaryHorizontalVerticalDrag
                                                                : juce::Slider::LinearVertical,
                                                         juce::Slider::NoTextBox);
            slider->setBounds(
                isKnob ? juce::Rectangle<int>((i % 8) * kKnobSize, (i / 8) * kKnobSize, kKnobSize, kKnobSize)
                       : juce::Rectangle<int>((i - kKnobs) * kFaderWidth, 4 * kKnobSize, kFaderWidth, kFaderHeight));
            // A juce::Slider ranges from 0 to 10 by default, so the fraction is scaled by 10:
            // slider 24 gets 5.0, the same relative position as its counterpart.
            slider->setValue(static_cast<double>(i) / (kKnobs + kFaders) * 10.0);
            root.addAndMakeVisible(*slider);
            sliders.push_back(std::move(slider));
        }
    }
    ~JuceSliders() { root.removeAllChildren(); }
    juce::Component root;
    std::vector<std::unique_ptr<juce::Slider>> sliders;
};

// The image takes its size from the root, so both panels are drawn whole. Passing true ignores the
// root's own alpha level.
void Paint(benchmark::State& state, juce::Component& root)
{
    juce::Image image(juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }
}

void PlainKnobsAndFaders(benchmark::State& state)
{
    // Declared before the knobs, so the pictures exist when they load and the folder is removed
    // only after the knobs are gone.
    ImageFiles files;
    PlainKnobs knobs;
    // A slider without its image paints next to nothing: that would be no comparison.
    if (!knobs.sliders.front()->GetImageStripFrame("image", 1).isValid() ||
        !knobs.sliders.back()->GetImageAttribute("image").isValid())
    {
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return.
        state.SkipWithError("the knob images did not load");
        return;
    }
    Paint(state, knobs.root);
}

void JuceRotaryAndLinearSliders(benchmark::State& state)
{
    JuceSliders sliders;
    Paint(state, sliders.root);
}

} // namespace

BENCHMARK(PlainKnobsAndFaders)->Unit(benchmark::kMicrosecond);
BENCHMARK(JuceRotaryAndLinearSliders)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "PlainKnobsAndFaders", "JuceRotaryAndLinearSliders",
                              "32 knobs + 16 faders / as many juce::Slider (paint)", 2.0, [] {
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
