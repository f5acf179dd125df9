/*
 * Reads a typed table of values from XML and sends an entry's value when its index arrives. The
 * type number decides which attributes a child is read from, which fields hold them, and which
 * signal carries them, so the tables, ReadChild, RegisterSignalImpl and Convert have to agree.
 * Output signals are created on request by name, and Convert skips those nobody has requested.
 * Slots and subclasses all send through Convert, which looks at the table at that moment, so a
 * value changed through a slot shows in the next conversion.
 */
#include "core/actions/converters/DiscreteSignalConverter.h"

#include <array>
#include <limits>
#include <string_view>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "core/graphics/Gradient.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

// The position in both arrays is the ConverterValueType number, so their order must follow the
// enum: "int_int" is at 5, which is ConverterIntInt, and 5 in the next array gives
// "IntIntChanged".
constexpr std::array<std::string_view, 9> kTypeTexts{"string",  "color",       "int",           "double",  "string_int",
                                                     "int_int", "int_int_int", "double_double", "gradient"};
// These names must also match the strings compared in RegisterSignalImpl, or the type's result
// could not be connected.
constexpr std::array<std::string_view, 9> kSignalNames{"StringChanged",    "ColorChanged",        "IntChanged",
                                                       "DoubleChanged",    "StringIntChanged",    "IntIntChanged",
                                                       "IntIntIntChanged", "DoubleDoubleChanged", "GradientChanged"};

constexpr const char* kErrorPrefix = "[discrete_<signal/param>_converter] ";

int32_t RequiredInt(std::string_view name, const rapidxml::xml_node<>& child, const SShared& context)
{
    return GetRequiredIntAttribute(name, &child, nullptr, context.doubleConstants, {},
                                   std::numeric_limits<int32_t>::max());
}

double RequiredDouble(std::string_view name, const rapidxml::xml_node<>& child, const SShared& context)
{
    return GetRequiredDoubleAttribute(name, &child, nullptr, context.doubleConstants, {},
                                      std::numeric_limits<double>::max());
}

// Fills just the fields that Convert sends for the type and leaves the rest at their defaults.
// Colours and gradients are kept in text2, plain strings in text1; a new type needs a matching
// case in both switches.
ConverterChild ReadChild(const rapidxml::xml_node<>& child, const SShared& context, int32_t type)
{
    ConverterChild made;
    switch (type)
    {
    case ConverterString:
        made.text1 = context.GetRequiredStringAttribute("string", &child, nullptr, {});
        break;
    case ConverterColor:
        made.text2 = TColour::GetRequiredColourAttribute("color", &child, nullptr, context, {})
                         .toDisplayString(true)
                         .toStdString();
        break;
    case ConverterInt:
        made.int1 = RequiredInt("int", child, context);
        break;
    case ConverterDouble:
        made.double1 = RequiredDouble("double", child, context);
        break;
    case ConverterStringInt:
        made.text1 = context.GetRequiredStringAttribute("string", &child, nullptr, {});
        made.int1 = RequiredInt("int", child, context);
        break;
    case ConverterIntInt:
        made.int1 = RequiredInt("int1", child, context);
        made.int2 = RequiredInt("int2", child, context);
        break;
    case ConverterIntIntInt:
        made.int1 = RequiredInt("int1", child, context);
        made.int2 = RequiredInt("int2", child, context);
        made.int3 = RequiredInt("int3", child, context);
        break;
    case ConverterDoubleDouble:
        made.double1 = RequiredDouble("double1", child, context);
        made.double2 = RequiredDouble("double2", child, context);
        break;
    case ConverterGradient:
        // The stops are parsed and written out again, so receivers get the text made by
        // GradientStopsText, not the attribute as it was typed.
        made.text2 = GradientStopsText(
            ParseGradientStops(context.GetRequiredStringAttribute("gradient", &child, nullptr, {}), &context));
        break;
    default:
        break;
    }
    return made;
}

} // namespace

// Each pointer stays null until RegisterSignalImpl is asked for that name; for Convert, null means
// that there is nobody to send to.
struct DiscreteSignalConverter::OutputSignals
{
    std::unique_ptr<boost::signals2::signal<void(double)>> doubleChanged;
    std::unique_ptr<boost::signals2::signal<void(double, double)>> doubleDoubleChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int)>> intIntChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int, int)>> intIntIntChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&, int)>> stringIntChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> stringChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> colorChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> gradientChanged;
    std::unique_ptr<boost::signals2::signal<void(int)>> intChanged;
};

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& name, int32_t type,
                                                 std::vector<ConverterChild> children)
    : ISmartComponentListener(name)
    , m_type(type)
    , m_children(std::move(children))
    , m_outputs(std::make_unique<OutputSignals>())
{
    RegisterSlot<void(int)>("Convert", std::function<void(int)>([this](int index) { Convert(index); }));
    // A void signal brings no index, so the whole table is sent in order: three children give
    // Convert(0), Convert(1), Convert(2). An empty table sends nothing here.
    RegisterSlot<void()>("ConvertVoid", std::function<void()>([this] {
                             for (size_t i = 0; i < m_children.size(); ++i)
                                 Convert(static_cast<int32_t>(i));
                         }));
    // Looks the child up when a slot is called, not when it is registered, so children that a
    // subclass adds after this constructor are found too. An index outside the table gives null
    // and the change is dropped.
    auto child = [this](int index) -> ConverterChild* {
        return index >= 0 && static_cast<size_t>(index) < m_children.size() ? &m_children[static_cast<size_t>(index)]
                                                                            : nullptr;
    };
    // The value comes first and the index second. The slot's signature depends on the type, and
    // types other than string, color and int have no such slot. Changing a child sends nothing by
    // itself, and a colour text is stored as received, without the parsing done in ReadChild.
    if (m_type == ConverterString || m_type == ConverterColor)
        RegisterSlot<void(const std::string&, int)>(
            "ChangeChildValue",
            std::function<void(const std::string&, int)>([this, child](const std::string& v, int i) {
                if (ConverterChild* c = child(i))
                    (m_type == ConverterString ? c->text1 : c->text2) = v;
            }));
    else if (m_type == ConverterInt)
        RegisterSlot<void(int, int)>("ChangeChildValue", std::function<void(int, int)>([child](int v, int i) {
                                         if (ConverterChild* c = child(i))
                                             c->int1 = v;
                                     }));
    // Zero and negative numbers enable, positive ones disable. Enabling again doesn't send what
    // was held back; the next conversion does.
    RegisterSlot<void(int)>("SetDisabled", std::function<void(int)>([this](int v) { m_enabled = v <= 0; }));
}

// Defined here because the unique_ptr can destroy OutputSignals only where that struct is
// complete.
DiscreteSignalConverter::~DiscreteSignalConverter() = default;

// The type has to be settled before the children are expanded, as the callback reads each child
// according to it. The children keep the order in which the expansion delivers them, and that
// order gives their indices.
std::vector<ConverterChild> DiscreteSignalConverter::GetTypeAndChildrenInfo(const rapidxml::xml_node<>& node,
                                                                            SShared& context, int32_t& type)
{
    const std::string typeText = GetRequiredAttribute("type", &node, {});
    type = -1;
    for (size_t i = 0; i < kTypeTexts.size(); ++i)
        if (kTypeTexts[i] == typeText)
            type = static_cast<int32_t>(i);
    if (type < 0)
        THROW_TARVEL_EXCEPTION(std::string(kErrorPrefix) + "Unknown type " + typeText);

    std::vector<ConverterChild> children;
    UIBuilderUtils::ExpandNode(
        &node, context, "child",
        [&](const rapidxml::xml_node<>& child) {
            // An ignored child still takes up a place, so that later indices don't shift: with
            // "a", an ignored child and "b", index 1 sends nothing and index 2 sends "b".
            if (GetBoolAttributeOrDefault("ignore", &child, nullptr, false, context.doubleConstants))
            {
                for (const char* value : {"string", "int", "color"})
                    if (FindAttribute(child, value) != nullptr)
                        THROW_TARVEL_EXCEPTION(std::string(kErrorPrefix) + "ignored child can't have a value.");
                ConverterChild ignored;
                ignored.ignored = true;
                children.push_back(std::move(ignored));
                return;
            }
            children.push_back(ReadChild(child, context, type));
        },
        UIBuilderUtils::ExpandFlags::NoFlags);
    return children;
}

DiscreteSignalConverter* DiscreteSignalConverter::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                         SShared& context)
{
    int32_t type = 0;
    std::vector<ConverterChild> children = GetTypeAndChildrenInfo(node, context, type);
    return new DiscreteSignalConverter(name, type, std::move(children));
}

std::string DiscreteSignalConverter::GetSignalName(int32_t type)
{
    // The public constructor takes any type number, so it is checked here before it is used as an
    // array index.
    if (type < 0 || static_cast<size_t>(type) >= kSignalNames.size())
        THROW_TARVEL_EXCEPTION(std::string(kErrorPrefix) + "Unknown type ");
    return std::string(kSignalNames[static_cast<size_t>(type)]);
}

// Any of the names can be registered whatever the converter's type, but Convert fires just the
// signal that belongs to the type. An unknown name returns false.
bool DiscreteSignalConverter::RegisterSignalImpl(const std::string& name)
{
    OutputSignals& o = *m_outputs;
    auto make = [&](auto& slot) {
        using Signal = typename std::decay_t<decltype(slot)>::element_type;
        // An existing signal is kept when the name is asked for again, because replacing it would
        // drop the connections already made to it.
        if (slot == nullptr)
            slot = std::make_unique<Signal>();
        // The registry gets a plain pointer; the signal itself stays owned by m_outputs and ends
        // with the converter.
        RegisterSignal(name, slot.get());
        return true;
    };
    if (name == "DoubleChanged")
        return make(o.doubleChanged);
    if (name == "DoubleDoubleChanged")
        return make(o.doubleDoubleChanged);
    if (name == "IntIntChanged")
        return make(o.intIntChanged);
    if (name == "IntIntIntChanged")
        return make(o.intIntIntChanged);
    if (name == "StringIntChanged")
        return make(o.stringIntChanged);
    if (name == "StringChanged")
        return make(o.stringChanged);
    if (name == "ColorChanged")
        return make(o.colorChanged);
    if (name == "GradientChanged")
        return make(o.gradientChanged);
    if (name == "IntChanged")
        return make(o.intChanged);
    return false;
}

bool DiscreteSignalConverter::ConnectConversion(Signals* source, const std::string& signal)
{
    SignalSlotEntry entry;
    // The null test must stay first, as the lookup goes through source. On success entry holds the
    // signal's signature, which picks the slot: void signals go to "ConvertVoid", others to
    // "Convert", which takes an int.
    if (source == nullptr || !source->GetSignal(signal, entry))
        THROW_TARVEL_EXCEPTION("this signal is not registered: " + signal);
    return SignalConnector(source, this)
        .ConnectSignalToSlot(signal, entry.type == e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectResult(Slots* destination, const std::string& slot)
{
    return SignalConnector(this, destination).ConnectSignalToSlot(GetSignalName(m_type), slot);
}

void DiscreteSignalConverter::Convert(int32_t index)
{
    OutputSignals& o = *m_outputs;
    // A string converter without children sends the index itself as text, so 7 goes out as "7".
    // The range check below then returns, as an empty table has no valid index.
    if (m_children.empty() && m_type == ConverterString && o.stringChanged != nullptr)
        (*o.stringChanged)(std::to_string(index));
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return;
    const ConverterChild& c = m_children[static_cast<size_t>(index)];
    // An ignored child or a disabled converter stops here, before any table value is sent.
    if (c.ignored || !m_enabled)
        return;
    // The texts are passed by reference to the table's own strings, not as copies, so a receiver
    // that changes this child during the call changes what later receivers see.
    auto send = [](auto& signal, auto&&... args) {
        if (signal != nullptr)
            (*signal)(args...);
    };
    switch (m_type)
    {
    case ConverterString:
        send(o.stringChanged, c.text1);
        break;
    case ConverterColor:
        send(o.colorChanged, c.text2);
        break;
    case ConverterInt:
        send(o.intChanged, c.int1);
        break;
    case ConverterDouble:
        send(o.doubleChanged, c.double1);
        break;
    case ConverterStringInt:
        send(o.stringIntChanged, c.text1, c.int1);
        break;
    case ConverterIntInt:
        send(o.intIntChanged, c.int1, c.int2);
        break;
    case ConverterIntIntInt:
        send(o.intIntIntChanged, c.int1, c.int2, c.int3);
        break;
    case ConverterDoubleDouble:
        send(o.doubleDoubleChanged, c.double1, c.double2);
        break;
    case ConverterGradient:
        send(o.gradientChanged, c.text2);
        break;
    // A type number outside the enum sends nothing here, whereas GetSignalName throws for it.
    default:
        break;
    }
}

} // namespace Tarvel::JuceTarvelLib
