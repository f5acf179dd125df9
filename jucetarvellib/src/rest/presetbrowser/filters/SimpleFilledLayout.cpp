// How the filter item panel places its items (a grid of equal columns, optionally paged, or
// wrapping rows of text-sized items), sizes itself, draws its row separators, and is driven
// from the keyboard.

#include <cmath>

#include "CLog.h"
#include "core/component/SmartComponentSignals.h"
#include "rest/presetbrowser/filters/SimpleFilledSignals.h"
#include "language/description/SShared.h"
#include "rest/presetbrowser/filters/SimpleFilledComponent.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
class FilledPanelHandler : public juce::AccessibilityHandler
{
public:
    FilledPanelHandler(juce::Component& panel, juce::AccessibilityRole panelRole)
        : juce::AccessibilityHandler(panel, panelRole,
                                     juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press,
                                                                            [&panel] { panel.grabKeyboardFocus(); }))
    {
    }
    juce::String getTitle() const override { return getComponent().getTitle(); }
    juce::String getDescription() const override { return getComponent().getDescription(); }
    juce::String getHelp() const override { return getComponent().getHelpText(); }
};

void Focus(EditableButton& button)
{
    button.setWantsKeyboardFocus(true);
    button.grabKeyboardFocus();
}
} // namespace

bool SimpleFilledComponent::PagingActive() const
{
    return firstShownIndex != -1 && !showAll && attributes.maxRows > 0;
}

void SimpleFilledComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (!initialised || inLayout)
        return;
    renderScale = GetRenderScale();
    // Every item starts the pass as a square of the item height. An item the pass places goes
    // straight to its final bounds (a resize runs the button's own layout, so one is enough);
    // the others are squared after the pass. An item with an icon is squared first, as its
    // icon font may follow the width the layout then measures.
    const int side = static_cast<int>(static_cast<float>(attributes.itemHeight) * renderScale);
    for (const auto& item : items)
        if (item->GetIcon().enabled)
        {
            item->setSize(side, side);
            item->UpdateIconLayout();
        }
    squareSide = side;
    placedInPass.assign(items.size(), false);
    UpdateLayout();
    squareSide.reset();
    for (size_t i = 0; i < items.size(); ++i)
        if (!placedInPass[i])
            items[i]->setSize(side, side);
    LayoutSeparators();
}

juce::Rectangle<int> SimpleFilledComponent::SizeBeforePlacing(const EditableButton& item) const
{
    if (squareSide)
        return {*squareSide, *squareSide};
    return {item.getWidth(), item.getHeight()};
}

void SimpleFilledComponent::Place(size_t index, int x, int y, int w, int h)
{
    items[index]->setBounds(x, y, w, h);
    if (index < placedInPass.size())
        placedInPass[index] = true;
}

void SimpleFilledComponent::UpdateLayout()
{
    inLayout = true;
    int width = 0;
    if (attributes.adaptToChildrenWidth)
    {
        rowCount = 1;
        width = LayoutFlow();
    }
    else
        rowCount = static_cast<size_t>(attributes.elemByRow > 0 ? LayoutGrid(attributes.elemByRow) : LayoutFlow());
    if (attributes.adaptToChildrenWidth)
    {
        const int w = std::max(width, 0);
        const int h = std::max(static_cast<int>(static_cast<float>(attributes.itemHeight) * renderScale), 0);
        if (SmartComponent* parent = FindSmartParent())
            parent->UpdateChildRecordBounds(this, getX(), getY(), w, h);
        setBounds(getX(), getY(), w, h);
    }
    else
    {
        int extra = (static_cast<int>(rowCount) + 1) * attributes.padding;
        if (attributes.bottomPadding)
            extra = 2 * extra + attributes.itemHeight / 2;
        const float h =
            rowCount == 0
                ? renderScale
                : static_cast<float>((attributes.itemHeight + 1) * static_cast<int>(rowCount) + extra) * renderScale;
        setBounds(getX(), getY(), getWidth(), static_cast<int>(h));
    }
    UpdatePositionInParent();
    EmitIfCreated(m_signals->reorganized);
    inLayout = false;
}

int SimpleFilledComponent::LayoutGrid(int n)
{
    rowItemCounts.clear();
    int rows = 0;
    size_t placed = 0;
    double gap = std::max(static_cast<double>(attributes.padding) * renderScale, 1.0);
    const double width = getWidth();
    const int columnWidth = static_cast<int>((width - (n - 1) * gap) / n);
    if (n > 1)
        gap = (width - static_cast<double>(columnWidth) * n) / (n - 1);
    size_t start = 0, end = shownCount;
    if (PagingActive())
    {
        start = static_cast<size_t>(firstShownIndex);
        end = std::min(shownCount, static_cast<size_t>(firstShownIndex) +
                                       static_cast<size_t>(attributes.maxRows) * static_cast<size_t>(n));
    }
    const float itemHeight = static_cast<float>(attributes.itemHeight) * renderScale;
    for (size_t i = start; i < end && i < items.size(); ++i)
    {
        EditableButton& item = *items[i];
        if (!item.isVisible() && firstShownIndex == -1)
            continue;
        const size_t column = placed % static_cast<size_t>(n);
        if (column == 0)
        {
            if (PagingActive() && rows >= attributes.maxRows)
                break;
            ++rows;
        }
        rowItemCounts.push_back(n);
        const size_t row = placed / static_cast<size_t>(n);
        int w = columnWidth;
        if (attributes.dynamicWidth)
        {
            const TDrawable& drawable = item.GetCurrentDrawable();
            const int corner =
                drawable.GetRoundedCorners() != 0 ? static_cast<int>(drawable.GetRoundedCornersSize()) : 0;
            w = corner +
                static_cast<int>(std::ceil(drawable.GetTextDrawable().GetFont().getStringWidthFloat(TextOf(item)))) +
                10;
            if (i == end - 1 && lastItemWidth != 0 && item.GetToggleState())
                w = lastItemWidth;
            w = std::min(w, columnWidth);
        }
        Place(i, static_cast<int>((columnWidth + gap) * static_cast<double>(column)),
              static_cast<int>(itemHeight * static_cast<float>(row) + static_cast<float>(row * gap)), w,
              static_cast<int>(itemHeight));
        OnItemLaidOut(i);
        ++placed;
    }
    if (firstShownIndex != -1)
        for (size_t j = 0; j < shownCount && j < items.size(); ++j)
        {
            const bool shown = j >= start && j < end;
            items[j]->setVisible(shown);
            for (size_t c = 0; c < items[j]->GetSmartChildCount(); ++c)
                if (SmartComponent* child = items[j]->GetSmartChild(static_cast<int>(c)))
                    child->setVisible(shown);
        }
    rowItemCounts.push_back(n);
    return rows;
}

int SimpleFilledComponent::LayoutFlow()
{
    int rows = 1, rowIndex = 0, x = 0, inRow = 0;
    rowItemCounts.clear();
    const float gap = std::max(static_cast<float>(attributes.padding) * renderScale, 1.0f);
    const float itemHeight = static_cast<float>(attributes.itemHeight) * renderScale;
    const float corner = GetRenderScale() * static_cast<float>(attributes.itemCornerSize);
    const float border = GetRenderScale() * static_cast<float>(attributes.itemBorderThickness);
    // Items beyond the count in use keep a text from an earlier fill; they stay out of the flow.
    for (size_t i = 0; i < shownCount && i < items.size(); ++i)
    {
        EditableButton& item = *items[i];
        const std::string text = TextOf(item);
        const int height = static_cast<int>(itemHeight);
        if (text.empty())
        {
            item.setVisible(false);
            continue;
        }
        if (!item.isVisible() && attributes.notMatching != NotMatchingMode::Hide)
            item.setVisible(true);
        const TDrawable& drawable = item.GetCurrentDrawable();
        int w = (drawable.GetRoundedCorners() != 0 ? static_cast<int>(corner) : 0) +
                static_cast<int>(std::ceil(drawable.GetTextDrawable().GetFont().getStringWidthFloat(text))) + 10;
        const IconAttributes& icon = item.GetIcon();
        if (icon.enabled && icon.w > 0.0f && !icon.verticalIcon && !icon.text.empty() && icon.font != nullptr)
            w += static_cast<int>(std::ceil(icon.font->getStringWidthFloat(icon.text))) + 18;
        const juce::Rectangle<int> before = SizeBeforePlacing(item);
        if (text == GetAddItemText() && before.getWidth() > w)
            w = before.getWidth();
        if (!item.isVisible())
            continue;
        w = std::max(w, 2 * before.getHeight());
        const bool lastElement = attributes.lastElement && i + 1 == shownCount;
        if (attributes.cross && !lastElement)
            w += static_cast<int>(30.0f * renderScale);
        if (x + w + gap > static_cast<float>(getWidth()) && !attributes.adaptToChildrenWidth)
        {
            ++rows;
            ++rowIndex;
            rowItemCounts.push_back(inRow);
            inRow = 0;
            x = 0;
        }
        Place(i, x, static_cast<int>((itemHeight + gap) * static_cast<float>(rowIndex)), w, height);
        TDrawable& placed = item.GetCurrentDrawable();
        placed.SetRoundedCornersSize(corner);
        placed.GetBorder().SetThickness(border);
        OnItemLaidOut(i);
        ++inRow;
        x += w + static_cast<int>(gap);
    }
    rowItemCounts.push_back(inRow);
    if (rows == 1 && inRow == 0)
        return 0;
    return attributes.adaptToChildrenWidth ? x : rows;
}

void SimpleFilledComponent::LayoutSeparators()
{
    const int n = attributes.elemByRow;
    if (!attributes.separator || n == 0)
        return;
    const int offset =
        attributes.elementResize ? static_cast<int>(static_cast<float>(elementBounds[1]) * renderScale) : 0;
    std::vector<EditableButton*> visible;
    for (const auto& item : items)
        if (item->isVisible())
            visible.push_back(item.get());
    const int thickness = std::max(1, static_cast<int>(2.0f * renderScale));
    for (size_t k = 1; k <= separators.size(); ++k)
    {
        SmartComponent& separator = *separators[k - 1];
        const size_t first = k * static_cast<size_t>(n);
        if (first < visible.size())
        {
            separator.setBounds(0, visible[first]->getY() - thickness - offset, getWidth(), thickness);
            separator.setVisible(true);
        }
        else
            separator.setVisible(false);
    }
}

void SimpleFilledComponent::Scroll(bool forward)
{
    if (firstShownIndex == -1 || showAll)
        return;
    // A page moves by at least one item, and only a grid pages.
    const int n = attributes.elemByRow;
    if (n <= 0)
        return;
    const int step = std::max(n - 1, 1);
    const int count = static_cast<int>(shownCount);
    if (forward)
        firstShownIndex = std::min(firstShownIndex + step, std::max(count - n, 0));
    else
        firstShownIndex = std::max(firstShownIndex - step, 0);
    EmitIfCreated(m_signals->disablePrevious, firstShownIndex == 0 ? 1 : 0);
    EmitIfCreated(m_signals->disableNext, firstShownIndex >= count - n ? 1 : 0);
}

bool SimpleFilledComponent::keyPressed(const juce::KeyPress& key)
{
    if (!arrowKeyNavigation)
        return SmartComponent::keyPressed(key);
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::tabKey)
    {
        if (hasKeyboardFocus(false))
            return SmartComponent::keyPressed(key);
        FocusPanel();
        keyboardIndex = 0;
        return tabConsumed;
    }
    if (plain && (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey))
    {
        // A panel without items leaves the key to others.
        if (shownCount == 0 || items.empty())
            return false;
        keyboardIndex = code == juce::KeyPress::homeKey ? 0 : std::min(shownCount, items.size()) - 1;
        Focus(*items[keyboardIndex]);
        return true;
    }
    if (plain && (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey ||
                  code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey))
    {
        const bool forward = code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey;
        if (hasKeyboardFocus(false))
            FocusBoundaryItem(forward);
        else
            MoveKeyboardFocus(forward);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void SimpleFilledComponent::MoveKeyboardFocus(bool forward)
{
    if (items.empty() || shownCount == 0)
        return;
    const size_t saved = keyboardIndex;
    size_t target = saved;
    size_t candidate = saved;
    while (true)
    {
        if (!forward && candidate == 0)
            break;
        candidate = forward ? candidate + 1 : candidate - 1;
        if (candidate >= shownCount || candidate >= items.size())
            break;
        EditableButton& item = *items[candidate];
        if (item.isVisible() && item.isEnabled())
        {
            target = candidate;
            break;
        }
    }
    keyboardIndex = target;
    Focus(*items[keyboardIndex]);
    if (keyboardIndex < shownCount && juce::Component::getCurrentlyFocusedComponent() != items[keyboardIndex].get())
    {
        keyboardIndex = saved;
        Focus(*items[keyboardIndex]);
    }
}

void SimpleFilledComponent::FocusBoundaryItem(bool forward)
{
    const size_t count = std::min(shownCount, items.size());
    for (size_t k = 0; k < count; ++k)
    {
        const size_t i = forward ? k : count - 1 - k;
        if (items[i]->isVisible())
        {
            keyboardIndex = i;
            Focus(*items[i]);
            return;
        }
    }
}

void SimpleFilledComponent::FocusPanel()
{
    grabKeyboardFocus();
}

void SimpleFilledComponent::HighlightItem(size_t index)
{
    if (index >= items.size())
        return;
    EditableButton& item = *items[index];
    item.SetForcedHover(true);
    item.mouseEnter(MakeSyntheticMouseEvent({0.0f, 0.0f}, &item, {0.0f, 0.0f}, {}));
    item.repaint();
    if (highlightedIndex && *highlightedIndex != index && *highlightedIndex < items.size())
    {
        EditableButton& previous = *items[*highlightedIndex];
        previous.SetForcedHover(false);
        previous.mouseExit(MakeSyntheticMouseEvent({0.0f, 0.0f}, &previous, {0.0f, 0.0f}, {}));
        previous.repaint();
    }
    highlightedIndex = index;
    ScrollToItem(index);
}

void SimpleFilledComponent::ScrollToItem(size_t index)
{
    if (zoomableAncestor == nullptr || index >= items.size())
        return;
    const EditableButton& item = *items[index];
    zoomableAncestor->AutoScrollAt(0, item.getY(), item.getHeight(), 10000);
}

std::unique_ptr<juce::AccessibilityHandler> SimpleFilledComponent::createAccessibilityHandler()
{
    return std::make_unique<FilledPanelHandler>(*this, arrowKeyNavigation ? juce::AccessibilityRole::button
                                                                          : juce::AccessibilityRole::ignored);
}

void SimpleFilledComponent::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (context != nullptr)
    {
        messagePopup = context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
        const auto found = context->components.find("TextInputPopup");
        textInputPopup = found != context->components.end() ? dynamic_cast<TextInputPopup*>(found->second) : nullptr;
    }
    Scroll(false);
    initialised = true;
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(p))
        {
            zoomableAncestor = zoomable;
            break;
        }
}

void SimpleFilledComponent::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& e)
{
    const juce::MouseEvent event = e.withNewPosition(e.position).getEventRelativeTo(this);
    ForEachListener([&](ISmartComponentListener* listener) { listener->onSmartComponentDoubleClicked(this, event); });
}

void SimpleFilledComponent::onSmartComponentFocusGained(SmartComponent* component)
{
    if (const size_t index = GetItemIndex(component); index < items.size())
        keyboardIndex = index;
}

void SimpleFilledComponent::onSmartComponentFocusLost(SmartComponent* component)
{
    if (arrowKeyNavigation && component != nullptr)
        component->setWantsKeyboardFocus(false);
}

} // namespace Tarvel::JuceTarvelLib
