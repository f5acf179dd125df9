/*
 * Turns XML text styles into fonts and colours, then stacks the tutorial list and the current
 * step's paragraphs from top to bottom, each setting its own height from the rows it placed. The
 * list depends on an order of calls: InitAfterAllGUILoaded looks up the tutorial action,
 * SetCategory fills the groups of buttons, and Layout gives them positions. Until the action is
 * found, SetCategory, Layout and the click handler return without effect. Clicks travel back to
 * the action, which launches a tutorial, changes the step or closes it. The paragraph display
 * keeps its texts and rebuilds its rows from them.
 */
#include "TutoListComponent.h"
#include "JuceText.h"

#include "CException.h"
#include "CLog.h"
#include "TutorialAction.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TextDrawable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"

#include <algorithm>
#include <cfloat>
#include <climits>

namespace Tarvel::JuceTarvelLib
{
using namespace DeclarativeUI;

// Slot i of the result belongs to name i of the style list, so the layout code can index the array
// with the style constants. A node without a child of some name keeps the defaults of
// TutoTextStyle there, with hasFont false.
TutoTextStyles ReadTutoTextStyles(const rapidxml::xml_node<>& node, SShared& context, bool withTextX)
{
    TutoTextStyles styles;
    const std::vector<std::string>& names = TutorialTables::StyleNameList();
    // Bounded by both sizes, so a name list of another length than the array cannot run past
    // either.
    for (size_t i = 0; i < styles.size() && i < names.size(); ++i)
    {
        const rapidxml::xml_node<>* element = node.first_node(names[i].c_str());
        if (element == nullptr)
            continue;
        const rapidxml::xml_node<>* style = context.GetNodeStyle(element);
        TutoTextStyle& s = styles[i];
        const std::string font = context.GetRequiredStringAttribute("font", element, style, names[i]);
        s.font = TFont::GetInstance()->GetFont(font);
        s.hasFont = true;
        s.fontSize = static_cast<float>(
            GetRequiredIntAttribute("fontsize", element, style, context.doubleConstants, names[i], INT32_MAX));
        s.textColour = TColour::GetRequiredColourAttribute("text-color", element, style, context, names[i]);
        s.textY = static_cast<float>(
            GetRequiredIntAttribute("text-y", element, style, context.doubleConstants, names[i], INT32_MAX));
        if (withTextX)
            s.textX = static_cast<float>(
                GetRequiredIntAttribute("text-x", element, style, context.doubleConstants, names[i], INT32_MAX));
        s.uppercase = GetBoolAttributeOrDefault("uppercase", element, style, false, context.doubleConstants);
    }
    return styles;
}

// Lets JUCE break the text into lines of at most the given width and takes the height around the
// resulting glyphs, so a longer text in a narrower width comes out taller. Text and width must be
// in the same unit as the font height. Empty text has no glyphs and measures 0.
float MeasureTextHeight(const std::string& text, const juce::Font& font, float width, juce::Justification justify)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, Tarvel::ToJuceString(text), 0.0f, 0.0f, width, justify);
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

namespace
{

// Font, size, colour, case and justification of a text row.
void StyleRow(SmartComponent& row, const TutoTextStyle& style, float scale, juce::Justification justify)
{
    // The size is scaled here, so callers pass the style as it was read: a font size of 26 at
    // scale 1.5 gives 39. Without a font in the style, the row keeps the base font it has.
    TextDrawable& text = row.GetTextDrawable();
    if (style.hasFont)
        text.SetBaseFont(style.font);
    text.SetFontSize(style.fontSize * scale);
    text.SetColour(style.textColour);
    text.SetJustification(justify.getFlags());
    text.SetCaseMode(style.uppercase ? TextDrawable::CaseUpper : TextDrawable::CaseNone);
}

// The font to measure with; a style that has no font falls back to JUCE's default one at the same
// height.
juce::Font FontOf(const TutoTextStyle& style, float height)
{
    return (style.hasFont ? style.font : juce::Font()).withHeight(height);
}

} // namespace

TutoListComponent::TutoListComponent(const std::string& name, const TutoTextStyles& textStyles)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , styles(textStyles)
{
}

TutoListComponent::~TutoListComponent()
{
    // Listeners go first, while the buttons still exist: clearing the groups destroys them, and
    // RemoveListener needs a live pointer.
    for (Group& group : groups)
        for (auto& button : group.buttons)
            RemoveListener(button.get(), this);
    // These are plain pointers into the text box. They are null if initialisation stopped early or
    // the component was deleted before the list.
    for (SmartComponent* button : {closeButton, nextButton, previousButton})
        if (button != nullptr)
            RemoveListener(button, this);
    groups.clear();
    title.reset();
}

void TutoListComponent::InitAfterAllGUILoaded()
{
    if (context == nullptr)
        return;
    const auto action = context->actions.find("Tutorial");
    // An action registered under this name but of another type gives null from the cast and is
    // treated like an absent one.
    tutorialAction = action != context->actions.end() ? dynamic_cast<TutorialAction*>(action->second) : nullptr;
    if (tutorialAction == nullptr)
    {
        TLOG("gui", CLog::Warning, "Tutorial not found");
        return;
    }
    panel = context->GetRequiredComponent("tuto_TextBox", "gui-tuto.xml", {});
    // Looks a part up below the panel and throws if it is absent, so the pointers assigned from it
    // are not null. With listen set, the list also receives its clicks and the notice of its
    // deletion.
    const auto part = [this](const char* name, const char* message, int line, bool listen) {
        SmartComponent* found = panel->GetChild(name, true);
        if (found == nullptr)
            throw CException(message, "Tutorials/TutoListComponent", line);
        if (listen)
            AddListener(found, this);
        return found;
    };
    stepsText = part("tuto_TextBox_Steps", "tuto_TextBox_Steps in gui-tuto.xml not found .", 80, false);
    closeButton = part("tuto_TextBox_Close", "mTuto_TextBox_Close in gui-tuto.xml not found .", 85, true);
    nextButton = part("tuto_TextBox_Next", "mTuto_TextBox_Next in gui-tuto.xml not found .", 91, true);
    previousButton = part("tuto_TextBox_Prev", "mTuto_TextBox_Prev in gui-tuto.xml not found .", 97, true);
    // Keeps the label the button has at this point, so it stays available if the text is changed
    // later.
    savedNextText = nextButton->GetText();
}

juce::Colour TutoListComponent::OwnBackgroundColour()
{
    return GetBackground().GetColour();
}

// The component is named after the tutorial, while its visible text is the display name. The click
// handler launches by component name, so the two must not be swapped.
void TutoListComponent::AddButton(Group& group, const std::string& name)
{
    auto button = std::make_unique<Button>(name, false);
    const auto tutorial = std::find_if(tutorialAction->tutorials.begin(), tutorialAction->tutorials.end(),
                                       [&](const Tutorial& t) { return t.name == name; });
    // A tutorial that the action does not list is still shown: a blank entry carrying just the
    // name goes to GetDisplayName in its place.
    Tutorial shown;
    shown.name = name;
    button->SetText(TutorialAction::GetDisplayName(tutorial != tutorialAction->tutorials.end() ? *tutorial : shown));
    AddListener(button.get(), this);
    button->setVisible(true);
    // Both button states take the list's own background, so the state makes no difference to the
    // fill.
    const juce::Colour background = OwnBackgroundColour();
    button->SetBackgroundColourInactive(background);
    button->SetBackgroundColourActive(background);
    button->GetTextDrawable().SetJustification(juce::Justification::left);
    addAndMakeVisible(button.get());
    group.buttons.push_back(std::move(button));
}

// Replaces the buttons of a known category in place, or appends a new group, so groups stay in the
// order in which their names first came. Nothing is positioned here; Layout has to run afterwards.
void TutoListComponent::SetCategory(const std::string& categoryName, const std::vector<std::string>& tutorialNames)
{
    if (tutorialAction == nullptr)
        return;
    // The header's component name is the key of the group, even where headers are not shown.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.header->getName().toStdString() == categoryName; });
    if (group == groups.end())
    {
        groups.push_back({std::make_unique<SmartComponent>(categoryName), {}});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        group = groups.end() - 1;
    }
    else
    {
        for (auto& button : group->buttons)
            RemoveListener(button.get(), this);
        group->buttons.clear();
    }
    if (tutorialAction->hasCategories)
    {
        group->header->SetText(categoryName);
        group->header->GetTextDrawable().SetJustification(juce::Justification::left);
        addAndMakeVisible(group->header.get());
    }
    // This category ends up with at most one button: the action's help tutorial if it is in the
    // names, otherwise "Unknown Host", otherwise the whole group is dropped. Further names passed
    // for it are ignored.
    if (categoryName == "Routing Help")
    {
        const auto has = [&](const std::string& name) {
            return std::find(tutorialNames.begin(), tutorialNames.end(), name) != tutorialNames.end();
        };
        const std::string& help = tutorialAction->GetHelpTutoName();
        if (has(help))
            AddButton(*group, help);
        else if (has("Unknown Host"))
            AddButton(*group, "Unknown Host");
        else
            groups.erase(group);
        // Must not fall through to the loop below: after the erase, group is no longer a valid
        // iterator.
        return;
    }
    for (const std::string& name : tutorialNames)
        AddButton(*group, name);
}

// Heights are measured in unscaled units and multiplied by the scale afterwards. At width 600 and
// scale 1.5 the text wraps at 400, and a measured height of 30 becomes 45 pixels.
void TutoListComponent::Layout()
{
    if (tutorialAction == nullptr)
        return;
    const float s = GetRenderScale();
    const int width = getWidth();
    // A scale of 0 or less would make the division meaningless, so the plain width is used then.
    const float lineWidth = s > 0.0f ? static_cast<float>(width) / s : static_cast<float>(width);
    const TutoTextStyle& m = styles[kTutoMainTitle];
    const TutoTextStyle& h = styles[kTutoHeader];
    const TutoTextStyle& b = styles[kTutoBody];

    // The title is built anew on each layout; assigning it destroys the previous component.
    title = std::make_unique<SmartComponent>(tutorialAction->listTitle);
    title->SetText(tutorialAction->listTitle);
    StyleRow(*title, m, s, juce::Justification::left);
    const int titleHeight = static_cast<int>(
        MeasureTextHeight(tutorialAction->listTitle, FontOf(m, m.fontSize), lineWidth, juce::Justification::left) * s);
    title->setBounds(static_cast<int>(s * m.textX), 0, width, titleHeight);
    addAndMakeVisible(title.get());
    int y = titleHeight + static_cast<int>(s * m.textY);

    for (Group& group : groups)
    {
        if (tutorialAction->hasCategories)
        {
            const std::string text = group.header->getName().toStdString();
            const int k = static_cast<int>(
                MeasureTextHeight(text, FontOf(h, h.fontSize), lineWidth, juce::Justification::left) * s);
            group.header->setBounds(static_cast<int>(s * h.textX), y, width, k);
            StyleRow(*group.header, h, s, juce::Justification::left);
            // The style's text-y is the gap below a row: with a height of 45, text-y 8 and scale
            // 1.5, the next row starts 57 pixels further down.
            y += static_cast<int>(h.textY * s) + k;
        }
        for (auto& button : group.buttons)
        {
            button->SetTextColourInactive(b.textColour);
            // 204 of 255 is 80 percent opacity. The cast selects the overload that takes 0 to 255
            // instead of the one taking a fraction.
            button->SetTextColourActive(b.textColour.withAlpha(static_cast<uint8_t>(204)));
            if (b.hasFont)
                button->GetTextDrawable().SetBaseFont(b.font);
            const int n = static_cast<int>(
                MeasureTextHeight(button->GetText(), FontOf(b, b.fontSize), lineWidth, juce::Justification::left) * s);
            button->setBounds(static_cast<int>(s * b.textX), y, width, n);
            button->GetTextDrawable().SetFontSize(b.fontSize * s);
            y += n + static_cast<int>(s * b.textY);
        }
        // Groups are set apart by twice the header's gap, with or without visible headers.
        y += static_cast<int>(2.0f * h.textY * s);
    }
    // The height stays at least 1, even with no rows.
    SetHeight(y < 2 ? 1 : y);
}

void TutoListComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (tutorialAction == nullptr)
        return;
    for (const Group& group : groups)
        for (const auto& button : group.buttons)
            if (button.get() == component)
            {
                // Returns right after the launch, so the loops do not touch the groups again once
                // the action has run.
                tutorialAction->LaunchTutoByName(component->getName().toStdString());
                return;
            }
    if (component == closeButton)
        tutorialAction->CloseTuto();
    else if (component == nextButton)
        tutorialAction->GoToStep(1);
    else if (component == previousButton)
        tutorialAction->GoToStep(0);
}

// Clears the matching pointer so that the destructor does not call RemoveListener on a component
// that is gone. The list's own buttons need no such care, since it destroys them itself.
void TutoListComponent::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == closeButton)
        closeButton = nullptr;
    if (component == nextButton)
        nextButton = nullptr;
    if (component == previousButton)
        previousButton = nullptr;
}

TutoTextDisplay::TutoTextDisplay(const std::string& name, const TutoTextStyles& textStyles)
    : SmartComponent(name)
    , styles(textStyles)
{
}

TutoTextDisplay::~TutoTextDisplay() = default;

void TutoTextDisplay::SetParagraphs(std::vector<TutorialText> texts)
{
    paragraphs = std::move(texts);
    Layout();
}

void TutoTextDisplay::Layout()
{
    // With no paragraphs, the present rows and height stay as they are.
    if (paragraphs.empty())
        return;
    // The rows of the previous layout go first; otherwise each call would add another set on top
    // of them.
    DeleteAllSmartChildren();
    const float s = GetRenderScale();
    const int width = getWidth();
    int y = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i)
    {
        const TutorialText& paragraph = paragraphs[i];
        const std::string& styleName = TutorialTables::StyleNames().at(paragraph.style);
        // The style value serves directly as the array index; at() throws for one outside the
        // eleven slots.
        const TutoTextStyle& style = styles.at(static_cast<size_t>(paragraph.style));
        // The index keeps names distinct when several paragraphs share a style.
        auto child = std::make_unique<SmartComponent>("TutoTextDisplay_" + styleName + "_" + std::to_string(i));
        if (paragraph.style == kTutoImage)
        {
            child->SetImageAttribute("bg-image", "bitmap/tutorials/" + paragraph.text, false);
            // The image fills the width and keeps its proportions: 300 by 150 in a width of 600
            // becomes 300 high.
            const juce::Image image = child->GetImageAttribute("bg-image");
            // An image that did not load has no width to scale by: its row has no height.
            const int height = image.getWidth() > 0 ? static_cast<int>(static_cast<double>(image.getHeight()) *
                                                                       (static_cast<double>(width) / image.getWidth()))
                                                    : 0;
            child->setBounds(0, y, width, height);
            y += height;
        }
        else
        {
            child->SetText(paragraph.text);
            // Here the font is already scaled and the width is in pixels, so the result is not
            // multiplied again as it is in the list.
            const int h = static_cast<int>(MeasureTextHeight(paragraph.text, FontOf(style, style.fontSize * s),
                                                             static_cast<float>(width),
                                                             juce::Justification::horizontallyJustified));
            child->setBounds(0, y, width, h);
            StyleRow(*child, style, s, juce::Justification::horizontallyJustified);
            y += h + static_cast<int>(s * style.textY);
        }
        child->setVisible(true);
        addAndMakeVisible(child.get());
        // release() gives up ownership, so the row must be freed through the smart children, as
        // the next layout does.
        AddSmartChild(child.release());
    }
    SetHeight(y);
}

} // namespace Tarvel::JuceTarvelLib
