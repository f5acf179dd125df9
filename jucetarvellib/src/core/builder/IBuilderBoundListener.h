#pragma once

// A component listener that works on the builder whose components it hears (the debug tools'
// controller): UIBuilder::SetDebugListener tells it which builder that is.
//
// Thread: the message thread only.

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class UIBuilder;

class IBuilderBoundListener
{
public:
    virtual ~IBuilderBoundListener() = default;
    virtual void SetBuilder(UIBuilder* builder) = 0;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
