#include "gui/view/QuilletView.h"

#include <cmath>

namespace Tarvel::Baltaro
{

void QuilletView::CycleCurrentMixer()
{
    SetParamAndNotify("Current Mixer", [](float, float plain) {
        switch (static_cast<int>(std::lround(plain)))
        {
        case 0:
            return 0.5f;
        case 1:
            return 1.0f;
        default:
            return 0.0f;
        }
    });
}

void QuilletView::ToggleGuiMode()
{
    SetParamAndNotify("GUI Mode", [](float normalised, float) { return normalised != 0.f ? 0.f : 1.f; });
}

bool QuilletView::HandleKey(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        const juce::ModifierKeys modifiers = key.getModifiers().withoutMouseButtons();
        if (modifiers == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier))
        {
            CycleCurrentMixer();
            return true;
        }
        if (modifiers == juce::ModifierKeys())
        {
            ToggleGuiMode();
            return true;
        }
    }
    return BaltaroView::HandleKey(key);
}

} // namespace Tarvel::Baltaro
