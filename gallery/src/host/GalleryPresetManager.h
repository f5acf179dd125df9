#pragma once

// The gallery's preset manager, as a product writes one over the framework's base: presets are
// the instrument's parameter positions by parameter name, applied and captured through its
// parameter wrapper; every preset load is a step of its undo history (undoing it brings the
// parameters, and the edited preset, back); it hands out builders of the product's widgets for
// the previews that ask; and it opens the preset library in the gallery's own data folder
// (generated there on first use) under the browser controller.
//
// Thread: the message thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/GalleryUndoHistory.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::Gallery
{

class GalleryBrowserController;
class InstrumentParameters;

class GalleryPresetManager : public JuceTarvelLib::IPresetManager
{
public:
    explicit GalleryPresetManager(InstrumentParameters& parameters);
    ~GalleryPresetManager() override;

    // "<data home>/Tarvel/Gallery/Presets"; empty when there is no data home.
    static std::filesystem::path DefaultLibraryFolder();
    // Opens the library in that folder (the default one when empty), writing the generated
    // presets there first when the folder has none, and scans it into its database. True
    // when the library is open, at once when it already was; otherwise why (when given) says
    // what kept it closed.
    bool OpenLibrary(const std::filesystem::path& folder = {}, std::string* why = nullptr);
    bool IsLibraryOpen() const { return HasPresetBrowserController(); }
    GalleryBrowserController* Browser() const;

    // Loads the preset through the wrapper and records the load as an undo step.
    bool LoadPreset(JuceTarvelLib::PresetData& preset, const JuceTarvelLib::PresetToLoad& request) override;
    JuceTarvelLib::IUndoSystem* GetUndoSystem() override { return &m_undo; }
    // The instrument's copyable blocks are its four envelopes (0 to 3): copies the attack,
    // decay, sustain and release of one onto another as one undo step. False, and nothing
    // changed, for a block out of range or onto itself.
    bool CopyChild(int32_t sourcePart, int32_t targetPart) override;
    // Sound-design mode, while the sound-design window is open: its repairs are allowed and the
    // library's factory presets are saved in place, as factory presets.
    bool IsSoundDesignMode() const override { return m_soundDesignMode; }
    bool IsFixAllowed() const override { return m_soundDesignMode; }
    void SetSoundDesignMode(bool on) override { m_soundDesignMode = on; }
    GalleryUndoHistory& Undo() { return m_undo; }

    // A builder of the gallery's widgets over root, from the hook the program sets; none
    // without it.
    JuceTarvelLib::DeclarativeUI::UIBuilder*
    CreateUIBuilder(int kind, JuceTarvelLib::DeclarativeUI::SmartComponent* root) override;
    std::function<JuceTarvelLib::DeclarativeUI::UIBuilder*(JuceTarvelLib::DeclarativeUI::SmartComponent*)> makeBuilder;

    // Preferences for this run of the program (the result list's columns and toggles).
    bool GetPreferenceString(const std::string& name, std::string& value) override;
    void SetPreferenceString(const std::string& name, const std::string& value, bool save,
                             int32_t instrumentIndex) override;
    bool GetPreferenceFloat(const std::string& name, float& value) override;
    void SetPreferenceFloat(const std::string& name, float value, bool save) override;

private:
    // The positions of the parameters a preset holds, and the edited preset with its path.
    struct Snapshot
    {
        std::vector<std::pair<int32_t, float>> positions;
        JuceTarvelLib::PresetData preset;
        std::filesystem::path path;
    };
    Snapshot Take();
    void Restore(const Snapshot& snapshot);

    InstrumentParameters& m_parameters;
    GalleryUndoHistory m_undo;
    std::map<std::string, std::string> m_strings;
    std::map<std::string, float> m_floats;
    bool m_soundDesignMode = false;
};

} // namespace Tarvel::Gallery
