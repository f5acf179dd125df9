/*
 * Builds a dispatcher from an XML node and then moves values between one source parameter and its
 * targets. Create fills a Declaration, and the constructor binds the dispatcher to the ids in it.
 * Change notifications come in through UpdateViewFromModel, which goes by the id: the source's own
 * id leads to DispatchBlocks or Forward, another id to a rebuild of the source's bytes. While one
 * of these runs, m_busy is set, so a notification caused by its writes ends at the test of that
 * flag.
 */
#include "core/actions/dispatch/DataDispatcher.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterData.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{

constexpr const char* kMoreBlocksThanData = "Data Dispatcher : there is more target blocks than available data !";

// std::stof's reading (leading blanks, a sign, a number, the rest ignored), with its two error
// texts, as a description error that the builder can place in its file.
float DescriptionStof(std::string_view text)
{
    // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over by
    // hand: "  +1.5x" is read from the 1 and gives 1.5.
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])) != 0)
        ++begin;
    // A plus sign before a minus is left in place, so that "+-3" is rejected rather than read as
    // -3.
    if (begin < text.size() && text[begin] == '+' && (begin + 1 >= text.size() || text[begin + 1] != '-'))
        ++begin;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    if (error == std::errc::invalid_argument || end == text.data() + begin)
        THROW_TARVEL_EXCEPTION("invalid stof argument");
    // On a range error from_chars leaves value as it was, so without this test the caller would
    // get 0.
    if (error == std::errc::result_out_of_range)
        THROW_TARVEL_EXCEPTION("stof argument out of range");
    return value;
}

// Source first, then the targets in block order; a target used by two blocks is listed twice.
std::vector<int32_t> BoundIds(const DataDispatcher::Declaration& declaration)
{
    std::vector<int32_t> ids{declaration.sourceId};
    for (const DataBlock& block : declaration.blocks)
        if (block.targetId != -1)
            ids.push_back(block.targetId);
    return ids;
}

// The bytes of a parameter's value: its data, else its text.
std::string_view ValueBytes(const IParameterController& controller)
{
    if (IsDataParameter(controller))
    {
        // The view owns no bytes, so each caller here copies it into a std::string before a
        // parameter is written.
        const std::span<const uint8_t> data = GetParameterData(controller);
        return {reinterpret_cast<const char*>(data.data()), data.size()};
    }
    return controller.GetTextValue();
}

void LogMoreBlocksThanData(const char* function, int line)
{
    SignalsDetail::LogLocated("parameters", CLog::Error, __FILE__, line, function, kMoreBlocksThanData);
}

} // namespace

// Base classes are initialised before members, so the first BoundIds call reads the parameter
// before it is moved from; the body has to read m_declaration instead.
DataDispatcher::DataDispatcher(IParameterControllerGenerator* generator, const std::string& name,
                               Declaration declaration)
    : IViewControlled(generator, BoundIds(declaration), nullptr)
    , ISmartComponentListener(name)
    , m_declaration(std::move(declaration))
{
    // A parameter without a controller fails the build, not the first change of the source.
    for (const int32_t id : BoundIds(m_declaration))
        GetParameterController(id);
}

DataDispatcher::~DataDispatcher() = default;

DataDispatcher* DataDispatcher::Create(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    Declaration declaration;
    const ParametersAttributes attributes = GetParametersAttributes(node, name, context, "param");
    declaration.sourceId = attributes.paramId;
    if (attributes.paramId == -1 && FindAttribute(node, "param") == nullptr)
        GetParamIdFromAttribute(node, std::string(NameOf(node)), nullptr, context);

    // One element child is enough for block mode; text and comments do not count. Forward mode is
    // chosen only when there is none.
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            declaration.hasBlocks = true;

    if (declaration.hasBlocks)
    {
        UIBuilderUtils::ForEachChildNode(&node, context, [&](const rapidxml::xml_node<>& block) {
            const std::string tag(NameOf(block));
            if (tag != "data_block")
                THROW_TARVEL_EXCEPTION("[DATA DISPATCHER] Unknown node " + tag);
            const int32_t skip = GetIntAttribute("skip", &block, nullptr, 0, context.doubleConstants,
                                                 std::numeric_limits<int32_t>::max());
            // A skipped block takes up skip bytes and has no target, so its other attributes are
            // not read: skip="8" becomes {-1, 8}.
            if (skip != 0)
            {
                declaration.blocks.push_back({-1, skip});
                // Skipped blocks get an entry too, because DispatchBlocks reads checks[k] for
                // blocks[k].
                declaration.checks.push_back(1);
                return;
            }
            const int32_t target =
                GetParamIdFromAttribute(block, tag, FindAttribute(block, "forward_to"), context).paramId;
            const int32_t size = GetIntAttribute("block_size", &block, nullptr, 4, context.doubleConstants,
                                                 std::numeric_limits<int32_t>::max());
            // Only zero or non-zero matters later: 0 makes DispatchBlocks write a four-byte value
            // even when the target already holds it.
            const int32_t check = GetIntAttribute("check_value", &block, nullptr, 1, context.doubleConstants, 255);
            declaration.blocks.push_back({target, size});
            declaration.checks.push_back(static_cast<uint8_t>(check));
        });
    }
    else
    {
        const int32_t target =
            GetParamIdFromAttribute(node, std::string(NameOf(node)), FindAttribute(node, "forward_to"), context)
                .paramId;
        // Forward reads just the target of this single block, neither its size nor checks, which
        // stays empty here.
        declaration.blocks.push_back({target, 4});
    }
    if (const rapidxml::xml_attribute<>* equals = FindAttribute(node, "if_dest_equals"))
        declaration.ifDestEquals = DescriptionStof(ValueOf(*equals));
    if (const rapidxml::xml_attribute<>* offset = FindAttribute(node, "dest_offset"))
        declaration.destOffset = DescriptionStof(ValueOf(*offset));

    // Held by a unique_ptr until the last attribute is read, so a throw there destroys it; after
    // release the caller owns it.
    auto dispatcher =
        std::make_unique<DataDispatcher>(context.parameterControllerGenerator, name, std::move(declaration));
    dispatcher->m_buildWhenChildrenChanged =
        GetBoolAttributeOrDefault("build_data_when_children_changed", &node, nullptr, false, context.doubleConstants);
    return dispatcher.release();
}

void DataDispatcher::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_busy)
        return;
    // Nested calls are dropped, not queued: a bound parameter that a listener changes during a
    // dispatch is not handled afterwards.
    m_busy = true;
    // Cleared on every path, also when a write throws.
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{m_busy};

    if (id != m_declaration.sourceId)
        UpdateViewWhenChildrenChange(id);
    else if (m_declaration.hasBlocks)
        DispatchBlocks();
    else
        Forward();
}

// Walks the blocks with a running byte offset: sizes 4, 1 and 6 start at 0, 4 and 5 and need 11
// bytes.
void DataDispatcher::DispatchBlocks()
{
    // A copy: a write may change the source's bytes under the walk.
    const std::string bytes(ValueBytes(GetParameterController(m_declaration.sourceId)));
    size_t offset = 0;
    for (size_t k = 0; k < m_declaration.blocks.size(); ++k)
    {
        const DataBlock& block = m_declaration.blocks[k];
        // A negative size must be caught before the cast, which would turn it into a huge number.
        // Skipped blocks are tested too. Blocks before the failing one have already been written
        // and stay so.
        if (block.size < 0 || offset + static_cast<size_t>(block.size) > bytes.size())
        {
            LogMoreBlocksThanData("DataDispatcher::UpdateViewFromModel", __LINE__);
            return;
        }
        const auto size = static_cast<size_t>(block.size);
        // The size picks the reading: one byte is a level, four bytes are a float, and another
        // size goes to the target as raw bytes.
        if (block.targetId != -1)
        {
            if (size == 1)
            {
                // Scales 0..255 to 0..1, so 255 gives about 1 and 128 about 0.502. Without the
                // cast to uint8_t a signed char would make bytes from 128 up negative.
                const float value = static_cast<float>(static_cast<uint8_t>(bytes[offset])) * 0.003921569f;
                SetParamValue(block.targetId, value, true);
            }
            else if (size == 4)
            {
                float value = 0.0f;
                // memcpy reads the float in the machine's byte order and needs no alignment at
                // offset.
                std::memcpy(&value, bytes.data() + offset, sizeof value);
                IParameterController& target = GetParameterController(block.targetId);
                if (m_declaration.checks[k] == 0 || target.GetNormalizedValue() != value)
                    target.SetNormalizedValue(value, false);
            }
            else
                GetParameterController(block.targetId)
                    .SetValueText(std::string_view(bytes).substr(offset, size), false);
        }
        offset += size;
    }
}

void DataDispatcher::Forward()
{
    const int32_t targetId = m_declaration.blocks.front().targetId;
    IParameterController& source = GetParameterController(m_declaration.sourceId);
    IParameterController& target = GetParameterController(targetId);
    const float ifDestEquals = m_declaration.ifDestEquals;
    // A discrete target is compared and set by index, with destOffset added; a continuous one by
    // normalised value, without the offset. if_dest_equals follows suit: 2 means index 2 on a
    // discrete target.
    if (target.IsDiscrete())
    {
        const int32_t t = target.GetValueIndex();
        if (ifDestEquals != -1.0f && static_cast<float>(t) != ifDestEquals)
            return;
        const int32_t s =
            TruncateToInt32(static_cast<double>(static_cast<float>(source.GetValueIndex()) + m_declaration.destOffset));
        if (s == t)
            return;
        const int32_t n = target.GetNumValues();
        // Index to normalised value: source index 2 with offset 1 gives 3, and with five target
        // values 3 / 4 = 0.75. A single value would divide by zero, hence the 0.
        const float value = n == 1 ? 0.0f : static_cast<float>(s) / static_cast<float>(n - 1);
        SetParamValue(targetId, value, false);
        return;
    }
    const float t = target.GetNormalizedValue();
    if (ifDestEquals != -1.0f && t != ifDestEquals)
        return;
    const float s = source.GetNormalizedValue();
    if (s != t)
        SetParamValue(targetId, s, false);
}

// The id is not used: whichever target changed, the bytes are rebuilt from all of them.
void DataDispatcher::UpdateViewWhenChildrenChange(int32_t)
{
    if (!m_declaration.hasBlocks || !m_buildWhenChildrenChanged)
        return;
    IParameterController& source = GetParameterController(m_declaration.sourceId);
    // Bytes that no block writes keep the source's current value.
    std::string bytes(ValueBytes(source));
    const size_t length = bytes.size();
    // Counts four-byte units, not bytes: after blocks of 4 and 8 bytes it is 3, and the next write
    // starts at byte 12.
    size_t position = 0;
    for (const DataBlock& block : m_declaration.blocks)
    {
        if (block.size < 0)
        {
            LogMoreBlocksThanData("DataDispatcher::UpdateViewWhenChildrenChange", __LINE__);
            break;
        }
        if (block.targetId != -1)
        {
            IParameterController& target = GetParameterController(block.targetId);
            std::string written;
            if (block.size == 4)
            {
                // The reverse of the memcpy in DispatchBlocks: the float's own four bytes go into
                // the source.
                const float value = target.GetNormalizedValue();
                written.assign(reinterpret_cast<const char*>(&value), sizeof value);
            }
            else
                written = std::string(ValueBytes(target));
            // Tested before the replace, which could otherwise lengthen the string; this way bytes
            // keeps the source's length.
            if (4 * position + written.size() > length)
            {
                LogMoreBlocksThanData("DataDispatcher::UpdateViewWhenChildrenChange", __LINE__);
                break;
            }
            bytes.replace(4 * position, written.size(), written);
        }
        position += static_cast<size_t>(block.size) / 4;
        // Equal is allowed, since the last block may end exactly at the end of the data: 12 bytes
        // permit position 3 but not 4.
        if (position > length / 4)
        {
            LogMoreBlocksThanData("DataDispatcher::UpdateViewWhenChildrenChange", __LINE__);
            break;
        }
    }
    // Also reached after a break, so what was gathered before the error is still written.
    source.SetValueText(bytes, false);
}

} // namespace Tarvel::JuceTarvelLib
