// Showing the text-input popup over a 1000 x 600 parent: binding its children (title, message,
// text field, two buttons), the reset, putting the current text in and the first paint of the
// parent; against a juce::AlertWindow with a text editor and two buttons, laid out and painted
// over the same parent. Goal: within 2x. The peer needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceBenchMain.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace
{

using Tarvel::JuceTarvelLib::Button;
using Tarvel::JuceTarvelLib::TextBox;
using Tarvel::JuceTarvelLib::TextBoxAttribute;
using Tarvel::JuceTarvelLib::TextInputPopup;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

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
    auto made = std::make_unique<TextInputPopup>("TextInputPopup");
    TextInputPopup& popup = *made;
    popup.setBounds(300, 200, 400, 200);
    parent.addChildComponent(popup);
    AddPart(popup, std::make_unique<SmartComponent>("TextInputPopup Title"), {0, 0, 400, 30});
    SmartComponent& message =
        AddPart(popup, std::make_unique<SmartComponent>("TextInputPopup Message"), {20, 40, 360, 30});
    message.GetTextDrawable().SetBaseFont(juce::Font(15.0f));
    TextBoxAttribute field;
    field.editable = true;
    AddPart(popup, std::make_unique<TextBox>(TextInputPopup::kTextEntryName, field), {20, 80, 360, 30});
    for (int i = 1; i <= 2; ++i)
        AddPart(popup, std::make_unique<Button>("TextInputPopup Buttons " + std::to_string(i), false),
                {20 + 120 * (i - 1), 160, 100, 30});
    popup.UpdateAfterChildrenLoading(); // binds and resets
    popup.IMessagePopup::SetTitle("Rename");
    popup.SetMessage("New name of the bank");
    popup.textBox->SetText("My bank");
    popup.acceptCallback = [](const std::string&) { return true; };
    popup.Show();
    juce::Graphics g(canvas);
    parent.paintEntireComponent(g, false);
    popup.Hide();
    parent.removeChildComponent(&popup);
    parent.removeChildComponent(&popup.GetTransparentPanel());
}

void TextInputPopupShow(benchmark::State& state)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 1000, 600);
    juce::Image canvas(juce::Image::ARGB, 1000, 600, true);
    for (auto _ : state)
        ShowPopup(parent, canvas);
}

void JuceAlertWindowWithTextShow(benchmark::State& state)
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
        juce::AlertWindow alert("Rename", "New name of the bank", juce::MessageBoxIconType::NoIcon);
        alert.addTextEditor("name", "My bank");
        alert.addButton("Ok", 1);
        alert.addButton("Cancel", 0);
        parent.addAndMakeVisible(alert);
        alert.setCentrePosition(500, 300);
        juce::Graphics g(canvas);
        parent.paintEntireComponent(g, false);
        parent.removeChildComponent(&alert);
    }
}

} // namespace

BENCHMARK(TextInputPopupShow)->Unit(benchmark::kMicrosecond);
BENCHMARK(JuceAlertWindowWithTextShow)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return JuceBenchMain::Run(argc, argv, "TextInputPopupShow", "JuceAlertWindowWithTextShow",
                              "text-input popup / juce::AlertWindow with a text editor (bound, shown and painted)", 2.0,
                              [] {
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
