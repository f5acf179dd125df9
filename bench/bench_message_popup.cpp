// Showing a message popup with a 20-line message over a 1000 x 600 parent: binding its
// children, the reset, the growth to the message and the first paint of the parent; against a
// juce::AlertWindow with the same text and one button, laid out and painted over the same
// parent. Goal: within 2x. The peer needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/windows/MessagePopup.h"

namespace
{

using Tarvel::JuceTarvelLib::Button;
using Tarvel::JuceTarvelLib::MessagePopup;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

const juce::String& Message()
{
    static const juce::String text = [] {
        juce::String lines;
        for (int i = 1; i <= 20; ++i)
            lines << "Line " << i << " of the message the popup shows to its user.\n";
        return lines;
    }();
    return text;
}

template <class T>
T& AddPart(SmartComponent& parent, std::unique_ptr<T> part, juce::Rectangle<int> bounds)
{
    T& added = *part;
    added.setBounds(bounds);
    parent.addAndMakeVisible(added);
    parent.AddSmartChild(part.release());
    return added;
}

// One showing, from a new popup to its first paint.
void ShowPopup(SmartComponent& parent, juce::Image& canvas)
{
    auto made = std::make_unique<MessagePopup>("MessagePopup");
    MessagePopup& popup = *made;
    popup.setBounds(300, 200, 400, 200);
    parent.addChildComponent(popup);
    AddPart(popup, std::make_unique<SmartComponent>("MessagePopup Title"), {0, 0, 400, 30});
    SmartComponent& message =
        AddPart(popup, std::make_unique<SmartComponent>("MessagePopup Message"), {20, 40, 360, 100});
    message.GetTextDrawable().SetBaseFont(juce::Font(15.0f));
    message.GetTextDrawable().SetColour(juce::Colours::white);
    for (int i = 1; i <= 3; ++i)
        AddPart(popup, std::make_unique<Button>("MessagePopup Buttons " + std::to_string(i), false),
                {20 + 120 * (i - 1), 160, 100, 30});
    popup.UpdateAfterChildrenLoading(); // binds and resets
    popup.SetMessage(Message().toStdString());
    popup.Show();
    juce::Graphics g(canvas);
    parent.paintEntireComponent(g, false);
    popup.Hide();
    parent.removeChildComponent(&popup);
    parent.removeChildComponent(&popup.GetTransparentPanel());
}

void MessagePopupShow(benchmark::State& state)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 1000, 600);
    juce::Image canvas(juce::Image::ARGB, 1000, 600, true);
    for (auto _ : state)
        ShowPopup(parent, canvas);
}

void JuceAlertWindowShow(benchmark::State& state)
{
    // An alert window is a top-level window: JUCE needs an X display for one.
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    juce::Component parent;
    parent.setBounds(0, 0, 1000, 600);
    juce::Image canvas(juce::Image::ARGB, 1000, 600, true);
    for (auto _ : state)
    {
        juce::AlertWindow alert("Info", Message(), juce::MessageBoxIconType::NoIcon);
        alert.addButton("Ok", 1);
        parent.addAndMakeVisible(alert);
        alert.setCentrePosition(500, 300);
        juce::Graphics g(canvas);
        parent.paintEntireComponent(g, false);
        parent.removeChildComponent(&alert);
    }
}

} // namespace

BENCHMARK(MessagePopupShow)->Unit(benchmark::kMicrosecond);
BENCHMARK(JuceAlertWindowShow)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "MessagePopupShow", "JuceAlertWindowShow",
                              "message popup / juce::AlertWindow (20-line message shown and painted)", 2.0, [] {
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
