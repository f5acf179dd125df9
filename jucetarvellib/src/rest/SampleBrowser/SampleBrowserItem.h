#pragma once

// One row of a sample browser list: a bank folder or a sample file, shown by the last part of
// its name, with a remove button shown while the pointer is over the row (rows that can be
// removed) and a logo (protected rows, when the list asks for one). The row's component name
// is the entry's name as the list gives it.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"
#include "core/component/SmartComponentMouseGroup.h"

namespace Tarvel::JuceTarvelLib
{

class Button;

// The look a sample browser list hands down to its rows.
struct SampleBrowserItemStyle
{
    juce::Font font;
    juce::Colour textColour{0xFFFFFFFFu};
    juce::Colour selectedTextColour{0xFFFFFFFFu};
    int32_t justification = 1;
    int textX = 0;
    juce::Colour hoverColour{0x00FFFFFFu};
    float borderThickness = 0.0f;
    juce::Colour borderColour{0x00FFFFFFu};
    juce::Colour selectedBorderColour{0x00FFFFFFu};
    float cornerSize = 0.0f;
    bool showExtension = true;
};

class SampleBrowserItem : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual void RequestRemove(SampleBrowserItem* item) = 0;

    protected:
        ~Container() = default;
    };

    // The remove and logo glyphs of the icon font.
    static constexpr const char* kRemoveGlyph = "\xEE\xA8\x8A"; // U+EA0A
    static constexpr const char* kLogoGlyph = "\xEE\xA4\x80";   // U+E900

    SampleBrowserItem(const std::string& name, bool isProtected, bool withLogo, const SampleBrowserItemStyle& style,
                      bool isDefaultItem);
    ~SampleBrowserItem() override;

    // The icon font of the framework's look-and-feel; the default font when it cannot be loaded.
    static juce::Font IconFont();

    // The row's look from the list's style, after the row has its bounds.
    void ApplyStyle(const SampleBrowserItemStyle& style);
    // Selection colours: text of the row, its logo and its remove button; the border.
    void SetColours(juce::Colour text, juce::Colour border);

    void UpdateChildrenLayout() override;
    void focusLost(FocusChangeType cause) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    bool IsProtected() const { return m_protected; }
    bool IsDefaultItem() const { return m_isDefaultItem; }
    Button* GetRemoveButton() const { return m_removeButton; }
    DeclarativeUI::SmartComponent* GetLogo() const { return m_logo; }
    void SetContainer(Container* container) { m_container = container; }
    std::string GetName() const { return getName().toStdString(); }

private:
    bool m_savedWantsFocus = false;
    bool m_protected;
    bool m_isDefaultItem;
    Button* m_removeButton = nullptr;
    DeclarativeUI::SmartComponent* m_logo = nullptr;
    Container* m_container = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
