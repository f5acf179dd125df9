// Menus walked in a real window (Xvfb) with the X server's pointer, from inside their modal
// loop: the menu windows on the desktop, an item by its text, and the walker along a path of
// labels that chooses the last item with Return (a button press faked through the X server
// inside the modal loop that runs within the button's own click stalls JUCE's Linux event loop).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "XServerPointer.h"

namespace PresetWidgetsTest
{

// The menu windows on the desktop, oldest first.
inline std::vector<juce::Component*> MenuWindows(const juce::Component* owner)
{
    std::vector<juce::Component*> windows;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* c = desktop.getComponent(i); c != nullptr && c != owner && c->isShowing())
            windows.push_back(c);
    return windows;
}

// The item of a menu window with that text.
inline juce::Component* MenuItem(juce::Component& window, const std::string& text)
{
    for (juce::Component* item : window.getChildren())
        if (juce::AccessibilityHandler* handler = item->getAccessibilityHandler();
            handler != nullptr && handler->getTitle().toStdString() == text)
            return item;
    return nullptr;
}

// Walks the open menus along the labels with the X pointer from inside the menu's modal loop
// and chooses the last item with Return (a faked button press inside the modal loop that runs
// within the button's own click stalls JUCE's Linux event loop).
class MenuWalker
{
public:
    MenuWalker(TestSupport::XServerPointer& pointer, juce::Component& owner, std::vector<std::string> path)
        : m_pointer(pointer)
        , m_owner(owner)
        , m_path(std::move(path))
    {
        Tick();
    }
    bool Done() const { return *m_done; }
    int WindowsSeen() const { return *m_windows; }

private:
    void Tick()
    {
        if (m_ticks++ > 1000)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            return;
        }
        const std::vector<juce::Component*> windows = MenuWindows(&m_owner);
        *m_windows = std::max(*m_windows, static_cast<int>(windows.size()));
        if (windows.size() > m_level)
        {
            if (juce::Component* item = MenuItem(*windows[m_level], m_path[m_level]))
            {
                m_pointer.Move(item->getScreenBounds().getCentre());
                if (m_level + 1 == m_path.size())
                {
                    if (m_pressedAt == 0)
                        m_pressedAt = m_ticks;
                    else if (m_ticks - m_pressedAt >= 10)
                    {
                        *m_done = true;
                        windows[m_level]->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
                        return;
                    }
                }
                else if (windows.size() > m_level + 1)
                    ++m_level;
            }
        }
        juce::Timer::callAfterDelay(10, [this, alive = std::weak_ptr<bool>(m_done)] {
            if (!alive.expired())
                Tick();
        });
    }

    TestSupport::XServerPointer& m_pointer;
    juce::Component& m_owner;
    std::vector<std::string> m_path;
    size_t m_level = 0;
    int m_ticks = 0;
    int m_pressedAt = 0;
    std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
    std::shared_ptr<int> m_windows = std::make_shared<int>(0);
};

} // namespace PresetWidgetsTest
