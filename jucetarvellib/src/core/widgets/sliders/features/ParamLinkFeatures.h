#pragma once

// Features that tie the slider's parameter to others: a sum kept between a base, an offset and
// a result; a copy of the value on release; a parameter held at 1 while the button is down.
//
// Thread: message thread only.

#include <string>

#include <rapidxml.hpp>

#include "SliderFeature.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class WithParamSum : public SliderFeature
{
public:
    enum OffsetType : int32_t
    {
        Positive = 0,
        Negative = 1,
        Bipolar = 2,
    };

    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    void OnParamValueChanged(int32_t paramId);

    int32_t mBaseIndex = -1;
    int32_t mOffsetIndex = -1;
    int32_t mResultIndex = 0;
    int32_t mOffsetType = Bipolar;
    bool mMappedValues = false;
    bool mKeepOffset = true;
    bool mResultUpdateGuard = false;
    bool mOffsetUpdateGuard = false;

private:
    // The shown value, or with mapped values the parameter's mapped value.
    float ValueOf(int32_t paramId);
    void Write(int32_t paramId, float value, bool& guard);
};

class WithNotifyOnMouseUp : public SliderFeature
{
public:
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);

    int32_t mSecondaryIndex = 0;
};

class WithMouseDownParam : public SliderFeature
{
public:
    void Init(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context,
              const DeclarativeUI::ParametersAttributes& params);
    bool HandleMouseEvent(int32_t kind, const juce::MouseEvent& e, int32_t& paramId);

    int32_t mMouseDownIndex = 0;
};

} // namespace Tarvel::JuceTarvelLib
