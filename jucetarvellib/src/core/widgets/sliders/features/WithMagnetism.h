#pragma once

// Magnetic values: a piecewise-linear map between the drag position and the value, made of
// range zones (a stretch of drag space onto a stretch of values) and magnets (one value held
// over a stretch of drag space). The wheel jumps from magnet to magnet; zones may carry a
// tooltip template with small expressions ("{mval:1}").
//
// Thread: message thread only.

#include <optional>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "SliderFeature.h"
#include "core/widgets/sliders/SliderValueModel.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParamTooltipInfo;
} // namespace DeclarativeUI

struct MagnetZone
{
    float dragFrom = 0.f;
    float dragTo = 0.f;
    float valueFrom = 0.f;
    float valueTo = 0.f;
    bool skipAtDragStart = false;
    std::string tooltip;

    bool IsMagnet() const { return valueFrom == valueTo; }
    float DragExtent() const { return dragTo - dragFrom; }
};

struct MagnetValue
{
    float value = 0.f;
    float deadZoneSize = 0.1f;
    std::string tooltip;
    bool useTooltipAfter = false;
};

class WithMagnetism : public SliderFeature
{
public:
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);
    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, int32_t& paramId);
    DragValue ComputeDragValue(float base, float delta, int32_t paramId);
    void FillTooltip(std::vector<DeclarativeUI::ParamTooltipInfo>& lines);

    const MagnetZone* FindZoneForValue(float x) const;
    // Zones from magnets sorted by value: a range up to each magnet, then the magnet's dead zone.
    static std::vector<MagnetZone> BuildMagnetZones(std::vector<MagnetValue> magnets);
    // The template with every "{expression[:precision]}" replaced; none when an expression fails.
    static std::optional<std::string> ExpandTooltip(const std::string& templ, float nval, float zval, float mval);

    const std::vector<MagnetZone>& GetZones() const { return mZones; }

    std::vector<MagnetZone> mZones;
    bool mAtDragStart = false;
    bool mLeftDragStart = false;
    float mDragStartValue = -1.f;
    // The wheel's notch leaves a magnet into a range that touches it: the drag starts at the
    // magnet's edge, for that notch only.
    bool mWheelLeavesMagnet = false;

private:
    struct Running
    {
        float valueTo = 0.f;
        float dragTo = 0.f;
    };
    void LoadZone(const rapidxml::xml_node<>& zone, const std::string& name, DeclarativeUI::SShared& context,
                  Running& running);
    void LoadMagnetValues(const rapidxml::xml_node<>& element, const std::string& name, DeclarativeUI::SShared& context,
                          std::vector<MagnetValue>& magnets);
    float MainValue();
    float ToNormalizedMain(float mapped);
};

} // namespace Tarvel::JuceTarvelLib
