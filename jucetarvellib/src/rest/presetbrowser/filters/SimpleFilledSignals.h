#pragma once

// The named signals of the filter item panel, created on first request. Private to the panel's
// sources.

#include <boost/signals2/signal.hpp>

#include "rest/presetbrowser/filters/SimpleFilledComponent.h"

namespace Tarvel::JuceTarvelLib
{

// Threads: message thread only; the signals are emitted synchronously there.
struct SimpleFilledComponent::OwnSignals
{
    template <class Sig>
    using Ptr = std::unique_ptr<boost::signals2::signal<Sig>>;
    using Text = void(const std::string&);

    Ptr<void(const std::string&, int)> addOrRemoveNames;
    Ptr<Text> selectedNames;
    Ptr<void()> elementClicked;
    Ptr<Text> elementClickedString;
    Ptr<void()> lastAdditionalElementClicked;
    Ptr<Text> updateListenersColour;
    Ptr<void(int)> isEmpty;
    Ptr<void()> reorganized;
    Ptr<void(int)> disablePrevious;
    Ptr<void(int)> disableNext;
    Ptr<void(int)> hideSeeAll;
};

} // namespace Tarvel::JuceTarvelLib
