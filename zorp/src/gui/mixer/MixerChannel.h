#pragma once

// The invisible controller behind one strip of a device mixer ("mixer_channel"). The strip's
// widgets are ordinary bound widgets of the description; the strip adds the rules that tie
// their parameters together:
// - a strip is one stereo channel or two mono sides ("ShowStereo"); switching, or showing a
//   mono side, resets the dependent parameters (unless "update-params" is off);
// - the meters are enabled by solo and mute, mixer-wide;
// - solo, mute, pan, aux sends and fader moves made in the console reach the other selected
//   strips of the mixer, solo and mute every strip while Alt (or Ctrl + Shift, for desktops
//   whose window manager takes Alt + click) is held; values the unit
//   reports stay on their own channel;
// - it reports whether it lies in the mixer's current MIDI controller bank;
// - it can ignore its notifications for a while, as a mix is copied into it.
//
// Parameters are titled; a title takes the role of the first keyword it starts with (see
// RoleOf). Every role is optional except Show, Level, Pan, Mute and Solo (two each). A missing
// role or side is never read or written: its value reads as 0.
//
// Slots: "SetActive", "SetInactive". Signals (int 1 or 0): "MidiSelectedStereo",
// "MidiSelectedMonoL", "MidiSelectedMonoR"; "ResetNote": 1 when the console made the link
// (and ST off will give the levels back), 0 once the link ends or the user changes the
// stereo strip's mute, solo or level.
//
// Thread: message thread only. Writes notify synchronously, so a strip re-enters itself and
// its neighbours; the updating flag and the moving marks end the recursion.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "gui/mixer/IMixerStrip.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class MixerComponent;

class MixerChannel : public JuceTarvelLib::DeclarativeUI::ISmartComponentListener,
                     public JuceTarvelLib::DeclarativeUI::IViewControlled,
                     public JuceTarvelLib::DeclarativeUI::Slots,
                     public JuceTarvelLib::DeclarativeUI::Signals,
                     public IMixerStrip
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kAuxBuses = 4;

    // The parameter roles, in the order their keywords are tried.
    enum class Role
    {
        None,
        IsInit,
        ShowStereo,
        Show,
        Level,
        Pan,
        Mute,
        Solo,
        AuxLevel, // with a bus 0..3
        AuxMute,  // with a bus 0..3
        Select,
        Group,
        VuMeterEnabled,
        MidiMixCtlEnabled,
        MidiBankCurrent,
        MidiBankSize,
    };
    struct RoleMatch
    {
        Role role = Role::None;
        int bus = -1;
    };
    // The role of a title: the first keyword whose last occurrence in the title is at its
    // start ("Level" takes LevelL, not Aux1Level; "ShowStereo" is tried before "Show").
    static RoleMatch RoleOf(const std::string& title);

    // From a "mixer_channel" node: "mixer" (required), "update-params" (default on) and the
    // titled parameters of "param". An unknown mixer is a warning and leaves the strip alone.
    static MixerChannel* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                JuceTarvelLib::DeclarativeUI::UIBuilder& builder);

    // Throws std::runtime_error "Missing parameters for mixer channel" when Show, Level, Pan,
    // Mute or Solo does not hold exactly two parameters.
    MixerChannel(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& paramIds, const std::vector<std::string>& titles, MixerComponent* mixer,
                 bool updateParams);
    // Leaves the mixer's list when the mixer is still there.
    ~MixerChannel() override;

    void UpdateViewFromModel(int32_t id) override;

    // IMixerStrip
    std::string GetStripName() const override { return GetListenerName(); }
    bool IsStereo() const override;
    bool IsSideShown(int side) const override;
    bool IsSelected(int side) const override;
    void SetSelected(bool selected, int side) override;
    float GetLevel(int side) const override;
    float GetVirtualLevel(int side) const override;
    void SetVirtualLevel(int side, float level) override;
    void MoveFader(float target, int side) override;
    void ClearMoving() override;
    void SetActive(bool active) override { m_active = active; }
    void CopyTo(IMixerStrip& target) override;
    void Disable(int milliseconds) override;

    // Between the strips of one mixer: nothing is written when the value is already there,
    // the side is not visible, or the strip has no such role, side or bus.
    void SetSolo(bool on, int side);
    void SetMute(bool on, int side);
    void SetPan(float value, int side);
    void SetAuxLevel(int bus, float value, int side);
    void SetAuxMute(int bus, bool on, int side);
    void UpdateVuMeterEnablement();
    void UpdateMidiSelection();

    // A stereo strip, or a shown side 0 or 1 of a mono one.
    bool IsSideVisible(int side) const;
    bool IsInitialised() const { return m_initialised; }
    bool IsActive() const { return m_active; }
    bool IsUpdateParams() const { return m_updateParams; }
    MixerComponent* GetMixer() const;
    bool IsMoving(int side) const { return side == 0 || side == 1 ? m_moving[static_cast<size_t>(side)] : false; }
    float GetReferenceLevel(int side) const;
    int GetMidiBank() const { return m_midiBank; }
    int GetMidiBankSize() const { return m_midiBankSize; }

    int32_t GetIsInitId() const { return m_isInit; }
    int32_t GetShowStereoId() const { return m_showStereo; }
    // The ids of a list role (AuxLevel and AuxMute per bus 0..3).
    const std::vector<int32_t>& GetRoleIds(Role role, int bus = 0) const;

    // The time source of the temporary disable; tests replace the steady clock.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    struct OwnSignals;

    // The normalised value of a bound id; 0 for -1 (a missing role or side).
    float Value(int32_t id) const;
    // A write with notification, then the pause; nothing for -1.
    void Write(int32_t id, float value, bool pause = true);
    static int32_t At(const std::vector<int32_t>& ids, int side);
    static size_t Find(const std::vector<int32_t>& ids, int32_t id);
    std::vector<int32_t>* List(Role role, int bus = 0);
    int IntegerValue(int32_t id);
    std::vector<MixerChannel*> MixerStrips() const;
    // Those the user has not hidden.
    std::vector<MixerChannel*> MixerStripsInUse() const;
    std::vector<MixerChannel*> SelectedStrips() const;
    bool SeveralSelected() const;
    bool AltHeld() const;
    // Writes the side's default level with the pan and makes it the group-move reference.
    void ResetSide(int side, float pan);
    // The side's level and pan as one change of the unit's pair (see the .cpp).
    void WriteLevelAndPan(int side, float level, float pan);
    // Sets the registry value with its notification, without sending it; false for a
    // parameter that is not the registry's.
    bool SetInRegistryOnly(int32_t id, float value);
    void ShowResetNote(bool shown);
    void ApplyShowStereoRule(int32_t id);
    void ApplyShowRule(int32_t id);
    void MirrorStereoSide(int32_t id);
    // Whether the notification of the id is a value the unit reported.
    bool IsDeviceReport(int32_t id);
    void PropagateChange(int32_t id);
    void SetFlag(int32_t id, bool on, int side);
    void EmitMidi(int which, bool inBank);

    juce::Component::SafePointer<JuceTarvelLib::DeclarativeUI::SmartComponent> m_mixer;
    bool m_updateParams;

    int32_t m_isInit = -1;
    int32_t m_showStereo = -1;
    std::vector<int32_t> m_show, m_level, m_pan, m_mute, m_solo, m_select, m_group, m_vuMeterEnabled;
    std::array<std::vector<int32_t>, kAuxBuses> m_auxLevel, m_auxMute;
    int32_t m_midiMixCtlId = -1;
    int32_t m_midiBankCurrentId = -1;
    int32_t m_midiBankSizeId = -1;

    bool m_initialised = false;
    bool m_active = true;
    bool m_updating = false;
    bool m_disabled = false;
    std::chrono::steady_clock::time_point m_disabledAt{};
    int m_disabledMs = 0;
    bool m_levelsSeeded = false;
    std::array<float, 2> m_referenceLevels{};
    std::array<float, 2> m_virtualLevels{};
    std::array<bool, 2> m_moving{};
    struct UnlinkedSides
    {
        std::array<float, 2> levels;
        std::array<float, 2> pans;
    };
    std::optional<UnlinkedSides> m_unlinked;
    // The stereo strip's note that the link reset the pair and ST off gives it back.
    bool m_resetNoteShown = false;
    bool m_midiMixCtl = false;
    int m_midiBank = 0;
    int m_midiBankSize = 8;
    std::unique_ptr<OwnSignals> m_signals;
    Clock m_clock;
};

} // namespace Tarvel::Baltaro
