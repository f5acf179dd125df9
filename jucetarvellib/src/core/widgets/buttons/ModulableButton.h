#pragma once

// A button bound to a parameter that can also be a modulation destination: its second
// parameter ("mod-amount") is the amount cell the modulation manager binds to the source on
// display. While no source may modulate it, it stays usable only when it shows a modulation.
//
// Thread: message thread only.

#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/binding/ModulationManagerDest.h"
#include "core/widgets/buttons/ButtonControlled.h"

namespace Tarvel::JuceTarvelLib
{

class ModulableButton : public ButtonControlled, public ModulationManagerDest
{
public:
    ModulableButton(const std::string& name, bool toggleable, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& paramIds);

    // The creator of "modbutton": "param" and a "multiple_params" titled "mod-amount".
    static std::unique_ptr<ModulableButton> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   DeclarativeUI::SShared& context,
                                                   BasicMidiAssignmentManager* midiManager);

    // ModulationManagerDest
    int32_t GetModAmountIndex() const override { return 1; }
    int32_t GetModActivatedIndex() const override { return -1; }
    int32_t GetAssignedIndex() const override { return -1; }
    void SetDestIndex(uint64_t) override {}
    float GetNeutralAmount() const override { return 0.0f; }
    void SetModulationEditable(bool editable) override;

    bool IsModulationEditable() const { return m_editable; }
    // Whether the amount cell holds a modulation.
    bool HasModulation();

    using ButtonControlled::RegisterSignalImpl;
    using ButtonControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;

private:
    bool m_editable = false;
    boost::signals2::signal<void(int)> m_modulationSignal;
};

} // namespace Tarvel::JuceTarvelLib
