#pragma once

// How the lists of both sample browsers take, from their own look, the look they hand down to
// their rows, bring a row into view and ask before a row is removed; and what their rows share
// of applying that look.
//
// Thread: the message thread only.

#include <functional>
#include <string>

#include "rest/SampleBrowser/SampleBrowserItem.h"

namespace Tarvel::JuceTarvelLib
{
class Button;
class MessagePopup;
class ZoomableComponent;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::SampleBrowserListLook
{

// Font, text x, border thickness (a border that is on is never thinner than 0.1) and corner
// size; again on each layout, as they follow the zoom.
void CaptureLayout(DeclarativeUI::SmartComponent& list, SampleBrowserItemStyle& style);
// Justification, text, hover and border colours, then the layout.
void CaptureLook(DeclarativeUI::SmartComponent& list, SampleBrowserItemStyle& style);

// Scrolls the zoomable parent (when there is one) to the row and gives the list the keyboard
// focus, keeping in savedWantsFocus whether it wanted it before.
void ScrollToAndFocus(DeclarativeUI::SmartComponent& list, ZoomableComponent* zoomableParent,
                      const juce::Component& row, bool& savedWantsFocus);
// The "Warning" popup with the text: "Ok" calls remove, "Cancel" does nothing.
void AskBeforeRemoving(MessagePopup& popup, const std::string& text, const std::function<void()>& remove);
// The questions asked before a bank or a sample (by its shown name) of that type is deleted;
// the question mark is the list's own (" ?" or "?").
std::string BankRemovalQuestion(const std::string& bank, const std::string& type, const char* questionMark);
std::string SampleRemovalQuestion(const std::string& shownName, const std::string& type, const char* questionMark);

// The row's border and rounded corners, where the style has them.
void ApplyFrame(DeclarativeUI::SmartComponent& row, const SampleBrowserItemStyle& style);
// The remove button's colours (nothing without one): text when active or hovered, text at
// inactiveAlpha otherwise.
void ColourRemoveButton(Button* removeButton, juce::Colour text, juce::uint8 inactiveAlpha);
// Places the row's text after the left allowance and the style's text x, up to the remove
// button.
void PlaceRowText(DeclarativeUI::SmartComponent& row, int allowance, int textX, const Button* removeButton);
// The remove button and the forced hover follow the pointer over the row.
void ShowHover(DeclarativeUI::SmartComponent& row, Button* removeButton, bool on);

} // namespace Tarvel::JuceTarvelLib::SampleBrowserListLook
