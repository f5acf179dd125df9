#pragma once

// Lays modules out in slots: the children are the modules, the parameters the slots (left to
// right), and each slot parameter's value index names the module shown there, or the empty
// index. A module shows in one slot at a time; "ModuleChanged" (module, shown) announces every
// change.
//
// Thread: the message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int32_t>& paramIds, int emptyIndex);
    ~ModuleManager() override = default;

    // The creator of "modulemanager". Errors are Tarvel::CException.
    static std::unique_ptr<ModuleManager> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 DeclarativeUI::SShared& context);

    using DeclarativeUI::IViewControlled::RegisterSignalImpl;
    using DeclarativeUI::IViewControlled::RegisterSlotImpl;
    using SmartComponent::RegisterSignalImpl;
    using SmartComponent::RegisterSlotImpl;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int32_t id) override;

    const std::vector<SmartComponent*>& GetModules() const { return m_modules; }
    boost::signals2::signal<void(int, int)>& ModuleChanged() { return m_moduleChanged; }

private:
    int m_emptyIndex;
    float m_slotFraction;
    std::vector<int32_t> m_slotIds;
    std::vector<SmartComponent*> m_modules;
    std::vector<int> m_lastIndex;
    boost::signals2::signal<void(int, int)> m_moduleChanged;
};

} // namespace Tarvel::JuceTarvelLib
