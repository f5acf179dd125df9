#pragma once

#include "CSingleton.h"
#include "core/graphics/BaseLookAndFeel.h"

namespace Tarvel::JuceTarvelLib
{

// The process-wide look-and-feel: the program installs it as JUCE's default at start-up and
// destroys it at shutdown. Its description's "colour" items redefine the named colours of
// TColour, which then reach the customisable JUCE colours.
// Message thread only, except the creation of the instance.
class TLookAndFeel : public BaseLookAndFeel, public CSingleton<TLookAndFeel>
{
    friend class CSingleton<TLookAndFeel>;

public:
    // Also destroys the TColour and TFont singletons, in this order, which it may have
    // brought to life.
    ~TLookAndFeel() override;

    void InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    using BaseLookAndFeel::InitFromXML;

protected:
    // A look of its own (a tool window's widgets each own one): it shares the named colours and
    // fonts but leaves them alive when it goes.
    struct OwnLook
    {
    };
    explicit TLookAndFeel(OwnLook);

private:
    TLookAndFeel();
    bool m_ownsSharedServices = true;
};

} // namespace Tarvel::JuceTarvelLib
