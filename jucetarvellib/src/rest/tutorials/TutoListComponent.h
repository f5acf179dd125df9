#pragma once

// The widgets of the tutorial screens: the list of tutorials, as buttons under category
// headers below a title ("tuto-list"), which also owns the Next, Previous and Close buttons of
// the tutorial text box; and the display of the current step's paragraphs
// ("tuto_text_display"). Both take their typography from eleven text styles, child elements
// of their node named after the styles.
//
// Thread: message thread only.

#include "TutorialModel.h"
#include "core/component/SmartComponent.h"

#include <rapidxml.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SShared;
}

namespace Tarvel::JuceTarvelLib
{

class Button;
class TutorialAction;

struct TutoTextStyle
{
    juce::Font font;
    bool hasFont = false;
    float fontSize = 26.0f;
    juce::Colour textColour{0xFFFFFFFFu};
    float textY = 8.0f;
    float textX = 0.0f;
    bool uppercase = false;
};
using TutoTextStyles = std::array<TutoTextStyle, 11>;

// The styles of a node's children named "title" ... "above-header"; withTextX for the list.
TutoTextStyles ReadTutoTextStyles(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, bool withTextX);
// The height of the text laid out at (0, 0) over that width (all glyphs, blanks included).
float MeasureTextHeight(const std::string& text, const juce::Font& font, float width, juce::Justification justify);

class TutoListComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Group
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> header;
        std::vector<std::unique_ptr<Button>> buttons;
    };

    TutoListComponent(const std::string& name, const TutoTextStyles& textStyles);
    ~TutoListComponent() override;

    void InitAfterAllGUILoaded() override;
    void UpdateChildrenLayout() override { Layout(); }
    void SetCategory(const std::string& categoryName, const std::vector<std::string>& tutorialNames);
    void Layout();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Set by the builder's creator: the registry the list finds the action and panel in.
    DeclarativeUI::SShared* context = nullptr;

    std::vector<Group> groups;
    DeclarativeUI::SmartComponent* panel = nullptr;
    DeclarativeUI::SmartComponent* nextButton = nullptr;
    DeclarativeUI::SmartComponent* previousButton = nullptr;
    DeclarativeUI::SmartComponent* closeButton = nullptr;
    DeclarativeUI::SmartComponent* stepsText = nullptr;
    std::unique_ptr<DeclarativeUI::SmartComponent> title;
    std::string savedNextText;
    TutorialAction* tutorialAction = nullptr;
    TutoTextStyles styles;

private:
    void AddButton(Group& group, const std::string& name);
    juce::Colour OwnBackgroundColour();
};

class TutoTextDisplay : public DeclarativeUI::SmartComponent
{
public:
    TutoTextDisplay(const std::string& name, const TutoTextStyles& textStyles);
    ~TutoTextDisplay() override;

    void SetParagraphs(std::vector<TutorialText> texts);
    void UpdateChildrenLayout() override { Layout(); }
    void Layout();

    std::vector<TutorialText> paragraphs;
    TutoTextStyles styles;
};

} // namespace Tarvel::JuceTarvelLib
