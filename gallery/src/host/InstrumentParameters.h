#pragma once

// The parameters of the gallery's small instrument: oscillators, filters, envelopes, LFOs,
// macros, effects, a sixteen-channel mixer, a step sequencer and the output meters. This is
// the registry a product keeps beside its audio engine: one record per parameter with its id,
// name, unit, mapping between its normalised position and its value, default, and the views
// that watch it. Descriptions name parameters; the builder resolves the names to ids here.
//
// Thread: the message thread only, like the views it notifies.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class IViewControlled;
}

namespace Tarvel::Gallery
{

struct InstrumentParameter
{
    int32_t id = -1;
    std::string name;
    std::string unit;
    // Continuous parameters: value = mapping.FromNormalized(position).
    MappingTools::PotardMappingHolder mapping;
    // Discrete parameters: one name per value; empty for a continuous one.
    std::vector<std::string> items;
    float normalized = 0.0f;
    float defaultNormalized = 0.0f;
    // A meter's level is written by the engine, never by a user's gesture or a preset.
    bool output = false;
    // Data parameters (an editor's block, such as the ziraz roll's notes): their size in bytes
    // and the bytes; 0 for any other parameter.
    int32_t dataSize = 0;
    std::string bytes;
    // A data parameter that holds a text (a sample's path), padded with NULs to its size.
    bool text = false;
    // A data parameter whose 8 bytes are the handle of a live stream in the stream registry.
    bool stream = false;
    // Its views are told its value each time a page opens, as an engine hands its state to an
    // editor that has just opened: for the editors that read their values only when told.
    // Every editor's block (a data parameter that is not a text) is told so, and so are the
    // live displays' streams, which their tracers bind to when told; the output's stream is not.
    bool toldOnOpen = false;
    // A bit set (a row of on/off cells): its value is the set itself, an integer of this many
    // bits, rather than a position between 0 and 1; 0 for any other parameter.
    int32_t bits = 0;
    // A key of the on-screen keyboard: its MIDI note (its value the velocity it is held
    // with); -1 for any other parameter. Keys are played, never stored in a preset.
    int32_t note = -1;
    std::set<JuceTarvelLib::DeclarativeUI::IViewControlled*> views;
};

class InstrumentParameters
{
public:
    InstrumentParameters();
    ~InstrumentParameters();
    InstrumentParameters(const InstrumentParameters&) = delete;
    InstrumentParameters& operator=(const InstrumentParameters&) = delete;

    // The id of the parameter of that name; -1 when there is none.
    int32_t Find(const std::string& name) const;
    // The parameter of the id; null for an unknown id.
    InstrumentParameter* At(int32_t id);
    size_t Count() const { return m_parameters.size(); }

    // Stores a position (clamped to 0..1; a discrete parameter snaps to its nearest value, a bit
    // set keeps its whole number within its bits) and, with notify, tells every view of the
    // parameter. Without, the views hear of it afterwards, from the message loop, as a host
    // echoes an edit back to the interface: all but the view that wrote it (the writer, when one
    // is named), which knows its own write and may keep a state of its own beside the
    // parameter's. Every change reaches the change hook.
    void Set(int32_t id, float normalized, bool notify,
             JuceTarvelLib::DeclarativeUI::IViewControlled* writer = nullptr);
    // Stores a data parameter's bytes (cut to its size) and tells its views, as Set does.
    void SetData(int32_t id, std::string_view bytes, bool notify,
                 JuceTarvelLib::DeclarativeUI::IViewControlled* writer = nullptr);
    // Tells the views of the parameters told on opening (toldOnOpen) their value.
    void NotifyViewsOnOpen();
    // The value of the position as the views show it: the item's name, or the mapped value
    // with its unit.
    std::string ValueText(const InstrumentParameter& parameter) const;
    // Tells every view of every parameter, as after writes made without notification (a swap
    // of blocks, an A/B switch).
    void NotifyAllViews();
    // Called after each change, with the parameter; none by default.
    std::function<void(const InstrumentParameter&)> onChange;

private:
    InstrumentParameter& Add(const std::string& name, float min, float max, float defaultValue,
                             const std::string& unit = {});
    InstrumentParameter& AddData(const std::string& name, int32_t size);
    InstrumentParameter& AddText(const std::string& name, int32_t size);
    InstrumentParameter& AddBits(const std::string& name, int32_t bits, uint32_t defaultSet);
    void NotifyViews(InstrumentParameter& parameter);
    // After a change of the stored value: the views told now or echoed later, then the hook.
    void Changed(InstrumentParameter& parameter, bool notify, JuceTarvelLib::DeclarativeUI::IViewControlled* writer);
    // Tells the parameter's views from the message loop, once for any number of writes before,
    // but the writer of the last of them.
    void NotifyViewsLater(int32_t id, JuceTarvelLib::DeclarativeUI::IViewControlled* writer);
    void NotifyViews(InstrumentParameter& parameter, JuceTarvelLib::DeclarativeUI::IViewControlled* except);
    InstrumentParameter& AddDiscrete(const std::string& name, std::vector<std::string> items, int32_t defaultIndex = 0);

    std::vector<InstrumentParameter> m_parameters;
    std::map<std::string, int32_t> m_ids;
    // The parameters whose echo is queued, each with the writer of its last write.
    std::map<int32_t, JuceTarvelLib::DeclarativeUI::IViewControlled*> m_echoesPending;
    // False once the parameters are gone, for the echoes still queued.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The position of a discrete parameter's value index, and back, as the views write them:
// index / (count - 1); a position between two values reads as the nearer one.
float GalleryIndexPosition(int32_t index, int32_t count);
int32_t GalleryPositionIndex(float position, int32_t count);

} // namespace Tarvel::Gallery
