#pragma once

// A top-level component with a title bar: a coloured band with the title, an optional
// separator line under it and a close button.
//
// Thread: the message thread only.

#include <memory>
#include <string>

#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Button;

struct WindowAttributes
{
    std::string title;
    int titleHeight = 26;
    bool showCloseButton = true;
    juce::Colour titleBackgroundColour;
    juce::Colour titleTextColour;
    juce::Colour closeButtonHoverColour{0x00FFFFFFu};
    juce::Colour titleSeparatorColour;
    float titleTextX = -1.0f; // below 0: the title is centred
    int closeButtonSize = 0;  // 0: the larger of title height - 10 and 40

    // The record with the look's "window-…" colours; the title is left empty.
    static WindowAttributes WithDefaultColours();
};

class TWindow : public TTopLevelComponent
{
public:
    // The close button's glyph in the framework's icon font.
    static constexpr const char* kCloseGlyph = "\xEE\xA4\x85"; // U+E905

    TWindow(const std::string& name, const WindowAttributes& attributes);
    ~TWindow() override;

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    Button& GetCloseButton() const { return *m_closeButton; }
    float GetTitleFraction() const { return m_titleFraction; }
    const WindowAttributes& GetAttributes() const { return m_attributes; }

private:
    WindowAttributes m_attributes;
    float m_titleFraction = 0.0f;
    // Owned here until the layout hands it to the window's child records.
    std::unique_ptr<Button> m_ownedCloseButton;
    Button* m_closeButton = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
