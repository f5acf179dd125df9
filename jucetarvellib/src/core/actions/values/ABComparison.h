#pragma once

// The "abcomparison" action: two complete states of the parameters, A and B. One is live in the
// parameters, the other held here; "SwitchStates" exchanges them and "DuplicateState" copies the
// live state over the held one. The "ABView" parameter records which one is shown; the action
// leaves it alone except when an undo system replays a switch.
//
// Compared: the ids 0 .. "LastVSTParam" and 0x80000000 .. "LastInternalParam" whose controllers
// are stored in presets and not excluded from comparison. Text parameters are held as byte
// blocks of their own length; a switch writes each at the parameter's live length, cut or
// padded with zero bytes.
//
// Thread: message thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class ABComparison : public DeclarativeUI::IViewControlled,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    static ABComparison* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                DeclarativeUI::SShared& context);
    // The compared ids for the three marker ids, "ABView" last.
    static std::vector<int32_t> ComparedIds(DeclarativeUI::IParameterControllerGenerator& generator, int32_t lastVstId,
                                            int32_t lastInternalId, int32_t abViewId);

    // ids: the compared parameters, the "ABView" parameter last.
    ABComparison(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& ids);
    ~ABComparison() override;

    void UpdateViewFromModel(int32_t id) override;
    void onAllGUILoaded() override;

    void Switch();
    void Duplicate();

    const std::map<int32_t, float>& GetCurrentValues() const { return m_currentValues; }
    const std::map<int32_t, float>& GetOtherValues() const { return m_otherValues; }
    const std::map<int32_t, std::string>& GetOtherBlocks() const { return m_otherBlocks; }

private:
    struct OwnSignal;

    int32_t m_abViewId = -1;
    std::map<int32_t, float> m_currentValues;
    std::map<int32_t, float> m_otherValues;
    std::map<int32_t, std::string> m_currentBlocks;
    std::map<int32_t, std::string> m_otherBlocks;
    std::map<int32_t, std::string> m_backupBlocks;
    bool m_switching = false;
    std::unique_ptr<OwnSignal> m_startSwitching;
};

} // namespace Tarvel::JuceTarvelLib
