#pragma once

// Watches the visibility of a list of components and publishes, through the int signal
// "sendfirstvisible", the position in the list of the first one that is visible.
//
// Thread: message thread only.

#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class MultiComponentListener : public DeclarativeUI::ISmartComponentListener,
                               public DeclarativeUI::Signals,
                               public DeclarativeUI::Slots
{
public:
    explicit MultiComponentListener(const std::string& name);
    ~MultiComponentListener() override;

    // A "multicomponentlistener" element. Throws Tarvel::CException on declaration errors.
    static MultiComponentListener* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                          DeclarativeUI::SShared& context);

    void Watch(DeclarativeUI::SmartComponent* component);
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<DeclarativeUI::SmartComponent*>& GetComponents() const { return m_components; }

private:
    struct OwnSignal;

    std::vector<DeclarativeUI::SmartComponent*> m_components;
    std::unique_ptr<OwnSignal> m_firstVisible;
};

} // namespace Tarvel::JuceTarvelLib
