// The mixer and a parameter linker take the modifier keys of a click from the last event, with a
// window on the X server: asking for them is no round trip to it.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "JuceSizeHints.h"
#include "core/component/SmartComponent.h"
#include "gui/actions/ParamLinker.h"
#include "gui/mixer/MixerComponent.h"

namespace
{

using Tarvel::Baltaro::MixerComponent;
using Tarvel::Baltaro::ParamLinker;
using Tarvel::JuceTarvelLib::NextRequestSerial;
using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;
using Keys = juce::ModifierKeys;

TEST(HeldModifierKeys, TheMixerAndALinkerTakeTheLastEventsKeysWithoutAskingTheServer)
{
    // A window's peer is what binds JUCE's real-time modifiers to the X server.
    juce::Component window;
    window.setBounds(40, 40, 120, 80);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    ASSERT_NE(NextRequestSerial(), 0u) << "no X display";

    SmartComponent root{"root"};
    MixerComponent mixer("Main Mixer Channels", &root);
    ParamLinker linker("L", nullptr, {}, {}, "alt");
    const Keys kept = Keys::currentModifiers;
    for (const Keys keys : {Keys(Keys::altModifier), Keys(Keys::ctrlModifier | Keys::shiftModifier), Keys()})
    {
        Keys::currentModifiers = keys; // as the event of a click leaves them
        const unsigned long next = NextRequestSerial();
        EXPECT_EQ(mixer.GetModifiers(), keys);
        EXPECT_EQ(linker.GetModifiers(), keys);
        EXPECT_EQ(NextRequestSerial(), next) << "asked of the X server";
    }
    Keys::currentModifiers = kept;
    window.removeFromDesktop();
}

} // namespace
