#pragma once

// The "multienvautozoom" action: answers "LastPtPositionAsked" with "SendLastPtPosition", the
// largest last-point position of several envelope editors, so that a zoom can fit them all.
//
// Thread: message thread only.

#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "rest/widgets/points/DraggablePoint.h"

namespace Tarvel::JuceTarvelLib
{

class MultiEnvAutoZoom : public DeclarativeUI::Signals,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::ISmartComponentListener
{
public:
    // Throws Tarvel::CException on a child other than "comp" with a "name", an unknown name and
    // a component that is no point owner.
    static MultiEnvAutoZoom* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                    DeclarativeUI::SShared& context);

    explicit MultiEnvAutoZoom(const std::string& title);
    void AddOwner(DraggablePoint::Owner* owner);
    void LastPtPositionAsked();

    boost::signals2::signal<void(double)> sendLastPtPosition;

private:
    struct Entry
    {
        DraggablePoint::Owner* owner;
        // Cleared when the editor goes, so that a deleted editor is skipped.
        juce::Component::SafePointer<DeclarativeUI::SmartComponent> component;
    };
    std::vector<Entry> m_owners;
};

} // namespace Tarvel::JuceTarvelLib
