// The X server as on-screen tests use it: the pointer moved and its buttons pressed through
// XTest, as a user's hand would, and the screen's pixels read back. Xlib stays out of the
// header: its macros (None, Bool, Success) clash with the project's names.
#pragma once

#include <cstdint>

#include <juce_graphics/juce_graphics.h>

namespace TestSupport
{

class XServerPointer
{
public:
    XServerPointer();
    ~XServerPointer();
    XServerPointer(const XServerPointer&) = delete;
    XServerPointer& operator=(const XServerPointer&) = delete;

    // False without an X server (the test is then to be run under xvfb-run).
    bool IsOpen() const { return m_display != nullptr; }
    void Move(juce::Point<int> screen);
    // Button 1 is the left one, 3 the right one.
    void Button(unsigned int button, bool down);
    void Press(bool down) { Button(1, down); }
    // Presses and releases the key of an X key symbol name ("a", "Down", "Return"), as typed on
    // the keyboard the server has.
    void TypeKey(const char* keysymName);
    // The same with a modifier key held ("Shift_L", "Control_L").
    void TypeKeyWith(const char* modifierKeysymName, const char* keysymName);
    // Holds or lets go of one key ("Alt_L" held over a click).
    void Key(const char* keysymName, bool down);
    // Tells a window (its X id) that the server lost an area of it, in the window's pixels, as
    // a server without a copy of covered windows does when a window over it goes away.
    void ExposeArea(uint64_t window, juce::Rectangle<int> area);
    // Moves a window (its X id) as another program may (a window manager, a desktop tool): the
    // window hears of it from the server, in a configure notice.
    void MoveWindow(uint64_t window, juce::Point<int> screen);
    // Resizes a window the same way (a user's drag through a window manager).
    void ResizeWindow(uint64_t window, int width, int height);
    // Whether the window's size hints (WM_NORMAL_HINTS), as the server holds them now, say
    // where it was placed (USPosition or PPosition) and give it a least size (PMinSize).
    bool HintsGivePosition(uint64_t window) const;
    bool HintsGiveMinimumSize(uint64_t window) const;
    // Waits until the server has carried out every event sent so far, and so has delivered
    // what they make (key presses, motion) to the windows' connections.
    void Sync();
    // RGB of the screen at a point; 0xFFFFFFFF when it cannot be read.
    uint32_t PixelAt(juce::Point<int> screen) const;
    // Each of red, green and blue within tolerance of the expected colour.
    static bool Near(uint32_t rgb, uint32_t expected, int tolerance);

private:
    void* m_display = nullptr;
};

} // namespace TestSupport
