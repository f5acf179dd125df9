#pragma once

// The "exclusive_combobox" action: a group of discrete parameters shares one list of items, each
// item meant to be taken by one parameter at most. It greys out, in its target combo boxes,
// every item some parameter of the group holds, except the non-exclusive ones; an item is
// released once no parameter of the group holds it any more.
//
// Thread: message thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Combobox;

namespace DeclarativeUI
{
class SShared;
}

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static ExclusiveComboboxValue* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                          DeclarativeUI::SShared& context);

    // Fails unless every parameter has as many values as the first.
    ExclusiveComboboxValue(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& ids);
    ~ExclusiveComboboxValue() override;

    void UpdateViewFromModel(int32_t id) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void AddTarget(Combobox* combobox);
    void AddNonExclusiveValue(int32_t item) { m_nonExclusive.insert(item); }
    const std::map<int32_t, int32_t>& GetTakenItems() const { return m_taken; }

private:
    bool IsHeldByAnother(int32_t id, int32_t item) const;

    // Parameter id to the item it holds, -1 for none yet.
    std::map<int32_t, int32_t> m_taken;
    // Each target as the component it is listened to through, and as a combo box.
    std::vector<std::pair<DeclarativeUI::SmartComponent*, Combobox*>> m_targets;
    std::set<int32_t> m_nonExclusive;
};

} // namespace Tarvel::JuceTarvelLib
