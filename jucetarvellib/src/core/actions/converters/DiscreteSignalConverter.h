#pragma once

// Turns a discrete index into a typed value: the children form a table of values (texts,
// colours, gradients, integers or doubles) and an index received on "Convert" sends the value
// of that child on the output signal of the converter's type. The parameter and constant
// converters build on it.
//
// Thread: message thread only; no lock of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/actions/converters/IDiscreteConverter.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

enum ConverterValueType : int32_t
{
    ConverterString = 0,
    ConverterColor = 1,
    ConverterInt = 2,
    ConverterDouble = 3,
    ConverterStringInt = 4,
    ConverterIntInt = 5,
    ConverterIntIntInt = 6,
    ConverterDoubleDouble = 7,
    ConverterGradient = 8,
};

struct ConverterChild
{
    std::string text1;
    std::string text2;
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    double double1 = 0.0;
    double double2 = 0.0;
    bool ignored = false;
};

class DiscreteSignalConverter : public DeclarativeUI::Signals,
                                public DeclarativeUI::Slots,
                                public DeclarativeUI::ISmartComponentListener,
                                public DeclarativeUI::IDiscreteConverter
{
public:
    DiscreteSignalConverter(const std::string& name, int32_t type, std::vector<ConverterChild> children);
    ~DiscreteSignalConverter() override;

    // A "discrete_signal_converter" element. Throws Tarvel::CException on declaration errors.
    static DiscreteSignalConverter* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                           DeclarativeUI::SShared& context);
    // The "type" and the "child" elements of a converter element; tag names the element in
    // the error texts.
    static std::vector<ConverterChild> GetTypeAndChildrenInfo(const rapidxml::xml_node<>& node,
                                                              DeclarativeUI::SShared& context, int32_t& type);
    // The output signal of a type; a type outside the table throws.
    static std::string GetSignalName(int32_t type);

    // The nine output signals come into being when asked for, whatever the type.
    bool RegisterSignalImpl(const std::string& name) override;
    bool ConnectConversion(DeclarativeUI::Signals* source, const std::string& signal) override;
    bool ConnectResult(DeclarativeUI::Slots* destination, const std::string& slot) override;

    // Sends the value of the child at index on the type's output signal.
    void Convert(int32_t index);

    int32_t GetType() const { return m_type; }
    const std::vector<ConverterChild>& GetChildren() const { return m_children; }
    bool IsEnabled() const { return m_enabled; }

protected:
    // Children made by a subclass before its slots are registered.
    std::vector<ConverterChild>& Children() { return m_children; }

private:
    struct OutputSignals;

    int32_t m_type;
    std::vector<ConverterChild> m_children;
    bool m_enabled = true;
    std::unique_ptr<OutputSignals> m_outputs;
};

} // namespace Tarvel::JuceTarvelLib
