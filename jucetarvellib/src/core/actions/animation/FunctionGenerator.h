#pragma once

// The "function-generator" action: a free-running low-frequency generator. From its creation
// on, every increment time it writes the next value of a periodic function into its first
// parameter (normalised, with notification); a second parameter, when bound, sets the period.
//
// Thread: message thread only (the timer runs there too).

#include <cstdint>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

struct FunctionGeneratorSettings
{
    int incrementTime = 0;
    int functionTime = 0;
    int type = 0;
    bool reversed = false;
    int maxTime = 10000;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

class FunctionGenerator : public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Slots,
                          public juce::Timer
{
public:
    enum Type : int
    {
        kSquare = 0,
        kLinear = 1,
        kExponential = 2,
        kSine = 3,
        kCosine = 4,
        kPureSine = 5,
        kPureCosine = 6,
        kRandom = 7,
    };

    // Throws Tarvel::CException "Invalid function type : NAME".
    static int ParseFunctionType(std::string_view name);
    // Throws Tarvel::CException on a missing required attribute, an increment time that is not
    // positive and below half the function time, and a reversed range.
    static FunctionGeneratorSettings ReadSettings(const rapidxml::xml_node<>& node);
    static FunctionGenerator* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                     DeclarativeUI::SShared& context);

    // Throws Tarvel::CException without a parameter or with more than two.
    FunctionGenerator(const std::string& title, const FunctionGeneratorSettings& settings,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds);
    ~FunctionGenerator() override;

    void UpdateViewFromModel(int32_t) override {}
    void timerCallback() override;
    void Generate();

    float GetValue() const { return m_value; }
    int GetTick() const { return m_tick; }
    int GetSteps() const { return m_steps; }
    int GetType() const { return m_type; }
    int GetFunctionTime() const { return m_functionTime; }

private:
    void ReadPeriodParameter();

    float m_value = 0.0f;
    int m_tick = 0;
    int m_incrementTime;
    int m_functionTime;
    int m_maxTime;
    bool m_reversed;
    float m_minimum;
    float m_maximum;
    int m_steps = 0;
    int m_type;
    int m_configuredType;
    std::vector<int32_t> m_paramIds;
};

} // namespace Tarvel::JuceTarvelLib
