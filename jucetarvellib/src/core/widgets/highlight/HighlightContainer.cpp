/*
 * Marks a control as highlighted, lets the user edit that mark, and dims everything else. Each
 * container wraps one control and follows four parameters: on, edit, hover and a region stored as
 * two floats, where -1, -1 means no region. Parameter changes enter through UpdateViewFromModel,
 * which refreshes the background, edit button, border and label, and then the "HasHighlight"
 * signal. Clicks on the edit button go the other way and write the region. The overlay fills its
 * own area except where registered containers with a region, and a list of LEDs, lie. Containers
 * and overlay hold raw pointers to each other, so each one unregisters when it is destroyed. The
 * overlay must exist before a container reads its attributes.
 */
#include "core/widgets/highlight/HighlightContainer.h"

#include <algorithm>
#include <cstring>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "core/component/SmartComponentSignals.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/sliders/features/WithHighlightedRegion.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

constexpr juce::uint32 kNoColour = 0x00FFFFFFu;
// The position of a name is its index in paramList, so this order has to agree with On, Edit,
// Hover and Region.
const std::vector<std::string> kParamNames{"highlight-on", "highlight-edit", "highlight-hover", "highlighted-region"};

// Rounds up: an alpha of 255 becomes 128, and 0 stays 0.
juce::Colour HighlightContainerHalfAlpha(juce::Colour colour)
{
    return colour.withAlpha(static_cast<juce::uint8>(std::min((colour.getAlpha() + 1) / 2, 255)));
}

// The text form in which a region is written to its parameter. Region 0 to 1 gives four zero bytes
// followed by 00 00 80 3F. The zero bytes are part of the value, so it must travel as a
// std::string with its length, not as a C string.
std::string RegionBytes(float start, float end)
{
    std::string bytes(8, '\0');
    // Little-endian, as the sliders read the region.
    const auto put = [&bytes](size_t at, float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    };
    put(0, start);
    put(4, end);
    return bytes;
}

} // namespace

// The signal is created when something registers for it; until then the pointer is null and
// emitting does nothing. The type is completed here, so the constructor and destructor have to
// stay in this file.
struct HighlightContainer::OwnSignals
{
    std::unique_ptr<boost::signals2::signal<void(int)>> hasHighlight;
};

HighlightContainer::HighlightContainer(const std::string& name, std::string compName, std::string labelName,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       const DeclarativeUI::ParamListSpec& spec)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, spec)
    , ISmartComponentListener(name)
    , m_compName(std::move(compName))
    , m_labelName(std::move(labelName))
    , m_signals(std::make_unique<OwnSignals>())
{
    // Held by the unique pointer until UpdateAfterChildrenLoading hands it to the child list;
    // m_editButton is the plain pointer used before and after that.
    m_ownedEditButton = std::make_unique<Button>(name + " Edit", true);
    m_editButton = m_ownedEditButton.get();
    m_editButton->SetDrawableText(kEditGlyph);
    m_editButton->GetTextDrawable().SetBaseFont(TFont::GetInstance()->GetFont("Tarvel.ttf"));
    ToggleAttributes toggle;
    toggle.toggleable = true;
    toggle.textColourActive = m_highlightColour;
    toggle.textColourHover = juce::Colour(0xFFFFFFFFu);
    m_editButton->SetToggleAttributes(toggle);
    m_editButton->SetTextColourInactive(HighlightContainerHalfAlpha(m_highlightColour));
    m_editButton->UpdateTextColour(m_editButton->GetToggleState());
    for (size_t i = 0; i < kParamNames.size(); ++i)
        RequireParam(name, i);
}

// The overlay, the desktop and the descendants each hold a pointer to this container, so all three
// are told to drop it. The desktop has one only while m_hovered is set.
HighlightContainer::~HighlightContainer()
{
    if (m_overlay != nullptr)
        m_overlay->RemoveContainer(this);
    if (m_hovered)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    StopListening();
}

std::unique_ptr<HighlightContainer>
HighlightContainer::Create(const rapidxml::xml_node<>& node, const std::string& title, DeclarativeUI::SShared& context)
{
    DeclarativeUI::ParamListSpec spec = DeclarativeUI::ParamListSpec::WithParamNames(
        DeclarativeUI::ParamListSpec(DeclarativeUI::GetParametersAttributes(node, title, context, "param")),
        kParamNames);
    std::string compName;
    if (const XmlAttribute* comp = FindAttribute(node, "comp"))
        compName = context.ExpandConstants(std::string(ValueOf(*comp)));
    else
    {
        // Without "comp" the control's name comes from the title: "Cutoff bg" gives "Cutoff", and
        // the label becomes "Cutoff Text". Every " bg" is removed, not just one at the end.
        compName = title;
        for (size_t at = compName.find(" bg"); at != std::string::npos; at = compName.find(" bg", at))
            compName.erase(at, 3);
    }
    std::string labelName = compName + " Text";
    if (const XmlAttribute* label = FindAttribute(node, "label"))
        labelName = context.ExpandConstants(std::string(ValueOf(*label)));
    auto container =
        std::make_unique<HighlightContainer>(title, compName, labelName, context.parameterControllerGenerator, spec);
    // Kept as a plain pointer for InitAfterAllGUILoaded, so the context must live at least until
    // then.
    container->m_context = &context;
    container->ReadHighlightAttributes(node, context.GetNodeStyle(&node), title, context);
    return container;
}

void HighlightContainer::ReadHighlightAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                                 const std::string& name, DeclarativeUI::SShared& context)
{
    m_highlightColour = TColour::GetColourAttributeOrDefault("highlight-color", &node, style,
                                                             juce::Colour(kDefaultHighlightColour), context);
    // The constructor coloured the button from the default highlight colour, so the button colours
    // are set again once the attribute is known.
    m_editButton->SetTextColourActive(m_highlightColour);
    m_editButton->SetTextColourInactive(HighlightContainerHalfAlpha(m_highlightColour));
    m_editButton->UpdateTextColour(m_editButton->GetToggleState());
    m_highlightedBgColour = TColour::GetColourAttributeOrDefault("highlighted-bg-color", &node, style,
                                                                 juce::Colour(kDefaultHighlightedBackground), context);

    const auto text = [&](const char* attribute) {
        const XmlAttribute* found = GetAttribute(attribute, &node, style);
        return found != nullptr ? context.ExpandConstants(std::string(ValueOf(*found))) : std::string();
    };
    // A missing or empty attribute selects the first method; an unknown word throws rather than
    // falling back.
    const std::string method = text("highlight-method");
    if (method.empty() || method == "knob")
        m_method = Method::Knob;
    else if (method == "border")
        m_method = Method::Border;
    else if (method == "none")
        m_method = Method::None;
    else
        THROW_TARVEL_EXCEPTION(name + ": highlight-method unknown: " + method);
    const std::string labelMethod = text("label-highlight-method");
    if (labelMethod.empty() || labelMethod == "text-colour")
        m_labelMethod = LabelMethod::TextColour;
    else if (labelMethod == "toggle")
        m_labelMethod = LabelMethod::Toggle;
    else if (labelMethod == "open-close")
        m_labelMethod = LabelMethod::OpenClose;
    else
        THROW_TARVEL_EXCEPTION(name + ": highlight-method unknown: " + labelMethod);
    m_hoverOnly = GetBoolAttributeOrDefault("hover-only", &node, style, false, context.doubleConstants);
    std::array<int, 4> area{};
    const char* names[] = {"enable-x", "enable-y", "enable-w", "enable-h"};
    // An absent entry stays -1, which LayoutEditButton replaces with its default.
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = GetIntAttribute(names[i], &node, style, -1, context.doubleConstants, 2147483647);
    LayoutEditButton(area);

    // The overlay is searched for among the components already built, so the description has to
    // place it before its containers. The first name that is found decides, and its type is
    // checked afterwards.
    SmartComponent* overlay = nullptr;
    for (const char* overlayName : {HighlightOverlay::kName, "SD Tips Overlay"})
        if (const auto found = context.components.find(overlayName);
            found != context.components.end() && found->second != nullptr)
        {
            overlay = found->second;
            break;
        }
    if (overlay == nullptr)
        THROW_TARVEL_EXCEPTION(std::string("highlightcontainer: can't find component \"") + HighlightOverlay::kName +
                               "\"");
    auto* typed = dynamic_cast<HighlightOverlay*>(overlay);
    if (typed == nullptr)
        THROW_TARVEL_EXCEPTION(std::string("highlightcontainer: component \"") + HighlightOverlay::kName +
                               "\" doesn't have the right type.");
    SetOverlay(typed);
}

// Leaves the old overlay before joining the new one, so a container is not listed in two. Null
// just detaches it, as the overlay's destructor does.
void HighlightContainer::SetOverlay(HighlightOverlay* overlay)
{
    if (m_overlay != nullptr)
        m_overlay->RemoveContainer(this);
    m_overlay = overlay;
    if (overlay != nullptr)
        overlay->AddContainer(this);
}

// ---- Values ------------------------------------------------------------------------------------

bool HighlightContainer::IsBound(size_t index) const
{
    // A parameter is unbound when the list is too short or holds -1. The readers below then fall
    // back to a neutral value instead of asking for a controller.
    return index < paramList.size() && paramList[index] != -1;
}

float HighlightContainer::ValueAt(size_t index)
{
    // An unbound switch reads as off.
    if (!IsBound(index))
        return 0.0f;
    return GetParameterController(paramList[index]).GetNormalizedValue();
}

std::pair<float, float> HighlightContainer::GetRegion()
{
    // An unbound parameter and a value that cannot be read as a region both end up as "no region".
    if (!IsBound(Region))
        return {-1.0f, -1.0f};
    return WithHighlightedRegion::ReadRegion(GetParameterData(GetParameterController(paramList[Region])))
        .value_or(std::pair{-1.0f, -1.0f});
}

bool HighlightContainer::HasRegion()
{
    const auto [start, end] = GetRegion();
    // One edge other than -1 is enough: -1, 0.5 counts as a region.
    return start != -1.0f || end != -1.0f;
}

void HighlightContainer::WriteRegion(float start, float end)
{
    if (IsBound(Region))
        SetParamValueFromText(paramList[Region], RegionBytes(start, end), true);
}

// Normally either the on or the hover parameter shows the highlight. With hover-only, the on
// parameter counts only while editing: on at 1 with hover and edit at 0 gives false, and raising
// edit to 1 gives true.
bool HighlightContainer::ShouldShowTips()
{
    if (m_hoverOnly && ValueAt(Edit) <= 0.5f)
        return ValueAt(Hover) > 0.5f;
    return ValueAt(On) > 0.5f || ValueAt(Hover) > 0.5f;
}

bool HighlightContainer::IsHighlighted()
{
    return ShouldShowTips() && HasRegion();
}

// ---- Building ----------------------------------------------------------------------------------

void HighlightContainer::UpdateAfterChildrenLoading()
{
    // The control is looked up by name below this container, so its children must have been
    // loaded.
    m_comp = GetChild(m_compName, true);
    if (m_comp == nullptr)
        THROW_TARVEL_EXCEPTION("HighlightContainer: can't find component '" + m_compName + "'");
    if (m_method == Method::Knob)
    {
        m_highlightable = dynamic_cast<Highlightable*>(m_comp);
        if (m_highlightable == nullptr)
            THROW_TARVEL_EXCEPTION("HighlightContainer: comp '" + m_compName + "' is not highlightable.");
        // The container reads and writes the control's own region.
        const int32_t id = m_highlightable->GetRegionParamId();
        SetParamId(Region, id);
        SetParamIdForIndex(Region, id);
        UpdateViewFromModel(id);
    }
    else if (m_method == Method::Border)
    {
        // ApplyHighlight switches between the highlight colour and this saved one. A control
        // without a border is given a transparent one for good, so that highlighting changes a
        // colour and not the border's presence.
        if (m_comp->GetBorderOn())
            m_compOriginalBorderColour = m_comp->GetBorder().GetColour();
        else
        {
            // The border shows only while highlighted.
            m_comp->SetBorderOn(true);
            if (m_comp->GetBorder().GetThickness() == 0.0f)
                m_comp->GetBorder().SetThickness(2.0f);
            m_comp->SetBorderColour(juce::Colour(kNoColour));
            m_compOriginalBorderColour = juce::Colour(kNoColour);
        }
    }
    LayoutEditButton(m_editArea);
    m_editButton->SetRenderContext(FindRenderContext());
    m_editButton->UpdateAfterChildrenLoading();
    m_editButton->SetTextColourInactive(HighlightContainerHalfAlpha(m_highlightColour));
    m_editButton->UpdateTextColour(m_editButton->GetToggleState());
    // Ownership passes to the child list here. The unique pointer is empty afterwards, so the
    // button is not added twice if this runs again.
    if (m_ownedEditButton != nullptr)
    {
        addAndMakeVisible(*m_editButton);
        AddSmartChild(m_ownedEditButton.release());
    }
    // Repeated because the child record that LayoutEditButton updates can exist only after the
    // button has been added.
    LayoutEditButton(m_editArea);
    // Comes after adding the edit button, so that the button is among the listened descendants and
    // its clicks reach onSmartComponentClicked.
    ListenToDescendants(*this);
    UpdateEditButton();
}

// Plain JUCE components are not listened to, but their children are still visited, since a smart
// component may sit below one.
void HighlightContainer::ListenToDescendants(juce::Component& parent)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
        {
            DeclarativeUI::AddListener(smart, this);
            m_listened.emplace_back(smart);
        }
        ListenToDescendants(*child);
    }
}

void HighlightContainer::StopListening()
{
    // An entry turns null when its component is deleted, so only the surviving ones are asked to
    // drop the listener.
    for (auto& component : m_listened)
        if (component != nullptr)
            DeclarativeUI::RemoveListener(component.getComponent(), this);
    m_listened.clear();
}

// The label may be anywhere in the description, so it is looked up once everything is loaded. A
// missing label is accepted, unlike a missing control.
void HighlightContainer::InitAfterAllGUILoaded()
{
    if (m_labelName.empty() || m_context == nullptr)
        return;
    const auto found = m_context->components.find(m_labelName);
    m_label = found != m_context->components.end() ? found->second : nullptr;
    if (m_label == nullptr)
        return;
    const bool highlighted = IsHighlighted();
    if (auto* button = dynamic_cast<Button*>(m_label))
    {
        // The original colour has to be read before the highlight colour replaces it;
        // ApplyHighlight restores it later. A button keeps its own inactive text colour, other
        // components use their text drawable's.
        m_labelOriginalColour = button->GetTextColourInactive();
        button->SetTextColourInactive(highlighted ? m_highlightColour : m_labelOriginalColour);
        button->UpdateTextColour(button->GetToggleState());
    }
    else
    {
        m_labelOriginalColour = m_label->GetTextDrawable().GetColour();
        m_label->SetTextColour(highlighted ? m_highlightColour : m_labelOriginalColour);
    }
}

void HighlightContainer::LayoutEditButton(std::array<int, 4> area)
{
    // Stored with its -1 entries before the size check, so a call made while the container has no
    // size yet is made good by a later one.
    m_editArea = area;
    if (getWidth() < 1 || getHeight() < 1)
        return;
    constexpr std::array<int, 4> kDefaults{6, 6, 24, 34};
    // A request of 10, -1, -1, -1 becomes 10, 6, 24, 34.
    for (size_t i = 0; i < area.size(); ++i)
        if (area[i] == -1)
            area[i] = kDefaults[i];
    const auto [x, y, w, h] = area;
    m_editButton->setBounds(x, y, w, h);
    TextDrawable& text = m_editButton->GetTextDrawable();
    text.SetBaseFont(text.GetBaseFont().withPointHeight(1.2f * static_cast<float>(h)));
    // For a button 24 by 34 the glyph is 40.8 high, more than the button itself, and its text area
    // is -12, -17, 48, 68.
    text.SetFontSize(1.2f * static_cast<float>(h));
    // Twice the button's size around its centre, so that the glyph is never clipped.
    text.SetBoundsInParent({-w / 2.0f, -h / 2.0f, 2.0f * w, 2.0f * h});
    if (GetChildRecord(m_editButton) != nullptr)
        UpdateChildRecordBounds(m_editButton, x, y, w, h);
}

// ---- Signals and slots -------------------------------------------------------------------------

bool HighlightContainer::RegisterSignalImpl(const std::string& name)
{
    if (name == "HasHighlight")
        return DeclarativeUI::CreateAndRegister(*this, m_signals->hasHighlight, name);
    return SmartComponent::RegisterSignalImpl(name);
}

bool HighlightContainer::RegisterSlotImpl(const std::string& name)
{
    if (name == "RemoveHighlight")
    {
        // Writes the same "no region" value as switching the edit button off.
        RegisterSlot<void()>(name, [this] {
            WriteRegion(-1.0f, -1.0f);
            repaint();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ---- Parameter changes -------------------------------------------------------------------------

void HighlightContainer::UpdateViewFromModel(int32_t id)
{
    // Unbound entries are also -1 and must not be taken for a match.
    if (id == -1)
        return;
    const auto is = [&](size_t index) { return IsBound(index) && paramList[index] == id; };
    if (is(On) || is(Hover) || is(Edit))
    {
        // Edit alone affects whether the highlight shows only in hover-only mode, so otherwise the
        // border and label are left as they are.
        const bool edit = is(Edit) && !is(On) && !is(Hover);
        // A change of mode drops the hover state. It comes first because the edit button's
        // visibility depends on it.
        ClearHover();
        UpdateBackground();
        UpdateEditButton();
        if (!edit || m_hoverOnly)
            ApplyHighlight();
        UpdateHasHighlight();
    }
    else if (is(Region))
    {
        UpdateBackground();
        UpdateEditButton();
        // The toggle mirrors the region, also when the region was changed from elsewhere, so the
        // next click does the opposite of what is shown.
        m_editButton->SetToggleState(HasRegion());
        ApplyHighlight();
        UpdateHasHighlight();
    }
}

// Sets both the highlighted and the normal look, so it can be called after any change. Before the
// label is known, only the border is handled.
void HighlightContainer::ApplyHighlight()
{
    const bool h = IsHighlighted();
    if (m_method == Method::Border && m_comp != nullptr)
    {
        m_comp->SetBorderColour(h ? m_highlightColour : m_compOriginalBorderColour);
        m_comp->repaint();
    }
    if (m_label == nullptr)
        return;
    if (auto* button = dynamic_cast<Button*>(m_label))
    {
        if (m_labelMethod == LabelMethod::TextColour)
        {
            button->SetTextColourInactive(h ? m_highlightColour : m_labelOriginalColour);
            button->UpdateTextColour(button->GetToggleState());
        }
        else if (m_labelMethod == LabelMethod::Toggle)
            button->SetToggleState(h);
        else
            button->SetVisibleIfPositive(h ? 1 : 0);
    }
    else if (m_labelMethod == LabelMethod::TextColour)
        m_label->SetTextColour(h ? m_highlightColour : m_labelOriginalColour);
    else if (m_labelMethod == LabelMethod::OpenClose)
        m_label->SetVisibleIfPositive(h ? 1 : 0);
    if (m_label != nullptr)
        m_label->repaint();
}

void HighlightContainer::UpdateBackground()
{
    // The hover preview needs a region too; without one the background stays transparent.
    const bool previewed = ValueAt(Hover) > 0.0f && HasRegion();
    SetBackgroundColour(juce::Colour(previewed ? m_highlightedBgColour.getARGB() : 0x00000000u));
    const int32_t corners = previewed ? 0 : 15;
    // The drawable is rendered again only when the corners really change.
    if (GetRoundedCorners() != corners)
    {
        SetRoundedCorners(corners);
        RepaintDrawable(*this);
    }
    repaint();
}

void HighlightContainer::UpdateEditButton()
{
    // With a region the button stays visible while editing; without one it appears only under the
    // pointer, as the way to create a region.
    const bool visible = ShouldShowTips() && ValueAt(Edit) > 0.5f && (HasRegion() || m_hovered);
    m_editButton->setVisible(visible);
    repaint();
}

// Stricter than IsHighlighted: with a region and on at 1, the state is 0 until edit is also above
// 0.5 or the hover parameter is not zero. The signal goes out only when the state changes.
void HighlightContainer::UpdateHasHighlight()
{
    const bool previewing = paramList.size() > 2 && IsBound(Hover) && ValueAt(Hover) != 0.0f;
    const bool state = ((ShouldShowTips() && ValueAt(Edit) > 0.5f) || previewing) && HasRegion();
    if (state == m_hasHighlight)
        return;
    m_hasHighlight = state;
    DeclarativeUI::EmitIfCreated(m_signals->hasHighlight, state ? 1 : 0);
}

// ---- Edit toggle and hover ---------------------------------------------------------------------

void HighlightContainer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != m_editButton)
        return;
    // Switching on creates a region: the control's own default one with the knob method, the full
    // range 0 to 1 otherwise. Switching off writes -1, -1.
    if (m_editButton->GetToggleState())
    {
        if (m_method == Method::Knob && m_highlightable != nullptr)
            m_highlightable->CreateDefaultRegion();
        else
            WriteRegion(0.0f, 1.0f);
    }
    else
        WriteRegion(-1.0f, -1.0f);
    repaint();
}

// The one place where m_hovered changes. The early return keeps the desktop registration in step
// with the flag, which the destructor relies on.
void HighlightContainer::SetHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Registered while hovered, so that leaving through a child is seen too.
    if (hovered)
        juce::Desktop::getInstance().addGlobalMouseListener(this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    UpdateEditButton();
}

void HighlightContainer::ClearHover()
{
    SetHovered(false);
}

// Leaves out a one-pixel rim: with a width of 100, x from 1 to 98 is inside. An exit event
// reported right at the edge thus counts as having left. A width of 2 or less has no inside.
bool HighlightContainer::InsideInner(juce::Point<int> p) const
{
    return p.x >= 1 && p.x < std::max(getWidth() - 2, 0) + 1 && p.y >= 1 && p.y < std::max(getHeight() - 2, 0) + 1;
}

void HighlightContainer::mouseEnter(const juce::MouseEvent& e)
{
    // While registered with the desktop, this also receives events of other components, so the
    // position is converted to this container's coordinates first.
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    if (!m_hovered)
        SetHovered(true);
    else
        SetHovered(getLocalBounds().contains(p));
    // Only the container's own events go on to the base class, which would otherwise react to the
    // pointer being over something else. The other mouse handlers below filter in the same way.
    if (e.eventComponent == this)
        SmartComponent::mouseEnter(e);
}

void HighlightContainer::mouseExit(const juce::MouseEvent& e)
{
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    // Moving onto a child is an exit too, but the pointer is still within the bounds, so the hover
    // state survives.
    if (m_hovered)
        SetHovered(getLocalBounds().contains(p));
    else
        SetHovered(InsideInner(p));
    if (e.eventComponent == this)
        SmartComponent::mouseExit(e);
}

void HighlightContainer::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    SetHovered(true);
}

// Looks for the nearest container around whatever is now under the pointer. If it is another one,
// the hover ends here even when the position still lies within these bounds, as with nested or
// overlapping containers. Otherwise the position decides.
void HighlightContainer::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent& e)
{
    const juce::Point<int> screen = e.getScreenPosition();
    juce::Component* under = juce::Desktop::getInstance().findComponentAt(screen);
    for (juce::Component* c = under; c != nullptr; c = c->getParentComponent())
        if (auto* other = dynamic_cast<HighlightContainer*>(c))
        {
            if (other != this)
            {
                SetHovered(false);
                return;
            }
            break;
        }
    SetHovered(InsideInner(getLocalPoint(nullptr, screen)));
}

void HighlightContainer::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseMove(e);
}

void HighlightContainer::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
}

void HighlightContainer::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDrag(e);
}

void HighlightContainer::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
}

void HighlightContainer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDoubleClick(e);
}

void HighlightContainer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        SmartComponent::mouseWheelMove(e, wheel);
}

// ---- HighlightOverlay --------------------------------------------------------------------------

namespace
{

// Visible with all its parents; whether the window is on screen does not matter to what the
// overlay paints into it.
bool IsShownInTree(const juce::Component& component)
{
    for (const juce::Component* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

} // namespace

HighlightOverlay::HighlightOverlay(const std::string& name, std::vector<std::string> ledNames)
    : OpenGLRenderedSmartComponent(name)
    , m_ledNames(std::move(ledNames))
{
    m_containers.reserve(300);
}

HighlightOverlay::~HighlightOverlay()
{
    // Containers that outlive the overlay must not come back to it.
    const std::vector<HighlightContainer*> containers = m_containers;
    m_containers.clear();
    for (HighlightContainer* container : containers)
        container->SetOverlay(nullptr);
}

std::unique_ptr<HighlightOverlay> HighlightOverlay::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                           DeclarativeUI::SShared& context)
{
    // Containers find the overlay by this name, so another title is refused.
    if (title != kName)
        THROW_TARVEL_EXCEPTION(std::string("highlight_overlay: must be named ") + kName);
    std::vector<std::string> leds;
    if (const XmlAttribute* attribute = GetAttribute("leds", &node, nullptr))
    {
        // Split at commas; pieces are kept as written (no trimming).
        const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
        size_t start = 0;
        // A start equal to the size is allowed, as after a trailing comma, and yields an empty
        // piece. Empty pieces are dropped, so "A,,B," gives "A" and "B".
        while (start <= text.size())
        {
            const size_t comma = text.find(',', start);
            const std::string piece =
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!piece.empty())
                leds.push_back(piece);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    auto overlay = std::make_unique<HighlightOverlay>(title, std::move(leds));
    overlay->m_context = &context;
    return overlay;
}

void HighlightOverlay::AddContainer(HighlightContainer* container)
{
    // Adding a container twice has no effect, so a single removal is enough.
    if (std::find(m_containers.begin(), m_containers.end(), container) == m_containers.end())
        m_containers.push_back(container);
}

void HighlightOverlay::RemoveContainer(HighlightContainer* container)
{
    m_containers.erase(std::remove(m_containers.begin(), m_containers.end(), container), m_containers.end());
}

void HighlightOverlay::InitAfterAllGUILoaded()
{
    if (m_context == nullptr)
        return;
    // Cleared first, so that running this again does not list the LEDs twice. They are resolved
    // only now because they may be built after the overlay.
    m_leds.clear();
    for (const std::string& name : m_ledNames)
        m_leds.emplace_back(m_context->GetRequiredComponent(name, "highlight_overlay", {}));
}

void HighlightOverlay::SubtractHighlightedAreas(juce::RectangleList<int>& list)
{
    for (HighlightContainer* container : m_containers)
        if (container->HasRegion() && IsShownInTree(*container))
            list.subtract(getLocalArea(container, container->getLocalBounds()));
    for (const auto& led : m_leds)
        if (led != nullptr)
            list.subtract(getLocalArea(led.getComponent(), led->getLocalBounds()));
}

juce::RectangleList<int> HighlightOverlay::GetFilledArea()
{
    juce::RectangleList<int> list;
    // With no size the list stays empty and nothing is filled.
    if (getWidth() > 0 && getHeight() > 0)
        list.add(getLocalBounds());
    SubtractHighlightedAreas(list);
    return list;
}

// Replaces the base painting. The background colour goes only into the remaining rectangles, so
// what lies below the cut-out areas shows through unchanged.
void HighlightOverlay::PaintDrawables(juce::Graphics& g)
{
    const juce::RectangleList<int> area = GetFilledArea();
    g.setColour(GetBackground().GetColour());
    g.fillRectList(area);
}

void HighlightOverlay::Show()
{
    // The overlay has to lie above its siblings to dim them; Hide gives that place up again.
    setAlwaysOnTop(true);
    setVisible(true);
}

void HighlightOverlay::Hide()
{
    setAlwaysOnTop(false);
    setVisible(false);
}

} // namespace Tarvel::JuceTarvelLib
