/*
 * Sends one fixed table entry without waiting for a source signal. The index is read and checked
 * when the element is built, and connecting a result triggers the conversion; the table lookup and
 * the sending are the base class's.
 */
#include "core/actions/converters/DiscreteConstantConverter.h"

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

DiscreteConstantConverter::DiscreteConstantConverter(const std::string& name, int32_t type,
                                                     std::vector<ConverterChild> children, int32_t constantIndex)
    : DiscreteSignalConverter(name, type, std::move(children))
    , m_constantIndex(constantIndex)
{
}

DiscreteConstantConverter* DiscreteConstantConverter::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             SShared& context)
{
    int32_t type = 0;
    std::vector<ConverterChild> children = GetTypeAndChildrenInfo(node, context, type);
    const int32_t constant = GetRequiredIntAttribute("constant", &node, nullptr, context.doubleConstants, {},
                                                     static_cast<int32_t>(children.size()));
    // Zero passes, as it is the index of the first child.
    if (constant < 0)
        THROW_TARVEL_EXCEPTION(name + ": attribute constant must be positive.");
    return new DiscreteConstantConverter(name, type, std::move(children), constant);
}

bool DiscreteConstantConverter::ConnectResult(Slots* destination, const std::string& slot)
{
    // The connection has to come first: a boost signal doesn't replay past calls, so a value
    // converted earlier would miss this destination. Connecting a second destination sends the
    // value again to the first as well.
    const bool connected = DiscreteSignalConverter::ConnectResult(destination, slot);
    Convert(m_constantIndex);
    return connected;
}

} // namespace Tarvel::JuceTarvelLib
