#pragma once

// The settings of a slider as its description gives them, read before the slider exists,
// and the texts of its description that several sliders and features parse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

#include "math/mapping/PotardMappingHolder.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}
using DeclarativeUI::SShared;

// Where the pointer goes when a drag ends.
enum class DragReleasePos : int32_t
{
    Click = 0,
    Middle = 1,
    Value = 2,
    ClipToBounds = 3,
};

// Threads: message thread, as the slider it is part of.
struct ISliderAttribute
{
    int32_t mOrientation = 0; // 1 horizontal, 0 vertical
    MappingTools::PotardMappingHolder mMapping;
    int32_t mMappingPrecision = -1;
    int32_t mMappingPrecisionFinetune = -1;
    int32_t mAutomaticResetMs = -1;
    int32_t mDiscreteValueOffset = 0;
    bool mHoverAnimation = false;
    bool mHasOwnMapping = false;
    bool mHasPrecision = false;
    bool mFineTune = true;
    float mSensitivity = 0.004f;
    float mFineSensitivity = 0.00025f;
    bool mDiscreteAutoSensitivity = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mValueWrap = false;
    bool mUseWheel = false;
    int32_t mWheelNbItemsOffset = 1;
    bool mDiscreteWheel = false;
    float mDiscreteWheelStepMapped = 0.1f;
    bool mUnboundedDrag = true;
    bool mMoveInParent = false;
    bool mSliderTooltip = true;
    std::optional<float> mCustomResetValue;
    std::string mStandardTooltip;
    DragReleasePos mDragReleasePos = DragReleasePos::Click;

    bool IsHorizontal() const { return mOrientation == 1; }
    bool IsVertical() const { return mOrientation == 0; }
};

// Fills the record from a slider node (and its predefined style). name is the component's
// name, for messages. Throws Tarvel::CException for a missing mapping range, an unknown
// release position and the attribute readers' errors.
void ReadSliderAttributes(const rapidxml::xml_node<>& node, const SShared& context, const std::string& name,
                          ISliderAttribute& attributes);

// "click", "middle", "value", "clip-to-bounds".
DragReleasePos ParseDragReleasePos(const std::string& text, const std::string& componentName);

// JUCE modifier flags of a text such as "ctrl+left"; "any" clears what came before it.
int ParseMouseModifiers(const std::string& text);

// The flags of a modifiers attribute, or the default when it is absent or empty.
int GetMouseModifiersAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                               const rapidxml::xml_node<>* style, int defaultValue, const SShared& context);

// True for the description tags that make sliders.
bool IsSliderTypeName(std::string_view name);

} // namespace Tarvel::JuceTarvelLib
