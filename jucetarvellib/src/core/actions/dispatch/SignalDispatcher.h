#pragma once

// Receives values on slots of its own and passes them on to the slots of its targets: to one
// target chosen by an index, to every target, to the single target with an index added, through
// a table of indexes, or as the result of an AND or OR of generated inputs. The mode is the
// name of the slot that the description gives in "slot_transfered".
//
// Code that needs an internal dispatcher constructs one, appends its targets and calls
// GenerateSlots, as Create does for a description.
//
// Thread: message thread only (building, the slots and the sending); no lock of its own.

#include <cstdint>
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

// A target's own signal, of the signature of the dispatcher's mode; defined with the dispatcher.
struct DispatcherSignal;

struct DispatcherTarget
{
    DispatcherTarget();
    DispatcherTarget(DeclarativeUI::Slots* target, std::string title, std::string slot);
    ~DispatcherTarget();
    DispatcherTarget(DispatcherTarget&&) noexcept;
    DispatcherTarget& operator=(DispatcherTarget&&) noexcept;

    // Null for an empty target, which keeps its index but receives nothing.
    DeclarativeUI::Slots* target = nullptr;
    std::string title;
    // A slot name, optionally with an argument list as the connector accepts it.
    std::string slot;
    // Null until the connection succeeded.
    std::unique_ptr<DispatcherSignal> signal;
};

class SignalDispatcher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::Signals
{
public:
    SignalDispatcher(const std::string& name, const std::string& mode, int32_t generatedCount,
                     std::vector<std::string> arguments);
    ~SignalDispatcher() override;

    // The dispatcher of a "signal_dispatcher" element. Throws Tarvel::CException on every
    // declaration error.
    static SignalDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                    DeclarativeUI::SShared& context);

    // Checks the declaration against the mode, connects the targets and registers the mode's
    // slots. Call once, after the targets were appended.
    void GenerateSlots();

    // The AND or OR of the generated inputs after input index took value.
    void EvaluateAnd(int32_t index, int32_t value);
    void EvaluateOr(int32_t index, int32_t value);

    std::vector<DispatcherTarget>& GetTargets() { return m_targets; }
    const std::string& GetMode() const { return m_mode; }
    bool IsEnabled() const { return m_enabled; }
    void SetAlwaysEvaluateAndSignal(bool on) { m_alwaysEvaluateAndSignal = on; }

private:
    // Creates and connects the targets' signals of signature Sig; throws when one fails. With
    // shared, every target is connected to one signal, which SendAll emits once.
    template <typename Sig>
    void ConnectChildren(bool shared = false);
    template <typename Sig, typename... Args>
    void Send(DispatcherTarget& target, Args&&... args);
    template <typename Sig, typename... Args>
    void SendAll(Args&&... args);
    void Evaluate(int32_t index, int32_t value, bool isAnd);
    // The target at index, or null after logging when the index is outside the targets.
    DispatcherTarget* TransfertTarget(int32_t index);
    // The value of the Reindex table at index, or none ("_" or, after logging, out of range).
    bool ReindexValue(int32_t index, int32_t& value);

    void CheckNoArguments() const;
    void CheckAtMostOneTarget() const;
    void CheckExactlyOneTarget() const;
    void CheckNoGeneratedSlots() const;
    void CheckReindexArguments();
    void RegisterLogicSlots(const std::string& base, bool isAnd);

    std::string m_mode;
    int32_t m_generatedCount = 0;
    bool m_enabled = true;
    std::vector<std::string> m_arguments;
    std::vector<DispatcherTarget> m_targets;
    std::vector<int32_t> m_logicInputs;
    bool m_alwaysEvaluateAndSignal = false;
    int32_t m_lastInt = 0;
    std::string m_lastString;
    std::string m_lastPairText;
    int32_t m_lastPairInt = 0;
    double m_lastDouble1 = 0.0;
    double m_lastDouble2 = 0.0;
    double m_lastDouble = 0.0;
    bool m_hasLastValue = false;
    // The Reindex table read as numbers; -1 for "_".
    std::vector<int64_t> m_reindexValues;
    // Signals whose connection failed: their names stay registered, so they live as long as
    // the dispatcher.
    std::vector<std::unique_ptr<DispatcherSignal>> m_retiredSignals;
    // The one signal every target of a sending-to-all mode is connected to, in the targets'
    // order: one emission instead of one per target.
    std::unique_ptr<DispatcherSignal> m_sharedSignal;
};

} // namespace Tarvel::JuceTarvelLib
