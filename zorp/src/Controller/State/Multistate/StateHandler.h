#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CException.h"
#include "CLog.h"
#include "Controller/State/SParamHandler.h"

namespace Tarvel::Baltaro
{

// One entry of an incremental update: a field (parameter index and sub-index) and its new
// value.
struct StateUpdateEntry
{
    uint16_t index = 0;
    uint16_t sub = 0;
    uint16_t value = 0;
};

// One numbered state block as the multi-state controller sees it. The controller owns none
// of them: the model controller holds its blocks as members and registers them.
//
// Threads: the full reads, the updates and the change notifications run on the controller's
// scheduler thread (and on the opening thread before polling starts); SetParam and
// GetParamValue on the parameter-sender thread. The block copies are guarded by one lock per
// block, taken only around reads, writes and compares: callbacks and setters run without it,
// so that they may talk to the device or wait for the message thread.
class IStateHandler
{
public:
    virtual uint8_t GetStateId() const = 0;
    virtual uint16_t GetStateSize() const = 0;
    // Copies the current block (GetStateSize bytes) out, and a whole block read from the
    // device in as the new current block.
    virtual void ReadStateBuffer(void* out) const = 0;
    virtual void WriteStateBuffer(const void* in) = 0;
    virtual void SaveCurrentAsPrevious() = 0;
    // Writes the entry's value into every field bound to exactly that index and sub-index and
    // notifies each of those handlers; an entry no handler is bound to changes nothing.
    virtual void ApplyUpdate(const StateUpdateEntry& entry) = 0;
    // The current value of the parameter's field (the last handler's, when several serve it);
    // false when no handler of the block serves the id.
    virtual bool GetParamValue(uint32_t id, uint16_t& value) const = 0;
    // Notifies every handler when forced, else those whose field differs from the previous
    // copy.
    virtual void NotifyChanged(uint8_t force) = 0;
    // Runs the setter of every handler serving the id, in registration order; false when none
    // does or a setter failed (the later ones are then not run).
    virtual bool SetParam(uint32_t id) = 0;

protected:
    ~IStateHandler() = default;
};

// A state block over its record, index enumeration, block id and shift table, with the
// parameter handlers that bind registry parameters to its fields. The handler list is built
// in the model controller's constructor and fixed afterwards.
template <typename StateT, typename IndexE, uint8_t StateId, const uint16_t* ShiftTable>
class StateHandler final : public IStateHandler
{
public:
    using ParamHandler = SParamHandler<StateT, IndexE, StateId, ShiftTable>;
    using Field = typename ParamHandler::Field;

    static constexpr const char* kDefaultRole = "default";
    static constexpr size_t kWords = sizeof(StateT) / sizeof(uint16_t);

    // fieldCount: the number of entries of the shift table (the enumeration's count).
    explicit StateHandler(size_t fieldCount)
        : m_fieldCount(fieldCount)
    {
        std::memset(&m_current, 0, sizeof(StateT));
        std::memset(&m_previous, 0, sizeof(StateT));
    }

    StateHandler(const StateHandler&) = delete;
    StateHandler& operator=(const StateHandler&) = delete;

    // Appends a handler. A field that would reach outside the block throws CException naming
    // the parameter, so that a bad table fails at start-up rather than corrupting memory.
    ParamHandler& AddParamHandler(ParamHandler handler)
    {
        for (const auto& [role, field] : handler.fields)
            CheckField(handler, role, field);
        const size_t position = m_handlers.size();
        ParamHandler& added = m_handlers.emplace_back(std::move(handler));
        if (const auto it = added.fields.find(kDefaultRole); it != added.fields.end())
            m_byField[FieldKey(static_cast<uint32_t>(it->second.index), it->second.sub)].push_back(position);
        for (const auto& [role, record] : added.params)
        {
            if (record == nullptr)
                continue;
            std::vector<size_t>& serving = m_byParam[record->id];
            if (serving.empty() || serving.back() != position)
                serving.push_back(position);
        }
        return added;
    }

    const std::deque<ParamHandler>& Handlers() const { return m_handlers; }

    uint8_t GetStateId() const override { return StateId; }
    uint16_t GetStateSize() const override { return static_cast<uint16_t>(sizeof(StateT)); }

    void ReadStateBuffer(void* out) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::memcpy(out, &m_current, sizeof(StateT));
    }

    void WriteStateBuffer(const void* in) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::memcpy(&m_current, in, sizeof(StateT));
    }

    void SaveCurrentAsPrevious() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_previous = m_current;
    }

    void ApplyUpdate(const StateUpdateEntry& entry) override
    {
        const auto it = m_byField.find(FieldKey(entry.index, entry.sub));
        if (it == m_byField.end())
            return;
        for (const size_t position : it->second)
        {
            ParamHandler& handler = m_handlers[position];
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                handler.Write(DefaultField(handler), m_current, entry.value);
            }
            if (handler.onChange)
                handler.onChange(handler);
        }
    }

    bool GetParamValue(uint32_t id, uint16_t& value) const override
    {
        const std::vector<size_t>* serving = Serving(id);
        if (serving == nullptr)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const size_t position : *serving)
        {
            const ParamHandler& handler = m_handlers[position];
            if (const auto it = handler.fields.find(kDefaultRole); it != handler.fields.end())
                value = handler.Read(it->second, m_current);
        }
        return true;
    }

    void NotifyChanged(uint8_t force) override
    {
        std::vector<ParamHandler*> changed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (ParamHandler& handler : m_handlers)
            {
                if (force != 0 || handler.HasChanged(m_current, m_previous))
                    changed.push_back(&handler);
            }
        }
        for (ParamHandler* handler : changed)
        {
            if (handler->onChange)
                handler->onChange(*handler);
        }
    }

    bool SetParam(uint32_t id) override
    {
        const std::vector<size_t>* serving = Serving(id);
        if (serving == nullptr)
            return false;
        for (const size_t position : *serving)
        {
            ParamHandler& handler = m_handlers[position];
            if (!handler.setter)
                continue;
            try
            {
                handler.setter(handler);
            }
            catch (const std::exception& error)
            {
                TLOG("state", CLog::Warning,
                     "Setter of state " << static_cast<int>(StateId) << " failed: " << error.what());
                return false;
            }
        }
        return true;
    }

    // For the callbacks and setters: a field of the current block, read or written under the
    // block's lock.
    uint16_t ReadField(const ParamHandler& handler, const std::string& role = kDefaultRole) const
    {
        const auto it = handler.fields.find(role);
        if (it == handler.fields.end())
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        return handler.Read(it->second, m_current);
    }

    void WriteField(const ParamHandler& handler, uint16_t value, const std::string& role = kDefaultRole)
    {
        const auto it = handler.fields.find(role);
        if (it == handler.fields.end())
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        handler.Write(it->second, m_current, value);
    }

    // A text field's bytes up to its first zero byte (at most its byte size).
    std::string ReadText(const ParamHandler& handler, const std::string& role = kDefaultRole) const
    {
        const auto it = handler.fields.find(role);
        if (it == handler.fields.end() || it->second.dataSize <= 0)
            return {};
        const size_t offset = 2 * StateRecord::BaseWord(it->second.index, ShiftTable);
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto* bytes = reinterpret_cast<const char*>(&m_current) + offset;
        const size_t size = static_cast<size_t>(it->second.dataSize);
        return std::string(bytes, strnlen(bytes, size));
    }

private:
    static uint64_t FieldKey(uint32_t index, int64_t sub)
    {
        return (uint64_t{index} << 32) | static_cast<uint32_t>(sub);
    }

    static const Field& DefaultField(const ParamHandler& handler) { return handler.fields.at(kDefaultRole); }

    const std::vector<size_t>* Serving(uint32_t id) const
    {
        const auto it = m_byParam.find(id);
        return it != m_byParam.end() && !it->second.empty() ? &it->second : nullptr;
    }

    void CheckField(const ParamHandler& handler, const std::string& role, const Field& field) const
    {
        const auto index = static_cast<size_t>(field.index);
        bool inside = index < m_fieldCount && field.sub >= 0;
        if (inside)
        {
            const size_t first = ShiftTable != nullptr ? ShiftTable[index] : index;
            const auto sub = static_cast<size_t>(field.sub);
            if (field.isText)
                inside = field.dataSize >= 0 && 2 * first + static_cast<size_t>(field.dataSize) <= sizeof(StateT) &&
                         first + sub < kWords;
            else if (field.get == &GetBitValFromState<StateT, IndexE>)
                inside = first + sub / 16 < kWords;
            else
                inside = first + sub < kWords;
        }
        if (inside)
            return;
        std::string name = role;
        if (const auto it = handler.params.find(role); it != handler.params.end() && it->second != nullptr)
            name = it->second->name;
        else if (const auto byDefault = handler.params.find(kDefaultRole);
                 byDefault != handler.params.end() && byDefault->second != nullptr)
            name = byDefault->second->name;
        THROW_TARVEL_EXCEPTION("Parameter " + name + " is bound outside state block " +
                               std::to_string(static_cast<int>(StateId)) + " (index " + std::to_string(index) +
                               ", sub-index " + std::to_string(field.sub) + ")");
    }

    const size_t m_fieldCount;
    std::deque<ParamHandler> m_handlers;
    // Handlers by the field of their "default" role, and by every parameter id they hold, in
    // registration order; built with the list, so an update entry costs one look-up.
    std::unordered_map<uint64_t, std::vector<size_t>> m_byField;
    std::unordered_map<uint32_t, std::vector<size_t>> m_byParam;
    mutable std::mutex m_mutex;
    StateT m_current;
    StateT m_previous;
};

} // namespace Tarvel::Baltaro
