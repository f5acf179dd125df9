// Painting a 61-key keyboard selector (C 36 to C 96) with its zone, fades and root marker
// against a juce::MidiKeyboardComponent of the same size and range. Goal: within 2x.
#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's keyboard lives in a module the programs do not link (it drags in the audio device and
// plug-in modules); its two source files need nothing beyond the modules above.
#include <juce_audio_utils/gui/juce_KeyboardComponentBase.h>
#include <juce_audio_utils/gui/juce_MidiKeyboardComponent.h>
#include <juce_audio_utils/gui/juce_KeyboardComponentBase.cpp>
#include <juce_audio_utils/gui/juce_MidiKeyboardComponent.cpp>

#include <memory>
#include <string>

#include "FakeParameters.h"
#include "JuceBenchMain.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "rest/widgets/selectors/KeyboardSelector.h"

using namespace Tarvel::JuceTarvelLib;
using namespace Tarvel::JuceTarvelLib::DeclarativeUI;

namespace
{
// Paints two keyboards of equal size and note range through the same PaintInto loop, so only the
// components' own drawing differs. Selector creates its widget from XML, lays it out and then
// feeds it five parameter values, so that all its markings are there to be drawn. JuceKeyboard
// needs only a range and a key width. Neither one is put on a desktop.
constexpr int kWidth = 720;
constexpr int kHeight = 100;

// paintEntireComponent draws the component and its children straight into the image, so no window
// or repaint message is involved. The image is reused; only the Graphics context is created again
// for each pass.
void PaintInto(benchmark::State& state, juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        component.paintEntireComponent(g, false);
    }
}

void Selector(benchmark::State& state)
{
    // Registry, generator and keyboard are declared in the order in which they depend on each
    // other, so they are destroyed in reverse.
    SliderTest::FakeRegistry registry;
    SliderTest::FakeGenerator generator{registry};
    auto document = ParseXmlString(
        R"(<r><keyboardselector nb-keys="61" first-key="36" white-inactive="#FF404040" white-active="#FFF0F0F0"
            black-inactive="#FF000000" black-active="#FF0000C0" fading-color="#8000FFFF">
            <multiple_params title="FirstNote" param="1"/><multiple_params title="LastNote" param="2"/>
            <multiple_params title="RootNote" param="3"/><multiple_params title="LowFading" param="4"/>
            <multiple_params title="HighFading" param="5"/></keyboardselector></r>)",
        false);
    SShared context;
    context.parameterControllerGenerator = &generator;
    context.parameterIdResolver = [](const std::string&, const std::string& name, bool&) {
        return static_cast<int32_t>(std::stol(name));
    };
    auto keyboard = KeyboardSelector::Create(*document->GetRootNode()->first_node(), "kbd", context);
    keyboard->setBounds(0, 0, kWidth, kHeight);
    // Follows setBounds, so that the keys are laid out for the final size.
    keyboard->UpdateChildrenLayout();
    // Pairs of parameter id and note number: the zone runs from 48 to 84, the fades are 5 and 7
    // and the root is 60. Dividing by 127 gives the normalised value, so 48 becomes about 0.378.
    for (const auto& [id, note] : {std::pair{1, 48}, {2, 84}, {4, 5}, {5, 7}, {3, 60}})
    {
        registry.At(id).value = static_cast<float>(note) / 127.0f;
        registry.Notify(id);
    }
    PaintInto(state, *keyboard);
}

void JuceKeyboard(benchmark::State& state)
{
    juce::MidiKeyboardState keys;
    juce::MidiKeyboardComponent keyboard(keys, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard.setAvailableRange(36, 96);
    keyboard.setBounds(0, 0, kWidth, kHeight);
    // Notes 36 to 96 are five octaves and one more C, which makes 5 * 7 + 1 = 36 white keys. At
    // 720 / 36 = 20 pixels each they fill the width exactly.
    keyboard.setKeyWidth(static_cast<float>(kWidth) / 36.0f);
    PaintInto(state, keyboard);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("keyboard_selector/paint61", Selector)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("juce_midi_keyboard/paint61", JuceKeyboard)->Unit(benchmark::kMicrosecond);
    return JuceBenchMain::Run(argc, argv, "keyboard_selector/paint61", "juce_midi_keyboard/paint61",
                              "keyboard selector paint vs juce::MidiKeyboardComponent", 2.0);
}
