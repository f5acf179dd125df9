#pragma once

// Time rulers in bars and beats ("syncedtimeruler"): the axis counts grid steps of a resolution
// of 4 to 32 steps per bar, labels and ticks appear by the room the width gives them, and grid
// lines run below the strip. The fixed ruler, one whose resolution follows a parameter, and one
// that a parameter switches between the free time display and bars and beats. Zoom, scroll and
// the zoom signals are the time ruler's.
//
// Thread: the message thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/binding/IViewControlled.h"
#include "rest/widgets/axes/TickLabels.h"
#include "rest/widgets/rulers/TimeRuler.h"

namespace Tarvel::JuceTarvelLib
{

class SyncedTimeRuler : public TimeRuler
{
public:
    SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length);

    // The creator of "syncedtimeruler": one of the three kinds by its parameters. Errors are
    // Tarvel::CException.
    static std::unique_ptr<TimeRuler> Create(const rapidxml::xml_node<>& node, const std::string& title,
                                             DeclarativeUI::SShared& context,
                                             DeclarativeUI::IParameterControllerGenerator* generator);

    static bool IsKnownResolution(int resolution);
    // 0 bar, 1 beat, 2 eighth, 3 sixteenth (or triplet), 4 the finest sub-step.
    static int GridLevel(int step, int resolution);
    static std::string StepLabel(int step, int resolution);

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateChildrenLayout() override;

    // Which levels get labels, and which get ticks and grid lines, for the current width.
    void ComputeLevels();
    int GetResolution() const { return m_resolution; }
    int GetLength() const { return m_length; }
    const LabelLevels& GetLabelLevels() const { return m_labelLevels; }
    const LabelLevels& GetLineLevels() const { return m_lineLevels; }

protected:
    void PaintSynced(juce::Graphics& g);
    void SetResolution(int resolution) { m_resolution = resolution; }

private:
    int m_resolution;
    int m_length;
    LabelLevels m_labelLevels{};
    LabelLevels m_lineLevels{};
};

class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    // The resolution by the parameter's value index.
    static constexpr int kResolutions[] = {32, 24, 16, 12, 8, 6, 4};

    SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom, int length,
                              DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    void UpdateViewFromModel(int32_t id) override;

private:
    void ApplyIndex();
    int32_t m_paramId;
};

class SyncableTimeRuler : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& ids);

    void PaintDrawables(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t id) override;
    bool IsSynced() const { return m_synced; }

private:
    std::vector<int32_t> m_ids;
    bool m_synced = false;
};

} // namespace Tarvel::JuceTarvelLib
