/*
 * Binds chosen fields of four state blocks to parameter records and logs what the protocol does
 * with them. Bind finds or makes the record, and Add attaches it to its block through a handler
 * with two callbacks: one logs a change with the value read from the block, the other logs a
 * setter call and then writes the record's value or text through the base class. Both append to
 * one event list under a mutex; Events copies that list out, and Changed and Set split such a copy
 * by kind.
 */
#pragma once

// A small multi-state controller over the rack model's four real block layouts, for the
// protocol's unit tests, its tests against the virtual rack model and its benchmark. It binds
// the fields a test asks for to records it owns, and records every change notification and
// setter call.

#include "Controller/ParameterSet.h"
#include "Controller/State/BtTower/BtTowerFw.h"
#include "Controller/State/Multistate/GenericMultistateController.h"
#include "StateTestSupport.h"

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MultistateTest
{

namespace Fw = Tarvel::Baltaro::BtTower::BtTowerFw;
using Tarvel::Baltaro::GenericMultistateController;
using Tarvel::Baltaro::ParamValueType;
using Tarvel::Baltaro::StateHandler;
using Tarvel::Baltaro::USBParameter;

using Volatiles = StateHandler<Fw::btss_volatiles_state_t, Fw::btss_volatiles_state_param_index_e, 0,
                               Fw::btss_volatiles_state_param_shift>;
using Settings = StateHandler<Fw::btss_state_t, Fw::btss_state_param_index_e, 1, Fw::btss_state_param_shift>;
using Names =
    StateHandler<Fw::btss_names_state_t, Fw::btss_names_state_param_index_e, 2, Fw::btss_names_state_param_shift>;
using Globals =
    StateHandler<Fw::btss_globals_state_t, Fw::btss_globals_state_param_index_e, 3, Fw::btss_globals_state_param_shift>;

// A setter call fills in only isSet and name; its value stays 0 and its text empty.
struct Event
{
    bool isSet = false; // setter call; else a change notification
    std::string name;
    uint16_t value = 0; // the field's value when notified
    std::string text;   // a text field's text when notified
};

class Controller : public GenericMultistateController
{
public:
    Controller(Tarvel::Baltaro::IStateControllerHost* host, Tarvel::Baltaro::ParameterSet* registry,
               DeviceRef device = {})
        : GenericMultistateController(registry, host, std::move(device))
    {
        // The base gets the addresses of members of this class; their block ids 0 to 3 are the
        // numbers Bind and ReadAll use.
        AddStateHandler(&volatiles);
        AddStateHandler(&settings);
        AddStateHandler(&names);
        AddStateHandler(&globals);
    }
    // The scheduler is stopped here because the blocks, records and event list are destroyed
    // before the base class is, and a task still running could use them.
    ~Controller() override { StopScheduler(); }

    // Binds a record named `name` (made here, ids from 1000 up) to a field of block `block`;
    // a second binding of the same name shares the record. The setter sends the record's
    // value (its text for a text record) unless `setter` replaces it.
    USBParameter& Bind(uint8_t block, const std::string& name, ParamValueType kind, uint16_t index, int32_t sub,
                       int32_t dataSize = 2, std::function<void(const std::string&)> setter = {})
    {
        // For a name that already has a record, kind and dataSize are ignored and the first ones
        // stay.
        USBParameter& record = Record(name, kind, dataSize);
        switch (block)
        {
        case 0:
            Add(volatiles, record, static_cast<Fw::btss_volatiles_state_param_index_e>(index), sub, setter);
            break;
        case 1:
            Add(settings, record, static_cast<Fw::btss_state_param_index_e>(index), sub, setter);
            break;
        case 2:
            Add(names, record, static_cast<Fw::btss_names_state_param_index_e>(index), sub, setter);
            break;
        // Any block number from 3 up lands in globals.
        default:
            Add(globals, record, static_cast<Fw::btss_globals_state_param_index_e>(index), sub, setter);
            break;
        }
        return record;
    }

    USBParameter& Record(const std::string& name, ParamValueType kind = ParamValueType::Value, int32_t dataSize = 2)
    {
        for (USBParameter& record : records)
        {
            if (record.name == name)
                return record;
        }
        USBParameter& record = records.emplace_back();
        record.name = name;
        // records already holds the new entry, so the first id is 1001 and the second 1002.
        record.id = static_cast<uint32_t>(1000 + records.size());
        record.valueType = kind;
        record.dataSize = dataSize;
        return record;
    }

    std::vector<Event> Events() const
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        return events;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        events.clear();
    }
    // Events that occur while recording is off are dropped, not kept for later; setter calls still
    // do their writes.
    void SetRecording(bool on)
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        recording = on;
    }

    void ReadAll() override
    {
        for (uint8_t block = 0; block < 4; ++block)
            ReadStateBlock(block, true);
    }

    using GenericMultistateController::ReadStateBlock;
    using GenericMultistateController::ReadStateUpdate;

    Volatiles volatiles{Fw::iBTSS_VOLATILES_MAX_PARAM_VALUE};
    Settings settings{Fw::iBTSS_MAX_PARAM_VALUE};
    Names names{Fw::iBTSS_NAMES_MAX_PARAM_VALUE};
    Globals globals{Fw::iBTSS_GLOBALS_MAX_PARAM_VALUE};
    // A deque, because emplace_back leaves existing elements where they are and the handlers point
    // at them; a vector would move them as it grows.
    std::deque<USBParameter> records;

protected:
    void RegisterPollingTasks(const DevicePtr&) override {}

private:
    template <class Block, class Index>
    void Add(Block& block, USBParameter& record, Index index, int32_t sub,
             std::function<void(const std::string&)> setter)
    {
        using Handler = typename Block::ParamHandler;
        const uint8_t id = block.GetStateId();
        auto changed = [this, &block](Handler& handler) {
            // Looks the record up under "default", the key given to the handler at the end of Add;
            // at would throw if the two names differed.
            const USBParameter* bound = handler.params.at("default");
            Event event{false, bound->name, block.ReadField(handler), {}};
            if (bound->valueType == ParamValueType::String)
                event.text = block.ReadText(handler);
            Note(std::move(event));
        };
        auto write = [this, id, setter](Handler& handler) {
            const USBParameter* bound = handler.params.at("default");
            // Noted before anything is written, so the event is there even when a custom setter
            // takes over and sends nothing.
            Note(Event{true, bound->name, 0, {}});
            if (setter)
            {
                setter(bound->name);
                return;
            }
            const auto& field = handler.fields.at("default");
            if (field.isText)
            {
                std::string text = bound->value.GetText();
                WriteStateText(static_cast<uint16_t>(field.index), text, id);
            }
            else
            {
                // The fraction is cut off, not rounded: 3.9 is sent as 3. The number has to lie
                // between 0 and 65535, as converting anything outside that to uint16_t is
                // undefined.
                WriteStateValue(id, static_cast<uint16_t>(field.index), static_cast<uint16_t>(field.sub),
                                static_cast<uint16_t>(std::trunc(bound->value.GetNumber())));
            }
        };
        block.AddParamHandler(Handler(record, index, sub, "default", changed, write));
    }

    void Note(Event event)
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        if (recording)
            events.push_back(std::move(event));
    }

    mutable std::mutex eventMutex;
    std::vector<Event> events;
    bool recording = true;
};

// The names of the events, in order; change notifications only or setter calls only.
inline std::vector<std::string> Changed(const std::vector<Event>& events)
{
    // Order and repeats are kept: setter A, change B, change A, change B gives B, A, B here and A
    // from Set.
    std::vector<std::string> out;
    for (const Event& event : events)
    {
        if (!event.isSet)
            out.push_back(event.name);
    }
    return out;
}

inline std::vector<std::string> Set(const std::vector<Event>& events)
{
    std::vector<std::string> out;
    for (const Event& event : events)
    {
        if (event.isSet)
            out.push_back(event.name);
    }
    return out;
}

} // namespace MultistateTest
