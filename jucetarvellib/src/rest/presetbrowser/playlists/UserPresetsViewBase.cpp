#include "rest/presetbrowser/playlists/UserPresetsViewBase.h"
#include "core/widgets/windows/ModalMenu.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

int UserPresetsViewBaseShowMenuModally(const juce::PopupMenu& menu, juce::Component& target)
{
    juce::PopupMenu shown(menu);
    return ShowMenuModally(shown, juce::PopupMenu::Options().withTargetComponent(&target));
}

juce::Colour WithOpacity(juce::Colour colour, float opacity)
{
    const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * opacity)));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

} // namespace

// ---- Items --------------------------------------------------------------------------------------

void PresetsDetailComponent::PaintDrawables(juce::Graphics& g)
{
    Button::PaintDrawables(g);
    const TextDrawable& text = GetTextDrawable();
    const int p = static_cast<int>(text.GetBounds().getX() - GetBounds().getX());
    const int width = getWidth() - 2 * p;
    const int height = getHeight();
    const juce::Justification justification(text.GetJustification());
    const float opacity = entry.available ? 1.0f : 0.5f;
    juce::Font font = text.GetFont();

    g.setFont(font);
    g.setColour(WithOpacity(grey, opacity));
    g.drawText(juce::String(entry.idx + 1), p, 0, kNumberColumnWidth, height, justification, true);

    font.setItalic(entry.readOnly);
    g.setFont(font);
    g.setColour(WithOpacity(entry.readOnly ? grey : text.GetColour(), opacity));
    const int column = (width - kNumberColumnWidth) / 3;
    g.drawText(Tarvel::ToJuceString(entry.name), p + kNumberColumnWidth, 0, column, height, justification, true);
    g.setColour(WithOpacity(grey, opacity));
    g.drawText(Tarvel::ToJuceString(entry.caption), p + kNumberColumnWidth + column, 0, column, height, justification,
               true);
}

// ---- Name popups --------------------------------------------------------------------------------

void ShowNameInput(PopupsHelper& popups, const NameInputRequest& request)
{
    TextInputPopup* popup = popups.textInputPopup;
    if (popup == nullptr)
        return;
    popup->IMessagePopup::SetTitle(request.title);
    if (Button* confirm = popup->buttons[0].button)
    {
        confirm->SetIconText(request.glyph);
        confirm->UpdateIconLayout();
    }
    if (popup->textBox != nullptr)
    {
        popup->textBox->SetText(request.text);
        popup->textBox->SetInputRestrictions(kUserNameMaximumLength, EditableButton::kNameCharacters);
    }
    popup->acceptCallback = request.accept;
    popup->SetCancelCallback(nullptr);
    popup->Show();
}

// ---- The view -----------------------------------------------------------------------------------

struct UserPresetsViewBase::OwnSignals
{
    boost::signals2::signal<void(int)> isEmpty;
};

UserPresetsViewBase::UserPresetsViewBase(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , mouseButtonDown([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); })
    , componentUnderMouse([] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); })
    , menuShower(UserPresetsViewBaseShowMenuModally)
    , dragStarter([this](juce::DragAndDropContainer& container, const juce::String& description,
                         const juce::Image& image, juce::Point<int> offset) {
        container.startDragging(description, this, juce::ScaledImage(image), false, &offset, nullptr);
    })
    , draggingLine(std::make_unique<SmartComponent>(name + "_DraggingLine"))
    , m_signals(std::make_unique<OwnSignals>())
{
    addChildComponent(*draggingLine);
    RegisterSignal("IsEmpty", &m_signals->isEmpty);
}

UserPresetsViewBase::~UserPresetsViewBase()
{
    for (auto& item : items)
        DeclarativeUI::RemoveListener(item.get(), this);
    if (keptItem != nullptr)
        DeclarativeUI::RemoveListener(keptItem.get(), this);
}

void UserPresetsViewBase::ReadItemAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style = shared.GetNodeStyle(&node);
    const auto colour = [&](const char* name, juce::Colour& field) {
        if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
            field = TColour::GetColourAttribute(attribute, shared);
    };
    if (const XmlAttribute* attribute = GetAttribute("minimum-height-component", &node, style))
        minimumHeightComponentName = shared.ExpandConstants(attribute->value());
    colour("item-hover-color", itemHoverColour);
    colour("item-active-color", itemActiveColour);
    colour("text-color-hover", hoverTextColour);
    colour("text-color-active", activeTextColour);
    colour("text-color-grey", greyTextColour);
    colour("separator-color", separatorColour);
    itemHeight = static_cast<int>(std::trunc(
        GetDoubleAttribute("item-h", &node, style, kDefaultItemHeight, shared.doubleConstants, 2147483647.0)));
    if (const XmlAttribute* attribute = GetAttribute("dragging-line-color", &node, style))
        draggingLine->SetBackgroundColour(TColour::GetColourAttribute(attribute, shared));
    const float largest = std::numeric_limits<float>::max();
    itemCornerRadius =
        GetFloatAttribute("item-rounded-corners-size", &node, style, 0.0f, shared.doubleConstants, largest);
    itemSpacing = GetFloatAttribute("item-spacing", &node, style, 0.0f, shared.doubleConstants, largest);
}

void UserPresetsViewBase::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    minimumHeightComponent = nullptr;
    if (context == nullptr)
        return;
    if (!minimumHeightComponentName.empty())
        if (const auto found = context->components.find(minimumHeightComponentName); found != context->components.end())
            minimumHeightComponent = found->second;
    FindPopups(*context);
}

void UserPresetsViewBase::PaintOver(juce::Graphics& g)
{
    SmartComponent::PaintOver(g);
    if (!separators)
        return;
    const float scale = GetRenderScale();
    const int t = scale >= 2.0f ? static_cast<int>(scale) : 1;
    g.setColour(separatorColour);
    for (const auto& item : items)
        if (item->isVisible())
            g.fillRect(0, item->getBottom() - t, getWidth(), t);
}

void UserPresetsViewBase::Clear()
{
    std::vector<std::unique_ptr<Button>> taken = TakeItems();
    DropItems(taken);
}

std::vector<std::unique_ptr<Button>> UserPresetsViewBase::TakeItems()
{
    const bool pressed = mouseButtonDown && mouseButtonDown();
    std::unique_ptr<Button> released;
    if (!pressed)
        released = std::move(keptItem);
    if (pressed && keptItem == nullptr)
    {
        const juce::Component* under = componentUnderMouse ? componentUnderMouse() : nullptr;
        const int index = IndexOfItem(under);
        if (index >= 0)
        {
            keptItem = std::move(items[static_cast<size_t>(index)]);
            items.erase(items.begin() + index);
            keptItem->setVisible(false);
            DeclarativeUI::RemoveListener(keptItem.get(), this);
        }
    }
    if (released != nullptr)
        removeChildComponent(released.get());
    released.reset();
    std::vector<std::unique_ptr<Button>> taken = std::move(items);
    items.clear();
    selection.clear();
    anchor = -1;
    repaint();
    m_signals->isEmpty(1);
    return taken;
}

void UserPresetsViewBase::ReturnItem(std::unique_ptr<Button> item, const ItemLook& look)
{
    StyleItem(*item, look);
    item->repaint();
    items.push_back(std::move(item));
    m_signals->isEmpty(0);
}

void UserPresetsViewBase::DropItems(std::vector<std::unique_ptr<Button>>& taken)
{
    for (auto& item : taken)
        if (item != nullptr)
        {
            DeclarativeUI::RemoveListener(item.get(), this);
            removeChildComponent(item.get());
        }
    taken.clear();
}

void UserPresetsViewBase::UpdateItemStates()
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool on = IsItemHighlighted(static_cast<int>(i));
        if (items[i]->GetToggleState() != on)
            items[i]->SetToggleState(on);
    }
}

bool UserPresetsViewBase::IsItemHighlighted(int index)
{
    return selection.count(index) != 0;
}

void UserPresetsViewBase::AddItem(std::unique_ptr<Button> item, const ItemLook& look)
{
    StyleItem(*item, look);
    addAndMakeVisible(*item);
    DeclarativeUI::AddListener(item.get(), this);
    item->setWantsKeyboardFocus(true);
    items.push_back(std::move(item));
    m_signals->isEmpty(0);
}

UserPresetsViewBase::ItemLook UserPresetsViewBase::ReadItemLook()
{
    // The view's text look is what an item does not set itself.
    const TextDrawable& own = GetTextDrawable();
    ItemLook look;
    look.justification = own.GetJustification();
    look.font = own.GetBaseFont();
    look.fontSize = own.GetFontSize() / std::max(0.01f, GetRenderScale());
    look.text = own.GetColour();
    look.hoverText = GetHoverDrawable().GetTextDrawable().GetColour();
    look.cornerSize = GetRenderScale() * itemCornerRadius;
    return look;
}

void UserPresetsViewBase::StyleItem(Button& item, const ItemLook& look)
{
    TextDrawable& text = item.GetTextDrawable();
    text.SetJustification(look.justification);
    text.SetBaseFont(look.font);
    text.SetFontSize(look.fontSize);
    item.SetBackgroundColourActive(itemActiveColour);
    item.GetHoverDrawable().GetTextDrawable().SetColour(look.hoverText);
    item.SetHoverColour(itemHoverColour);
    item.SetTextColourInactive(look.text);
    item.SetTextColourActive(activeTextColour);
    if (hoverTextColour.getAlpha() != 0)
        item.GetHoverDrawable().GetTextDrawable().SetColour(hoverTextColour);
    if (itemCornerRadius > 0.0f)
    {
        item.GetCurrentDrawable().SetRoundedCorners(0xF);
        item.GetCurrentDrawable().SetRoundedCornersSize(look.cornerSize);
    }
    AlignItemText(item);
    item.setVisible(true);
}

void UserPresetsViewBase::AlignItemText(Button& item) const
{
    if (item.getWidth() <= 0 || getWidth() <= 0)
        return;
    const float x = GetTextDrawable().GetBounds().getX() - GetBounds().getX();
    const juce::Rectangle<float> area =
        item.GetTextDrawable().GetBounds().translated(-item.GetBounds().getX(), -item.GetBounds().getY());
    item.GetTextDrawable().SetBoundsInParent(area.withX(std::clamp(x, 0.0f, static_cast<float>(item.getWidth()))));
}

void UserPresetsViewBase::ShowDraggingLineAt(int y)
{
    const int top = std::min(getHeight() - kDraggingLineHeight, std::max(0, y - 1));
    draggingLine->setBounds(0, top, getWidth(), kDraggingLineHeight);
    draggingLine->setVisible(true);
    draggingLine->toFront(false);
}

void UserPresetsViewBase::HideDraggingLine()
{
    draggingLine->setVisible(false);
}

UserPresetsViewBase::RowBand UserPresetsViewBase::FindRowBand(juce::Point<int> position) const
{
    if (items.empty())
        return {};
    const Button* previous = nullptr;
    for (size_t index = 0; index < items.size(); ++index)
    {
        const Button& row = *items[index];
        if (!row.isVisible())
            continue;
        const int top = previous != nullptr ? previous->getBottom() : row.getY();
        const int height = previous != nullptr ? std::max(0, row.getBottom() - previous->getBottom()) : row.getHeight();
        if (position.x >= row.getX() && position.x < row.getRight() && position.y >= top && position.y < top + height)
            return {&row, static_cast<int>(index)};
        previous = &row;
    }
    if (position.y >= getHeight() || (previous != nullptr && position.y >= previous->getBottom()))
        return {nullptr, static_cast<int>(items.size()) - 1};
    return {};
}

void UserPresetsViewBase::AskToDelete(const std::string& question, std::function<void()> action)
{
    if (messagePopup == nullptr)
        return;
    IMessagePopup& popup = *messagePopup;
    popup.Reset();
    popup.SetTitle("Delete");
    popup.SetMessage(question);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    juce::Component::SafePointer<UserPresetsViewBase> self(this);
    popup.SetButton(
        0, "Ok",
        [self, action = std::move(action)] {
            if (self != nullptr)
                action();
            return true;
        },
        true, true);
    popup.GetComponent().Show();
}

int UserPresetsViewBase::IndexOfItem(const juce::Component* component) const
{
    if (component == nullptr)
        return -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == component)
            return static_cast<int>(i);
    return -1;
}

int UserPresetsViewBase::ShowMenu(const juce::PopupMenu& menu, juce::Component& target)
{
    return menuShower ? menuShower(menu, target) : 0;
}

juce::DragAndDropContainer* UserPresetsViewBase::FindIdleDragContainer()
{
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || container->isDragAndDropActive())
        return nullptr;
    return container;
}

void UserPresetsViewBase::StartDragging(juce::DragAndDropContainer& container, std::string_view description,
                                        const juce::Image& image, juce::Point<int> offset)
{
    if (dragStarter)
        dragStarter(container, juce::String(std::string(description)), image, offset);
}

juce::Image UserPresetsViewBase::MakeDragImage(const std::vector<juce::Component*>& parts, int width)
{
    int height = 0;
    for (const juce::Component* part : parts)
        height += part->getHeight();
    juce::Image image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
    {
        juce::Graphics g(image);
        int y = 0;
        for (juce::Component* part : parts)
        {
            g.saveState();
            g.setOrigin(0, y);
            part->paintEntireComponent(g, false);
            g.restoreState();
            y += part->getHeight();
        }
    }
    image.multiplyAllAlphas(0.7f);
    return image;
}

} // namespace Tarvel::JuceTarvelLib
