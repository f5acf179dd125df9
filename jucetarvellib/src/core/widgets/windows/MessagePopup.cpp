/*
 * Shows the shared message popup as a top-level component and adds a details box that opens and
 * closes below the message. After the children have loaded it binds its parts; from then on button
 * clicks and a plain Escape both go to OnComponentClicked. The resizing flag, shared with
 * IMessagePopup, keeps the regular layout out while heights are being set by hand.
 */
#include "core/widgets/windows/MessagePopup.h"

#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

MessagePopup::MessagePopup(const std::string& name, uint8_t topLevelFlags)
    : TTopLevelComponent(name, topLevelFlags)
{
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    BindComponents();
}

void MessagePopup::BindComponents()
{
    // The base ends with the virtual Reset, so at the first binding ShowDetails(false) runs while
    // m_details is still null and returns at once.
    IMessagePopup::BindComponents();
    m_details = dynamic_cast<TextBox*>(FindPart("_Message_Details"));
}

void MessagePopup::Reset()
{
    IMessagePopup::Reset();
    ShowDetails(false);
}

void MessagePopup::UpdateChildrenLayout()
{
    if (resizing)
        return;
    TTopLevelComponent::UpdateChildrenLayout();
    RecordExtraHeight();
}

void MessagePopup::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& context)
{
    TTopLevelComponent::ReadExtraAttributes(node, style, context);
    // Without the attribute the current value stays, which starts as true.
    autoResize = GetBoolAttributeOrDefault("auto-resize", &node, style, autoResize, context.doubleConstants);
}

void MessagePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    OnComponentClicked(component);
}

bool MessagePopup::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown() && isVisible())
        if (Button* answer = EscapeButton())
        {
            // Same path as a click, so the callback and the check box take part too. The key
            // counts as handled even when the callback refuses to close the popup.
            OnComponentClicked(answer);
            return true;
        }
    return TTopLevelComponent::keyPressed(key);
}

// Opening a popup 300 high with its buttons at y 250 gives 500 and 450; closing returns to 300 and
// 250.
void MessagePopup::ShowDetails(bool show)
{
    if (m_details == nullptr)
        return;
    // Opening twice would save the opened geometry as the one to come back to.
    if (show && m_details->isVisible() && m_savedHeight != 0)
        return;
    m_details->setVisible(show);
    TextDrawable& font = m_details->GetTextDrawable();
    // The popup places its parts itself, as when it grows with its message: a proportional
    // layout in between would move the buttons a second time.
    resizing = true;
    if (show)
    {
        m_savedHeight = getHeight();
        m_savedFontHeight = font.GetFontSize();
        SetHeight(getHeight() + kDetailsHeight);
        m_details->SetHeight(kDetailsHeight);
        font.SetFontSize(GetRenderScale() * m_savedFontHeight);
        m_buttonYSaved = false;
        for (const ButtonRecord& record : buttons)
        {
            if (record.button == nullptr)
                continue;
            if (!m_buttonYSaved)
            {
                // One y is kept for all buttons, that of the first one present; closing puts each
                // button there, so they must share a row.
                m_savedButtonY = record.button->getY();
                m_buttonYSaved = true;
            }
            record.button->setTopLeftPosition(record.button->getX(), record.button->getY() + kDetailsHeight);
        }
    }
    else
    {
        // Zero means that the box has not been opened yet, so there is no size to return to.
        if (m_savedHeight != 0)
        {
            m_details->SetHeight(1);
            SetHeight(m_savedHeight);
        }
        if (m_buttonYSaved)
            for (const ButtonRecord& record : buttons)
                if (record.button != nullptr)
                    record.button->setTopLeftPosition(record.button->getX(), m_savedButtonY);
        if (m_savedFontHeight != 0.0f)
            font.SetFontSize(m_savedFontHeight);
    }
    RecordPartBounds();
    if (SmartComponent* parent = m_details->FindSmartParent())
        parent->UpdateChildRecordBounds(m_details, m_details->getX(), m_details->getY(), m_details->getWidth(),
                                        m_details->getHeight());
    resizing = false;
    repaint();
}

void MessagePopup::SetButton(int index, const std::string& text, std::function<void()> action)
{
    IMessagePopup::SetButton(
        index, text,
        [action = std::move(action)] {
            // The interface's actions return nothing; answering true for them lets the popup
            // close, with an empty action as well.
            if (action)
                action();
            return true;
        },
        true, true);
}

void MessagePopup::ShowButton(int index, bool show)
{
    if (index >= 0 && index < kButtonCount && buttons[static_cast<size_t>(index)].button != nullptr)
        buttons[static_cast<size_t>(index)].button->setVisible(show);
}

} // namespace Tarvel::JuceTarvelLib
