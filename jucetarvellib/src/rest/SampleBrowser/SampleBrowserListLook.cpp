/*
 * Carries a look from a list to its rows by way of a SampleBrowserItemStyle, and holds no state of
 * its own. The capture functions fill the style from the list; ApplyFrame, ColourRemoveButton and
 * PlaceRowText put parts of it on a row. The rest scrolls to a row, shows hover and asks before a
 * removal. The remove button and the zoomable parent may be null, which is tested here so that
 * callers can pass their pointers as they are.
 */
#include "rest/SampleBrowser/SampleBrowserListLook.h"

#include <algorithm>

#include "core/graphics/AttributeValue.h"
#include "core/graphics/TColour.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib::SampleBrowserListLook
{

void CaptureLayout(DeclarativeUI::SmartComponent& list, SampleBrowserItemStyle& style)
{
    style.font = list.GetTextDrawable().GetFont();
    // The fraction is cut off: a text x of 7.8 becomes 7.
    style.textX = static_cast<int>(list.GetTextDrawable().GetBounds().getX());
    float thickness = 0.0f;
    if (list.GetBorderOn())
    {
        thickness = list.GetBorder().GetThickness();
        // A thin border, say 0.04 after zooming out, is raised to 0.1. Zero stays zero, which
        // ApplyFrame takes as no border.
        if (thickness > 0.0f && thickness < 0.1f)
            thickness = 0.1f;
    }
    style.borderThickness = thickness;
    style.cornerSize = list.GetRoundedCornersSize();
}

// The colours are taken only here, so a later CaptureLayout on its own changes sizes and font but
// leaves them alone.
void CaptureLook(DeclarativeUI::SmartComponent& list, SampleBrowserItemStyle& style)
{
    style.justification = list.GetTextDrawable().GetJustification();
    style.textColour = list.GetTextDrawable().GetColour();
    // Only a hover colour of the list's own turns the rows' hover fill on.
    style.hoverColour =
        list.GetRepaintOnMouseActivity() ? list.GetHoverDrawable().GetBackground().GetColour() : UnsetColour;
    style.borderColour = list.GetBorder().GetColour();
    CaptureLayout(list, style);
}

void ScrollToAndFocus(DeclarativeUI::SmartComponent& list, ZoomableComponent* zoomableParent,
                      const juce::Component& row, bool& savedWantsFocus)
{
    if (zoomableParent != nullptr)
    {
        const int h = row.getHeight();
        // Passes the row's middle and half its height: a row at y 100 that is 20 high gives 110
        // and 10.
        zoomableParent->AutoScrollAt(row.getX(), row.getY() + h / 2, h / 2, list.getHeight());
    }
    // A list that already has the focus is left alone; otherwise the true set below would be saved
    // over the original value that focusLost restores.
    if (!list.hasKeyboardFocus(false))
    {
        savedWantsFocus = list.getWantsKeyboardFocus();
        list.setWantsKeyboardFocus(true);
        list.grabKeyboardFocus();
    }
}

void AskBeforeRemoving(MessagePopup& popup, const std::string& text, const std::function<void()>& remove)
{
    popup.Reset();
    popup.IMessagePopup::SetTitle("Warning");
    popup.IMessagePopup::SetMessage(text);
    // The handler holds its own copy of remove, as the caller's function object may be a temporary
    // that ends with this call.
    popup.SetButton(
        0, "Ok",
        [remove] {
            remove();
            return true;
        },
        true, true);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    popup.Show();
}

// The plural is made by adding an "s" to the type, so "sample" reads "samples". questionMark must
// not be null, as it is appended to a string.
std::string BankRemovalQuestion(const std::string& bank, const std::string& type, const char* questionMark)
{
    return "Are you sure you want to delete bank " + bank + questionMark + " All presets using " + type +
           "s coming from this bank will be affected.\nIf any " + type +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

std::string SampleRemovalQuestion(const std::string& shownName, const std::string& type, const char* questionMark)
{
    return "Are you sure you want to delete " + type + " " + shownName + questionMark +
           " This will affect all presets using this " + type + ".\nIf this " + type +
           " was used in the current preset, it will be removed as well.";
}

// Only adds: a thickness or corner size of zero leaves what the row already has, and does not
// switch off an earlier border.
void ApplyFrame(DeclarativeUI::SmartComponent& row, const SampleBrowserItemStyle& style)
{
    if (style.borderThickness > 0.0f)
    {
        row.GetBorder().SetThickness(style.borderThickness);
        row.SetBorderOn(true);
    }
    if (style.cornerSize > 0.0f)
    {
        row.SetRoundedCorners(15);
        row.SetRoundedCornersSize(style.cornerSize);
    }
}

void ColourRemoveButton(Button* removeButton, juce::Colour text, juce::uint8 inactiveAlpha)
{
    if (removeButton == nullptr)
        return;
    removeButton->SetAttributeValue("text-color-hover", AttributeValue(text));
    removeButton->SetTextColourActive(text);
    // withAlpha replaces the text colour's own alpha and does not scale it, so a half transparent
    // text still gives exactly inactiveAlpha.
    removeButton->SetTextColourInactive(text.withAlpha(inactiveAlpha));
}

// A row 200 wide with allowance 18, text x 5 and a button of 20 gets its text at x 23, 157 wide.
// The button must have its bounds by now, or its width counts as 0. The vertical place and height
// are kept.
void PlaceRowText(DeclarativeUI::SmartComponent& row, int allowance, int textX, const Button* removeButton)
{
    const int removeWidth = removeButton != nullptr ? removeButton->getWidth() : 0;
    const juce::Rectangle<float> text = row.GetTextDrawable().GetBounds();
    // A row too narrow for its icons gets a text width of 0, not a negative one.
    const int width = std::max(0, row.getWidth() - allowance - removeWidth - textX);
    row.GetTextDrawable().SetBoundsInParent(juce::Rectangle<float>(static_cast<float>(allowance + textX), text.getY(),
                                                                   static_cast<float>(width), text.getHeight()));
}

void ShowHover(DeclarativeUI::SmartComponent& row, Button* removeButton, bool on)
{
    if (removeButton != nullptr)
        removeButton->setVisible(on);
    // Forced, so that the row keeps its hover look while the pointer is on the remove button
    // inside it.
    row.SetForcedHover(on);
    row.repaint();
}

} // namespace Tarvel::JuceTarvelLib::SampleBrowserListLook
