// Painting 64 state-image buttons (one of them hovered, with a tint) into an image, against 64
// juce::ImageButton with the same images and the same tint on the hovered one. Goal: within
// 1.5x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

#include "JuceBenchMain.h"
#include "Resources.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/buttons/Button.h"

namespace
{

using Tarvel::JuceTarvelLib::Button;

// An 8 by 8 grid of 48-pixel cells gives the 64 buttons named in main's label and a 384 by 384
// image to paint.
constexpr int kColumns = 8;
constexpr int kRows = 8;
constexpr int kSize = 48;
// White with alpha 0x40, 64 of 255, so about a quarter opaque and the image still shows through.
const juce::Colour kTint(0x40FFFFFFu);

// The image starts out transparent and the circle is inset by 2 pixels, 44 across, so its corners
// stay see-through and painting has to blend.
juce::Image MakeImage(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, kSize, kSize, true);
    juce::Graphics g(image);
    g.setColour(colour);
    g.fillEllipse(2.0f, 2.0f, kSize - 4.0f, kSize - 4.0f);
    return image;
}

// Two state images written into a private resource folder, removed at the end.
struct ImageFiles
{
    ImageFiles()
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/bench_buttons_XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made != nullptr ? made : "/tmp";
        Tarvel::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        off = Write("off.png", MakeImage(juce::Colours::darkred));
        on = Write("on.png", MakeImage(juce::Colours::darkgreen));
    }
    ~ImageFiles() { std::filesystem::remove_all(folder); }
    // The stream is closed when it goes out of scope on return, so the file can be read as soon as
    // the caller has the path.
    std::string Write(const std::string& name, const juce::Image& image)
    {
        const std::string path = folder + "/" + name;
        juce::File file(path);
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(image, stream);
        return path;
    }
    std::string folder, off, on;
};

struct SmartButtons
{
    explicit SmartButtons(const ImageFiles& files)
    {
        root.setBounds(0, 0, kColumns * kSize, kRows * kSize);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto button = std::make_unique<Button>("b" + std::to_string(i), true);
            Tarvel::JuceTarvelLib::ToggleAttributes images;
            // Hover uses the same picture as the normal state, leaving the tint as the only thing
            // that sets the hovered button apart.
            images.imgOff = images.imgHoverOff = files.off;
            images.imgOn = images.imgHoverOn = files.on;
            button->SetToggleAttributes(images);
            // Row by row: button 9 is in column 1 of row 1, at (48, 48).
            button->setBounds((i % kColumns) * kSize, (i / kColumns) * kSize, kSize, kSize);
            // Even buttons are on and odd ones off, the same pattern PlainButtons builds by
            // choosing an image.
            button->SetToggleState(i % 2 == 0);
            root.addAndMakeVisible(*button);
            buttons.push_back(std::move(button));
        }
        // Button 9 is odd, so it shows the off image under the tint. Its hover is forced, as no
        // mouse is involved.
        buttons[9]->SetBackgroundColourHover(kTint);
        buttons[9]->SetForcedHover(true);
    }
    // Only detaches the children; the vector owns the buttons and deletes them afterwards.
    ~SmartButtons() { root.removeAllChildren(); }
    juce::Component root;
    std::vector<std::unique_ptr<Button>> buttons;
};

// The same image files, decoded by JUCE.
struct PlainButtons
{
    explicit PlainButtons(const ImageFiles& files)
    {
        root.setBounds(0, 0, kColumns * kSize, kRows * kSize);
        // Each file is decoded once. juce::Image shares its pixels by reference, so the 64 buttons
        // hold no copies of their own.
        const juce::Image off = juce::ImageFileFormat::loadFrom(juce::File(files.off));
        const juce::Image on = juce::ImageFileFormat::loadFrom(juce::File(files.on));
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto button = std::make_unique<juce::ImageButton>();
            const juce::Image& image = i % 2 == 0 ? on : off;
            // The flags mean: do not resize the button to the image, do rescale the image with the
            // button, do not keep proportions. Then come the normal, over and down states, of
            // which only over carries the tint.
            button->setImages(false, true, false, image, 1.0f, {}, image, 1.0f, kTint, image, 1.0f, {});
            button->setBounds((i % kColumns) * kSize, (i / kColumns) * kSize, kSize, kSize);
            root.addAndMakeVisible(*button);
            buttons.push_back(std::move(button));
        }
        // The counterpart of SetForcedHover on the same button, so both grids draw exactly one
        // tinted cell.
        buttons[9]->setState(juce::Button::buttonOver);
    }
    ~PlainButtons() { root.removeAllChildren(); }
    juce::Component root;
    std::vector<std::unique_ptr<juce::ImageButton>> buttons;
};

// The image is allocated once, outside the timing, and is not cleared between passes: each pass
// blends over the last, equally for both kinds of button.
void Paint(benchmark::State& state, juce::Component& root)
{
    juce::Image image(juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }
}

void StateImageButtons(benchmark::State& state)
{
    // Writing the files and building the buttons happen before the timed loop in Paint. The files
    // are declared first so that they outlive the buttons.
    ImageFiles files;
    SmartButtons buttons(files);
    Paint(state, buttons.root);
}

void JuceImageButtons(benchmark::State& state)
{
    ImageFiles files;
    PlainButtons buttons(files);
    Paint(state, buttons.root);
}

} // namespace

// The macro registers each benchmark under its function name, and main passes the same two names
// as strings, so a renamed function needs its string changed as well.
BENCHMARK(StateImageButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(JuceImageButtons)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "StateImageButtons", "JuceImageButtons",
                              "64 state-image buttons / 64 juce::ImageButton (paint)", 1.5, [] {
                                  // Destroys the font and image singletons. It is handed to Run as
                                  // a callback, so Run decides when that happens.
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
