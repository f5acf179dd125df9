#pragma once

// The overlay that shows the program's version, name, architecture and build time (tag
// "aboutpanel"). The description lays it out; the panel fills the empty text children named
// after itself + "_Version", "_Name", "_BuildArch" and "_BuildTime" and closes on any click
// it hears, among them clicks on "AboutPanel_Content" (a direct child) and
// "AboutPanel_ScrollableContent" (at any depth).
//
// Thread: the message thread only.

#include "core/widgets/windows/TTopLevelComponent.h"

namespace Tarvel::JuceTarvelLib
{

class AboutPanel : public TTopLevelComponent
{
public:
    static constexpr uint8_t kDefaultFlags = CloseOnClick | CloseOnEscape | DarkeningParent | CenterOnOpening;

    explicit AboutPanel(const std::string& name, uint8_t topLevelFlags = kDefaultFlags);
    ~AboutPanel() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The build's texts: "major.minor.patch.build", the product's display name (empty here),
    // "(x64)", and "Mon DD YYYY-HH:MM:SS_build" (empty in a program that links no build time:
    // platform/ProgramOptions.h).
    static std::string VersionText();
    static std::string ProductNameText();
    static std::string ArchitectureText();
    static std::string BuildTimeText();

    DeclarativeUI::SmartComponent* GetContent() const { return m_content; }
    DeclarativeUI::SmartComponent* GetScrollableContent() const { return m_scrollableContent; }

private:
    DeclarativeUI::SmartComponent* m_content = nullptr;
    DeclarativeUI::SmartComponent* m_scrollableContent = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
