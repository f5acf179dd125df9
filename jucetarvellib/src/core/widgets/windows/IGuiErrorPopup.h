#pragma once

// What the view component needs of the interface's message popup (the component named
// "MessagePopup") to show a loading error in it.
//
// Thread: the message thread.

#include <functional>
#include <string>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class IGuiErrorPopup
{
public:
    virtual ~IGuiErrorPopup() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetMessage(const std::string& message) = 0;
    // Button 0 or 1: its text and what a click does (the popup closes afterwards).
    virtual void SetButton(int index, const std::string& text, std::function<void()> action) = 0;
    virtual void ShowButton(int index, bool show) = 0;
    virtual void ShowPopup() = 0;
    virtual void ClosePopup() = 0;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
