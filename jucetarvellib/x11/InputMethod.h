// Typed text through the X input method: dead keys, Compose sequences and input methods (IBus,
// fcitx, through XIM) type what the user means in every text field.
//
// JUCE 7 asks Xlib for a key's text with a plain XLookupString, which knows no dead key, no
// Compose and no input method: "´" then "o" types "´o". The input method hooks JUCE's table of
// Xlib calls: it opens the X input method of the user's locale and XMODIFIERS (Xlib's own
// dead keys and Compose where no input method server answers), gives each of JUCE's windows
// an input context when a text field of it takes the focus (or with its first key), hands
// every event to XFilterEvent before JUCE sees it (an event the method takes reaches JUCE as
// no event) and answers JUCE's lookup
// of a key press with the context's Xutf8LookupString. Text of more than one character (an
// input method's committed word) goes to the focused text field as a whole. Where the method
// offers it the context is over the spot: the method is told where the focused field's caret
// is, in the window's pixels, and opens its candidates under it. While Ctrl is held the plain
// lookup answers, as before, so that shortcuts keep their keys.
//
// Thread: message thread, once JUCE's GUI is initialised; destroy it before JUCE closes its
// display. The hooks stay in JUCE's table and pass everything on once it has gone.
#pragma once

#include <memory>

namespace Tarvel::JuceTarvelLib
{

class InputMethod
{
public:
    InputMethod();
    ~InputMethod();
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Tarvel::JuceTarvelLib
