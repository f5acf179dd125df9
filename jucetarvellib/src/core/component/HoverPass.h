#pragma once

// Whether the mouse is over a component is, for the one under it, a round trip to the X server
// (juce::Component::isMouseOver asks for the pointer's place), and a component asks it several
// times a paint: its look, its background picture, its shape. While a ScopedHoverPass lives (a
// window's paint pass) the answer is asked once and kept for the pass: the pointer's place is
// read again only by the next pass, and outside a pass every ask goes to the server.
//
// Thread: message thread.
namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;

class ScopedHoverPass
{
public:
    ScopedHoverPass();
    // A pass that knows already whether the pointer is over the component (a button let go over
    // itself): asked within the pass, that component's answer needs no round trip. Inside a
    // pass already under way it is that pass, as it stands.
    ScopedHoverPass(const SmartComponent& component, bool hovered);
    ~ScopedHoverPass();
    ScopedHoverPass(const ScopedHoverPass&) = delete;
    ScopedHoverPass& operator=(const ScopedHoverPass&) = delete;

private:
    bool m_outer;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
