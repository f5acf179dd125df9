#pragma once

#include <functional>
#include <utility>

#include <juce_events/juce_events.h>

namespace Tarvel::Baltaro
{

// A message that carries one closure to the message thread. Made on any thread; the
// message system deletes it after delivery.
class CallInGuiThreadMessage : public juce::Message
{
public:
    explicit CallInGuiThreadMessage(std::function<void()>& fn)
        : function(std::move(fn))
    {
        fn = nullptr;
    }
    explicit CallInGuiThreadMessage(std::function<void()>&& fn)
        : function(std::move(fn))
    {
    }

    std::function<void()> function;
};

} // namespace Tarvel::Baltaro
