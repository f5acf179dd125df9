// A combo box on a real window: a click opens its popup menu modally, and a choice made in
// that menu writes the parameter; a dismissed menu changes nothing.
#include "GuiSupport.h"
#include "TextTestSupport.h"
#include "core/widgets/combobox/Combobox.h"

namespace TextGui
{
namespace
{
using namespace TextTest;

// Keys for the menu window once it is on the desktop; posted before the modal run starts.
void PressInMenuWhenShown(juce::Component* owner, std::vector<int> keys, int attempts = 200)
{
    juce::MessageManager::callAsync([owner, keys, attempts] {
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
        {
            juce::Component* c = desktop.getComponent(i);
            if (c != nullptr && c != owner && c->isShowing())
            {
                for (const int key : keys)
                    c->keyPressed(juce::KeyPress(key));
                return;
            }
        }
        if (attempts > 0)
            juce::Timer::callAfterDelay(10,
                                        [owner, keys, attempts] { PressInMenuWhenShown(owner, keys, attempts - 1); });
    });
}

class ComboboxWindow : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        FakeParameter& p = registry.At(1);
        p.name = "Rate";
        p.items = {"44.1 kHz", "48 kHz", "96 kHz"};
        p.value = 0.f;
        box = std::make_unique<Combobox>("rate", &generator, std::vector<int32_t>{1});
        box->setBounds(10, 10, 120, 24);
        window.addAndMakeVisible(*box);
        box->UpdateAfterChildrenLoading();
        Settle();
    }
    void TearDown() override
    {
        window.removeChildComponent(box.get());
        box.reset();
        Window::TearDown();
    }
    FakeRegistry registry;
    FakeGenerator generator{registry};
    std::unique_ptr<Combobox> box;
};

TEST_F(ComboboxWindow, ClickOpensThePopupAndAChoiceWritesTheParameter)
{
    SignalRecorder signals;
    signals.ListenString(*box, "ClickOnItemString");
    // Down twice from nothing highlighted: the second value.
    PressInMenuWhenShown(&window, {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey});
    ClickOn(*box, {5, 5});
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.5f);
    EXPECT_EQ(box->GetTextDrawable().GetText(), "48 kHz");
    EXPECT_EQ(signals.Of("ClickOnItemString"), std::vector<std::string>{"48 kHz"});
}

TEST_F(ComboboxWindow, DismissedPopupChangesNothing)
{
    PressInMenuWhenShown(&window, {juce::KeyPress::escapeKey});
    EXPECT_EQ(box->ShowPopup(), 0);
    EXPECT_FLOAT_EQ(registry.At(1).value, 0.f);
    EXPECT_EQ(box->GetTextDrawable().GetText(), "44.1 kHz");
}

} // namespace
} // namespace TextGui
