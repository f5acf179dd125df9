/*
 * Reads XML parameter maps into parameter records and memory blocks. LoadXMLWithin parses one
 * file, walks its "usb" interfaces and then its "internal" nodes, and is entered again for an
 * included file with the same maps and id counter. USB and internal parameters meet in
 * ReadParamDefinition, which fills the shared fields, chooses the ids and hands the record to
 * InsertParam; there a block item gets its place in the block before the record moves into the
 * map. Document order matters, since it decides what a "next" id and an automatic item offset
 * become. LoadOnlyUsbIds and HeadProductId read only ids and build no records.
 */
#include "Controller/USBParameterLoader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "Controller/MapNumbers.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "math/mapping/PotardMappingFactory.h"

namespace Tarvel::Baltaro
{

using Tarvel::JuceTarvelLib::FindAttribute;
using Tarvel::JuceTarvelLib::NameOf;
using Tarvel::JuceTarvelLib::ValueOf;
using Tarvel::JuceTarvelLib::DeclarativeUI::SShared;
namespace UIBuilderUtils = Tarvel::JuceTarvelLib::DeclarativeUI::UIBuilderUtils;
using XmlNode = rapidxml::xml_node<>;

namespace
{

// Every attribute name the map reader asks about. A question names one of them at compile
// time, so it becomes a slot number; an element's attributes are sorted into those slots in
// one pass over the parser's list, and each question is then one array read.
constexpr std::string_view kAttributeNames[] = {
    "block-id",
    "bytesize",
    "cascadupdateparam",
    "channel-number",
    "channel-number-left",
    "channel-number-right",
    "clock-ids",
    "control-selector",
    "data",
    "data-size",
    "datasize",
    "defaultval",
    "defaultvalmapped",
    "defaultvalnorm",
    "display_name",
    "entity-id",
    "exportableparam",
    "filename",
    "from_paramid",
    "index",
    "interface-id",
    "item-id",
    "item-name",
    "item-offset",
    "item-size",
    "loadonlyatinit",
    "mapping",
    "mapping-max",
    "mapping-min",
    "name",
    "nb_paramid",
    "paramid",
    "poll-frequency",
    "product-id",
    "recipient",
    "report-id",
    "request",
    "resetable",
    "savedindevicepref",
    "savedinglobalpref",
    "savedinpreset",
    "send-to-device",
    "singleid",
    "sku",
    "text",
    "title",
    "type",
    "unit",
    "valtype",
    "value",
    "vendor-id",
};
constexpr size_t kAttributeCount = std::size(kAttributeNames);
static_assert(kAttributeCount <= 64, "the present slots are one 64-bit word");

// Cheap rather than perfect: the length and three letters; the table probes past the one
// collision among the names.
constexpr uint32_t AttributeNameHash(std::string_view name)
{
    // The letters read below need at least one character, so an empty name gets a fixed hash.
    if (name.empty())
        return 0;
    const auto letter = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(name[at])); };
    // For "unit" this is 4 + 117 * 8 + 116 + 105 * 15 = 2631, so the search starts at place 2631 %
    // 256 = 71.
    return static_cast<uint32_t>(name.size()) + letter(0) * 8u + letter(name.size() - 1) +
           letter(name.size() / 2) * 15u;
}

// Open addressing from a name's hash to its slot + 1 (0: no name here).
constexpr size_t kSlotTableSize = 256;
// Built at compile time from kAttributeNames, so a new name needs no second edit here. With at
// most 64 names in 256 places, free entries remain; SlotOfName relies on them to end its search
// for an unknown name.
constexpr std::array<uint8_t, kSlotTableSize> kSlotTable = [] {
    std::array<uint8_t, kSlotTableSize> table{};
    for (size_t slot = 0; slot < kAttributeCount; ++slot)
    {
        size_t at = AttributeNameHash(kAttributeNames[slot]) % kSlotTableSize;
        while (table[at] != 0)
            at = (at + 1) % kSlotTableSize;
        // Stored as slot + 1 because 0 marks a free place, and slot 0 is a real name.
        table[at] = static_cast<uint8_t>(slot + 1);
    }
    return table;
}();

template <typename Word>
Word WordAt(const char* text)
{
    // Copied with memcpy because a name can start at any address: reading through a cast pointer
    // could be misaligned and would break the aliasing rules. The caller must make sure that
    // sizeof(Word) bytes exist at text.
    Word word;
    std::memcpy(&word, text, sizeof(word));
    return word;
}

// Names here are a few letters long: comparing them a word at a time (the last word
// overlapping the one before) beats a call to memcmp.
bool SameName(std::string_view a, std::string_view b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    if (size >= 8)
    {
        // The loop stops before the last full word, which the return below compares from the end.
        // For 11 letters it compares bytes 0 to 7 and then 3 to 10; for exactly 8 letters it does
        // not run, and the final word covers the whole name.
        for (size_t i = 0; i + 8 < size; i += 8)
        {
            if (WordAt<uint64_t>(a.data() + i) != WordAt<uint64_t>(b.data() + i))
                return false;
        }
        return WordAt<uint64_t>(a.data() + size - 8) == WordAt<uint64_t>(b.data() + size - 8);
    }
    // Sizes 4 to 7 need two words, which may overlap: "index" is compared as bytes 0 to 3 and then
    // 1 to 4. Neither read passes the end of the name.
    if (size >= 4)
        return WordAt<uint32_t>(a.data()) == WordAt<uint32_t>(b.data()) &&
               WordAt<uint32_t>(a.data() + size - 4) == WordAt<uint32_t>(b.data() + size - 4);
    for (size_t i = 0; i < size; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The slot of a name of the list; kAttributeCount for any other name.
size_t SlotOfName(std::string_view name)
{
    for (size_t at = AttributeNameHash(name) % kSlotTableSize;; at = (at + 1) % kSlotTableSize)
    {
        const uint8_t entry = kSlotTable[at];
        // A free place proves that the name is absent, since the table was filled by the same
        // probing and nothing is ever taken out of it. The search therefore needs no other end
        // condition.
        if (entry == 0)
            return kAttributeCount;
        if (SameName(kAttributeNames[entry - 1], name))
            return entry - 1u;
    }
}

// An attribute name the reader asks about, made from a literal; a name missing from the
// list does not compile.
struct AttributeKey
{
    consteval AttributeKey(const char* text) // NOLINT(google-explicit-constructor)
        : name(text)
        , slot(kAttributeCount)
    {
        for (size_t i = 0; i < kAttributeCount; ++i)
        {
            if (kAttributeNames[i] == name)
                slot = i;
        }
        // Reaching a throw ends constant evaluation, and that is what stops the build for a name
        // not in the list.
        if (slot == kAttributeCount)
            throw "attribute name missing from kAttributeNames";
    }
    std::string_view name;
    size_t slot;
};

} // namespace

// The attributes of one element, gathered in one pass over the parser's list. The first of
// two attributes of one name wins, as rapidxml's own search has it.
class ElementAttributes
{
public:
    // Also made on the spot where one element is asked only once or twice.
    ElementAttributes(const XmlNode& element) // NOLINT(google-explicit-constructor)
        : m_node(element)
    {
        for (const auto* a = element.first_attribute(); a != nullptr; a = a->next_attribute())
        {
            const size_t slot = SlotOfName(std::string_view(a->name(), a->name_size()));
            // The mask keeps the shift below 64 whatever slot comes back. For a name not in the
            // list the bit means nothing, and the test below drops that attribute before the bit
            // is used.
            const uint64_t bit = uint64_t{1} << (slot & 63);
            if (slot == kAttributeCount || (m_present & bit) != 0)
                continue;
            m_slots[slot] = a;
            m_present |= bit;
        }
    }

    const XmlNode& Node() const { return m_node; }

    const rapidxml::xml_attribute<>* Find(AttributeKey key) const
    {
        return (m_present >> key.slot & 1) != 0 ? m_slots[key.slot] : nullptr;
    }

private:
    // Held by reference, as the attributes are held by pointer: the parsed document must outlive
    // this object.
    const XmlNode& m_node;
    uint64_t m_present = 0;
    // Only the slots marked present are written or read.
    const rapidxml::xml_attribute<>* m_slots[kAttributeCount];
};

// What one file's load reads into, and what its readers need to know about the file.
struct USBParameterLoader::Targets
{
    // These are references to the caller's objects, so an included file adds to the same maps and
    // continues the same id counter. The root, path and boundary below are each file's own.
    SShared& context;
    UsbIds& usbIds;
    ParamMap& params;
    MemoryBlockMap& blocks;
    uint32_t& nextParamId;
    const XmlNode* root = nullptr; // the file's "rootnode", where named item lists live
    std::string path;              // the file, for includes
    std::string boundary;          // the folder includes may not leave
};

namespace
{

constexpr const char* kUSBParameterLoaderCategory = "parameters";
constexpr const char* kUnknownName = "UNKNOWN_IDX";

void LogError(const std::string& text)
{
    TLOG(kUSBParameterLoaderCategory, CLog::Error, text);
}

void LogNotice(const std::string& text)
{
    TLOG(kUSBParameterLoaderCategory, CLog::Notice, text);
}

// "<file>:<line> [<function>]", the prefix of the file-level error lines.
std::string Located(const char* function, int line)
{
    return std::string(GetFileNameFromPath(__FILE__, "/\\")) + ":" + std::to_string(line) + " [" + function + "]";
}

bool IsElement(const XmlNode& node, std::string_view name)
{
    // The node type is asked as well as the name, so comments and text between elements are passed
    // over.
    return node.type() == rapidxml::node_element && SameName(NameOf(node), name);
}

const XmlNode* FirstElement(const XmlNode& parent, std::string_view name)
{
    for (const XmlNode* child = parent.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (IsElement(*child, name))
            return child;
    }
    return nullptr;
}

// An element asked once or twice is searched directly; one asked often is sorted into slots
// first (ElementAttributes).
const rapidxml::xml_attribute<>* FindIn(const XmlNode& node, AttributeKey name)
{
    return FindAttribute(node, name.name);
}

const rapidxml::xml_attribute<>* FindIn(const ElementAttributes& node, AttributeKey name)
{
    return node.Find(name);
}

// Attribute values are views into the parsed file's buffer, which outlives every reader of
// one load: a value is copied only where a record keeps it.
template <typename Node>
std::optional<std::string_view> Attribute(const Node& node, AttributeKey name)
{
    // An absent attribute gives nullopt and an empty one gives an empty view, so callers can tell
    // the two apart.
    const auto* attribute = FindIn(node, name);
    if (attribute == nullptr)
        return std::nullopt;
    return ValueOf(*attribute);
}

template <typename Node>
std::string_view RequiredAttribute(const Node& node, AttributeKey name)
{
    // The readers in this file do not catch this exception. Below LoadXMLWithin it is left to the
    // handlers around the "usb" and "internal" sections, so one missing required attribute can end
    // the reading of a section, not just of one element.
    const auto* attribute = FindIn(node, name);
    if (attribute == nullptr)
        THROW_TARVEL_EXCEPTION("Attribute (" + std::string(name.name) + ") required not defined");
    return ValueOf(*attribute);
}

std::string Expanded(const SShared& context, std::string_view text)
{
    // Most maps define no constants: then only an item-list reference can change a text.
    if (context.stringConstants.empty() && !context.dollarSyntax && !text.starts_with("item_list("))
        return std::string(text);
    return context.ExpandConstants(std::string(text));
}

// The attribute with the context's constants expanded, or the default when absent.
template <typename Node>
std::string ExpandedAttribute(const SShared& context, const Node& node, AttributeKey name, std::string_view defaultText)
{
    // The default is taken only when the attribute is absent, not when it is empty, and it is used
    // as it stands, without expansion.
    const std::optional<std::string_view> text = Attribute(node, name);
    return text ? Expanded(context, *text) : std::string(defaultText);
}

template <typename Node>
std::string ExpandedName(const SShared& context, const Node& node)
{
    return ExpandedAttribute(context, node, "name", kUnknownName);
}

// A byte count of "bytesize" or "data-size": negative or huge counts would have the loader
// allocate without bound.
size_t ByteCount(std::string_view text, std::string_view attribute, const std::string& name)
{
    // Both limits are inclusive. The check comes before the conversion to size_t, where a negative
    // count would turn into a huge one.
    const int32_t count = MapNumbers::ParseDecimal(text);
    if (count < 0 || count > USBParameterLoader::kMaxValueBytes)
        THROW_TARVEL_EXCEPTION("Attribute " + std::string(attribute) + " of parameter " + name +
                               " out of range: " + std::string(text) + " (0 to " +
                               std::to_string(USBParameterLoader::kMaxValueBytes) + " bytes)");
    return static_cast<size_t>(count);
}

int32_t TimesBlock(int32_t blockId)
{
    // The multiplication is unsigned because a signed overflow would be undefined. The factor
    // leaves the low byte free for a channel: block 3 becomes 768, and the selector form in
    // ReadParamAddress makes 770 of selector 3 and channel 2.
    return static_cast<int32_t>(static_cast<uint32_t>(blockId) * 256u);
}

void SetDataMode(USBParameter& param, size_t bytes, const std::string& name)
{
    // Has to run before ReadParamDefinition, which asks value.IsNumber() to decide whether a
    // normalised default may be written into the value.
    param.value.SetBytes(nullptr, bytes);
    TLOG(kUSBParameterLoaderCategory, CLog::Info, "[XML] this parameters is set to data mode: " << name);
}

// The identity of a file being read (its device and inode), so that the same file reached
// through different spellings or links is recognised; empty when the file cannot be found.
std::string IncludeKey(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return {};
    // The colon keeps the pair unambiguous: device 1 with inode 23 gives "1:23", device 12 with
    // inode 3 gives "12:3".
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

std::string JoinIncludePath(const std::string& includingFile, std::string_view fileName)
{
    // Included names are relative to the folder of the file that includes them, not to the
    // top-level map. "maps/a.xml" with "sub\b.xml" gives "maps/sub/b.xml"; a file path without a
    // folder uses the current one.
    const size_t separator = includingFile.find_last_of("/\\");
    const std::string folder = separator == std::string::npos ? std::string(".") : includingFile.substr(0, separator);
    std::string path = folder + "/" + std::string(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::filesystem::path NormalFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    // Dots are folded on the text of the path, so the folder does not have to exist. The error
    // code overload reports a failure of absolute() without throwing.
    std::filesystem::path normal = std::filesystem::absolute(folder, ignored).lexically_normal();
    // A path with a trailing separator, such as "/res/maps/", has an empty last part. Dropping it
    // makes "/res/maps/" and "/res/maps" equal, so that parent_path() and the relative paths
    // computed from the result come out the same for both.
    if (!normal.has_filename())
        normal = normal.parent_path();
    return normal;
}

// The builder's rule for names in descriptions, with ".." allowed while the joined path stays
// inside the boundary: never an absolute name, a drive letter or a way out.
bool IncludeStaysWithin(std::string_view name, const std::string& joined, const std::string& boundary)
{
    std::string text(name);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.front() == '/' || (text.size() > 1 && text[1] == ':'))
        return false;
    // Both sides must be normal paths; IncludeBoundary already returns its folder that way. With
    // the boundary "/res", "/res/devices/a/../b.xml" becomes "devices/b.xml" and is accepted,
    // while "/res/../b.xml" becomes "../b.xml" and is refused.
    const std::filesystem::path relative = NormalFolder(joined).lexically_relative(boundary);
    // An empty result means that no relative path exists between the two, for example because
    // their roots differ. "." is the boundary folder itself, which is not a file to include.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// Parses the file; the "rootnode", or null when the file does not parse or has none.
const XmlNode* ParseMapFile(const std::string& path, rapidxml::xml_document<>& document, std::string& text)
{
    // The caller owns document and text because the returned node and its attribute values refer
    // into them; both must stay alive while the tree is read. A parse exception is logged and
    // turned into null here, so the callers have a single failure to handle.
    try
    {
        if (!LoadXmlFile(path, document, text))
            return nullptr;
    }
    catch (const std::exception& e)
    {
        LogError(e.what());
        return nullptr;
    }
    const XmlNode* root = document.first_node("rootnode");
    return root != nullptr && root->type() == rapidxml::node_element ? root : nullptr;
}

// The parameter map's boolean syntax, for "send-to-device" of both parameter kinds.
bool ReadSendToDevice(const ElementAttributes& node, const std::string& name)
{
    const std::optional<std::string_view> text = Attribute(node, "send-to-device");
    return text ? GetBoolAttribute(*text, name, "send-to-device") : true;
}

uint16_t AudioControlWord(std::string_view text)
{
    // The high byte is the value size in bytes and the low byte the selector: 0x0202 is selector 2
    // with a two-byte value. A name not listed here gives 0, whose size of 0 makes
    // USBParameter::ToNormalized read the value as 32 bits.
    if (text == "FU_MUTE_CONTROL")
        return 0x0101;
    if (text == "FU_VOLUME_CONTROL")
        return 0x0202;
    if (text == "FU_INPUT_GAIN_CONTROL")
        return 0x020B;
    if (text == "FU_PHASE_INVERTER_CONTROL")
        return 0x010D;
    return 0;
}

std::optional<ParamValueType> ValueTypeOf(std::string_view text)
{
    static constexpr std::pair<std::string_view, ParamValueType> kTypes[] = {
        {"bitfield", ParamValueType::Bitfield}, {"value", ParamValueType::Value},   {"enum", ParamValueType::Enum},
        {"level", ParamValueType::Level},       {"string", ParamValueType::String}, {"array", ParamValueType::Array},
    };
    for (const auto& [name, type] : kTypes)
    {
        if (SameName(text, name))
            return type;
    }
    return std::nullopt;
}

// A record made in a map node of its own (a fresh one, or a copy of source): inserting the
// node moves none of the record's fields.
ParamMap::node_type NewRecord(const USBParameter* source = nullptr)
{
    std::map<uint32_t, USBParameter> holder; // the same nodes as a ParamMap's, without an epoch
    static_assert(std::is_same_v<decltype(holder)::node_type, ParamMap::node_type>);
    // Key 0 is only a placeholder. InsertParam writes the real id into the node's key before it
    // inserts the node.
    if (source != nullptr)
        holder.try_emplace(0, *source);
    else
        holder.try_emplace(0);
    // Extracting unlinks the node without moving the record, so references taken through mapped()
    // remain good while the node passes from function to function and into the map.
    return holder.extract(holder.begin());
}

} // namespace

uint64_t ParamMap::NewEpoch()
{
    static std::atomic<uint64_t> last{0};
    // The first number handed out is 1. Relaxed order still makes the increment atomic, so two
    // threads cannot get the same number; it just orders no other memory.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool USBParameterLoader::LoadXML(SShared& context, const std::string& path, UsbIds& usbIds, ParamMap& params,
                                 MemoryBlockMap& blocks, uint32_t& nextParamId, bool include)
{
    // The empty boundary means that none has been chosen yet; the first include met in the file
    // settles it.
    return LoadXMLWithin(context, path, usbIds, params, blocks, nextParamId, include, {});
}

// Includes stay inside the resource folder that holds the top-level map (maps share files
// across model folders). "devices/<model>/" maps lie two levels below it. The layout is asked
// first: the builder puts the open unit's own folder at the front of the search list, which
// would otherwise shut a model's map in its own folder.
std::string USBParameterLoader::IncludeBoundary(const std::string& topLevelPath,
                                                const std::vector<std::string>& searchList)
{
    const std::filesystem::path file = NormalFolder(topLevelPath);
    const std::filesystem::path folder = file.parent_path();
    // For "/res/devices/m1/map.xml" the folder is "/res/devices/m1" and its parent is named
    // "devices", so the boundary is "/res". The map can then include files of other model folders
    // as well as shared ones next to "devices".
    if (folder.parent_path().filename() == "devices")
        return folder.parent_path().parent_path().string();
    for (const std::string& resources : searchList)
    {
        // A relative entry would be resolved against the working directory, which says nothing
        // about where the resources lie, so it is passed over.
        if (resources.empty() || !std::filesystem::path(resources).is_absolute())
            continue;
        const std::filesystem::path listed = NormalFolder(resources);
        const std::filesystem::path relative = file.lexically_relative(listed);
        // The first listed folder that contains the file wins, so the order of the search list
        // matters when one listed folder lies inside another.
        if (!relative.empty() && *relative.begin() != "..")
            return listed.string();
    }
    // No known layout and no listed folder matched: includes are then held to the map's own folder
    // and what lies below it.
    return folder.string();
}

bool USBParameterLoader::LoadXMLWithin(SShared& context, const std::string& path, UsbIds& usbIds, ParamMap& params,
                                       MemoryBlockMap& blocks, uint32_t& nextParamId, bool include,
                                       std::string boundary)
{
    // Cleared before the file is even looked for, so a top-level load that fails leaves both maps
    // without their former contents. An include must not clear them, since it adds to what the
    // including file has read so far. nextParamId is left as the caller set it in both cases.
    if (!include)
    {
        params.clear();
        blocks.clear();
    }

    // A file that includes itself, directly or through others, would recurse without end.
    const std::string key = IncludeKey(path);
    // An empty key also serves as the test that the file exists, so a missing file is reported
    // before any parsing.
    if (key.empty())
    {
        LogError("[XML] File not existing " + path);
        return false;
    }
    // The list names the files being read at this moment. A file may thus be included twice one
    // after the other, but not from within itself.
    if (std::find(context.openIncludes.begin(), context.openIncludes.end(), key) != context.openIncludes.end())
    {
        LogError("[XML] Include of " + path + " refused: the file is already being read (an include cycle)");
        return false;
    }
    if (context.openIncludes.size() >= kMaxIncludeDepth)
    {
        LogError("[XML] Include of " + path + " refused: more than " + std::to_string(kMaxIncludeDepth) +
                 " parameter files nested");
        return false;
    }
    LogNotice("[XML] Parse file " + path);

    // Must stay in scope until the whole file is read, nested includes too: their cycle and depth
    // checks look at context.openIncludes.
    const SShared::IncludeScope scope(context, key);
    try
    {
        rapidxml::xml_document<> document;
        std::string text;
        const XmlNode* root = ParseMapFile(path, document, text);
        if (root == nullptr)
        {
            LogError(Located("LoadXML", __LINE__) + " Error on opening XML document " + path);
            // Thrown to reach the handler at the end of this function, which logs the file as
            // failed and returns false.
            THROW_TARVEL_EXCEPTION("Node (rootnode) required not defined ");
        }
        Targets targets{context, usbIds, params, blocks, nextParamId, root, path, boundary};

        // Each section has a handler of its own. An exception in "usb" ends that section, keeps
        // the parameters already inserted and still lets "internal" be read; the file then counts
        // as loaded. Without the inner handlers the outer one would fail the whole file.
        try
        {
            if (const XmlNode* usb = FirstElement(*root, "usb"))
            {
                // An identity attribute that is absent leaves the text as it was, so an
                // included file may add interfaces without repeating the identity.
                if (auto productId = Attribute(*usb, "product-id"))
                    usbIds.productId = *productId;
                if (auto vendorId = Attribute(*usb, "vendor-id"))
                    usbIds.vendorId = *vendorId;
                if (auto sku = Attribute(*usb, "sku"))
                    usbIds.sku = *sku;
                for (const XmlNode* child = usb->first_node(); child != nullptr; child = child->next_sibling())
                {
                    // An interface whose type is unknown fails the file at once, and its
                    // "internal" section is not read. A bad parameter inside an interface does
                    // not, because ReadInterface ignores what ReadEntity returns.
                    if (IsElement(*child, "interface") && !ReadInterface(targets, *child))
                        return false;
                }
            }
        }
        catch (const std::exception& e)
        {
            LogError(std::string("Exception loading XML USB node ") + e.what());
        }

        try
        {
            if (const XmlNode* internal = FirstElement(*root, "internal"))
            {
                // Read after "usb" on purpose of the id counter: a "next" in this section
                // continues from the last USB parameter inserted.
                UIBuilderUtils::ForEachChildNode(internal, context,
                                                 [&](const XmlNode& child) { ReadInternalNode(targets, child); });
            }
        }
        catch (const std::exception& e)
        {
            LogError(std::string("Exception loading XML Internal node ") + e.what());
        }

        LogNotice("[XML] Parse file OK");
        return true;
    }
    catch (const std::exception&)
    {
        LogError("[XML] Error on parse file " + path);
        return false;
    }
}

bool USBParameterLoader::LoadOnlyUsbIds(const std::string& path, int32_t& vendorId, int32_t& productId)
{
    {
        // Opened only to report a missing file apart from one that does not parse. The inner scope
        // closes it again before the parser opens the path.
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
        {
            LogError("[XML] File not existing " + path);
            return false;
        }
    }
    LogNotice("[XML] Parse file " + path);

    rapidxml::xml_document<> document;
    std::string text;
    const XmlNode* root = ParseMapFile(path, document, text);
    if (root == nullptr)
    {
        LogError(Located("LoadOnlyUsbIds", __LINE__) + " Error on opening XML document " + path);
        LogError("[XML] Error on parse file " + path);
        return false;
    }
    const XmlNode* usb = FirstElement(*root, "usb");
    if (usb == nullptr)
    {
        LogError(Located("LoadOnlyUsbIds", __LINE__) + " Error on parse file " + path);
        LogError("[XML] Error on parse file " + path);
        return false;
    }
    // A missing id is as unreadable as a malformed one.
    try
    {
        // Both ids are parsed into locals first, so when either one throws, the caller's two
        // variables keep their old values and never hold half of a new pair.
        const int32_t vendor = MapNumbers::ParsePrefixed(RequiredAttribute(*usb, "vendor-id"));
        const int32_t product = MapNumbers::ParsePrefixed(RequiredAttribute(*usb, "product-id"));
        vendorId = vendor;
        productId = product;
    }
    catch (const std::exception&)
    {
        LogError("[XML] Error on parse file " + path);
        return false;
    }
    return true;
}

namespace
{

// Reads the file's head the way the whole parse would begin it; every step that meets
// anything it does not know gives up, so that only a plainly written head is read.
class HeadReader
{
public:
    // The reader keeps a view, and the attribute names and values it hands out are views into the
    // same text. The text must therefore outlive both the reader and the collected attributes.
    explicit HeadReader(std::string_view text)
        : m_text(text)
    {
    }

    // White space, the XML declaration and comments.
    bool SkipProlog()
    {
        for (;;)
        {
            // On success m_at stands at the first character that is neither white space nor part
            // of a declaration or comment. That may be the end of the text, which the next
            // StartTag refuses.
            while (m_at < m_text.size() && IsSpace(m_text[m_at]))
                ++m_at;
            if (Ahead("<?xml"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (Ahead("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else
                return true;
        }
    }

    // A start tag of the name, its attributes, and whether it closes itself.
    bool StartTag(std::string_view name, std::vector<std::pair<std::string_view, std::string_view>>& attributes)
    {
        if (!Ahead("<") || m_text.compare(m_at + 1, name.size(), name) != 0)
            return false;
        m_at += 1 + name.size();
        // The character after the name must end it, so "<usbx" does not pass for "usb". A head cut
        // off right after the name fails here too.
        if (m_at >= m_text.size() || !(IsSpace(m_text[m_at]) || m_text[m_at] == '>' || m_text[m_at] == '/'))
            return false;
        for (;;)
        {
            while (m_at < m_text.size() && IsSpace(m_text[m_at]))
                ++m_at;
            if (m_at >= m_text.size())
                return false;
            // A tag that closes itself is accepted like an open one. After a "<rootnode/>" the
            // search for "usb" simply fails at the next StartTag.
            if (m_text[m_at] == '>' || Ahead("/>"))
            {
                m_at += m_text[m_at] == '>' ? 1 : 2;
                return true;
            }
            // White space is allowed on both sides of the equals sign, so product-id = "0x10" is
            // read like the tight form. A name without an equals sign gives up.
            const size_t nameStart = m_at;
            while (m_at < m_text.size() && !IsSpace(m_text[m_at]) && m_text[m_at] != '=' && m_text[m_at] != '>')
                ++m_at;
            const std::string_view attribute = m_text.substr(nameStart, m_at - nameStart);
            while (m_at < m_text.size() && IsSpace(m_text[m_at]))
                ++m_at;
            if (attribute.empty() || m_at >= m_text.size() || m_text[m_at] != '=')
                return false;
            ++m_at;
            while (m_at < m_text.size() && IsSpace(m_text[m_at]))
                ++m_at;
            if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\''))
                return false;
            const char quote = m_text[m_at++];
            // Only the same kind of quote ends the value, so the other kind may stand inside it.
            // When the head was cut in the middle of a value there is no closing quote, and the
            // whole parse has to decide.
            const size_t end = m_text.find(quote, m_at);
            if (end == std::string_view::npos)
                return false;
            const std::string_view value = m_text.substr(m_at, end - m_at);
            // A reference or markup in the value is the whole parser's to read.
            if (value.find_first_of("&<") != std::string_view::npos)
                return false;
            attributes.emplace_back(attribute, value);
            m_at = end + 1;
        }
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // compare throws only for a position past the end. m_at is at most m_text.size(), so at the
    // end of the text this is plainly false for the non-empty strings asked about.
    bool Ahead(std::string_view what) const { return m_text.compare(m_at, what.size(), what) == 0; }
    bool SkipPast(std::string_view end)
    {
        const size_t found = m_text.find(end, m_at);
        if (found == std::string_view::npos)
            return false;
        m_at = found + end.size();
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

std::optional<int32_t> USBParameterLoader::HeadProductId(const std::string& path)
{
    // The ids stand in the first lines of every map; a head this long that does not hold them
    // is left to the whole parse.
    constexpr size_t kHeadBytes = 16384;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return std::nullopt;
    std::string head(kHeadBytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, and gcount tells how many bytes are
    // real. Without the resize the zero fill would be parsed as part of the head.
    head.resize(static_cast<size_t>(file.gcount()));

    HeadReader reader(head);
    std::vector<std::pair<std::string_view, std::string_view>> attributes;
    if (!reader.SkipProlog() || !reader.StartTag("rootnode", attributes))
        return std::nullopt;
    // StartTag appends to the vector. Without the clear, a product-id on "rootnode" would be
    // mistaken for one on "usb".
    attributes.clear();
    // "usb" has to be the first element inside "rootnode". A map that puts another element before
    // it gives no result here and is left to the whole parse.
    if (!reader.SkipProlog() || !reader.StartTag("usb", attributes))
        return std::nullopt;
    std::optional<std::string_view> product;
    for (const auto& [name, value] : attributes)
    {
        if (name != "product-id")
            continue;
        if (product)
            return std::nullopt; // twice: a malformed file, which the whole parse refuses
        product = value;
    }
    if (!product)
        return std::nullopt;
    try
    {
        return MapNumbers::ParsePrefixed(*product);
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

bool USBParameterLoader::ReadInterface(Targets& targets, const XmlNode& node)
{
    const int32_t interfaceId = MapNumbers::ParseDecimal(RequiredAttribute(node, "interface-id"));
    // An absent type becomes an empty text, which matches no kind below and ends in the same error
    // as an unknown one.
    const std::string_view type = Attribute(node, "type").value_or(std::string_view());

    AddressContext context;
    if (type == "audio-control")
        context.type = ParamAddressType::AudioControl;
    else if (type == "hid")
        context.type = ParamAddressType::Hid;
    else if (type == "DFU")
        context.type = ParamAddressType::Dfu;
    else if (type == "ASIO")
        context.type = ParamAddressType::Asio;
    else
    {
        TLOG("param", CLog::Error, "Could not create interface from node with type : " << type);
        return false;
    }
    context.interfaceId = interfaceId;

    // The result of each child is ignored on purpose of the siblings: a parameter that returns
    // false has logged its reason and is left out, while the rest of the interface is still read.
    UIBuilderUtils::ForEachChildNode(&node, targets.context,
                                     [&](const XmlNode& child) { ReadEntity(targets, context, child); });
    return true;
}

bool USBParameterLoader::ReadEntityId(const XmlNode& node, int32_t& entityId)
{
    // entityId is left untouched when the attribute is absent. The memory-block branch of
    // ReadEntity relies on this to keep the entity inherited from its parent.
    const std::optional<std::string_view> text = Attribute(node, "entity-id");
    if (!text)
        return false;
    entityId = MapNumbers::ParseDecimal(*text);
    return true;
}

bool USBParameterLoader::ReadEntity(Targets& targets, const AddressContext& context, const XmlNode& node)
{
    const std::string_view element = NameOf(node);
    if (element == "param")
        return ReadParamAddress(targets, node, context);

    if (element == "entity")
    {
        // A copy, so the id holds for the children of this entity only and its siblings still see
        // the outer context. An entity nested in another replaces the outer id for its own
        // children.
        AddressContext inner = context;
        if (!ReadEntityId(node, inner.entityId))
        {
            LogError("[XML] Error: an entity node must have an entity-id or endpoint-id.");
            return false;
        }
        UIBuilderUtils::ForEachChildNode(&node, targets.context,
                                         [&](const XmlNode& child) { ReadEntity(targets, inner, child); });
        return true;
    }

    if (element == "memory-block")
    {
        const std::optional<std::string_view> blockId = Attribute(node, "block-id");
        if (!blockId)
        {
            LogError("[XML] Error: a memory block must have a block-id.");
            return false;
        }
        AddressContext inner = context;
        inner.type = ParamAddressType::Memory;
        ReadEntityId(node, inner.entityId);
        // Scaled here and not in the children, which inherit the finished number. Block 2 of the
        // map becomes 512 in the context and in the key below.
        inner.blockId = TimesBlock(MapNumbers::ParseDecimal(*blockId));
        const BlockKey key{inner.type, inner.interfaceId, inner.entityId, inner.blockId};
        // The index operator creates the block, so it exists from here on even if no parameter
        // joins it. Parameters that inherit these four fields find the same block later, because
        // AddToMemoryBlock builds its key from them.
        targets.blocks[key].pollFrequency = ReadPollFrequency(node, "memory-block");
        UIBuilderUtils::ForEachChildNode(&node, targets.context,
                                         [&](const XmlNode& child) { ReadEntity(targets, inner, child); });
        return true;
    }
    return false;
}

int32_t USBParameterLoader::ReadPollFrequency(const ElementAttributes& node, const std::string& name)
{
    const std::optional<std::string_view> text = Attribute(node, "poll-frequency");
    if (!text)
        return 8;
    static constexpr std::pair<std::string_view, int32_t> kCodes[] = {
        {"fastest", 1}, {"very-fast", 2}, {"fast", 4}, {"normal", 8}, {"slow", 16}, {"slowest", 32},
    };
    for (const auto& [word, code] : kCodes)
    {
        if (SameName(*text, word))
            return code;
    }
    // An unknown word is logged but does not reject the element: it gets 8, the same as "normal"
    // and as an absent attribute.
    LogError("[XML] Error in poll frequency for node " + name);
    return 8;
}

bool USBParameterLoader::ReadParamAddress(Targets& targets, const XmlNode& element, const AddressContext& context)
{
    const ElementAttributes node(element);
    // Called only for its exception: without it a nameless element would get the placeholder name
    // from ExpandedName and be read on.
    RequiredAttribute(node, "name");
    const std::string name = ExpandedName(targets.context, node);

    // The record belongs to this call until InsertParam moves it into the map. An early return
    // below therefore drops it and leaves targets.params as it was.
    ParamMap::node_type record = NewRecord();
    USBParameter& param = record.mapped();
    param.internal = false;
    param.address.type = context.type;
    param.address.interfaceId = context.interfaceId;
    param.address.entityId = context.entityId;
    param.address.blockId = context.blockId;
    USBParameterAddress& address = param.address;

    // Entity rule of ASIO and memory parameters: an entity of their own may only repeat
    // the one of their parent.
    const auto readCoherentEntity = [&]() {
        int32_t entityId = -1;
        if (!ReadEntityId(element, entityId))
            return;
        if (context.entityId == -1 || context.entityId == entityId)
            address.entityId = entityId;
        else
            LogError("entity ID incoherent on " + name);
    };

    // Entity of audio-control, clock and sample-rate parameters: from the parent or from
    // the parameter, never both.
    const auto readEntityStep = [&]() -> bool {
        int32_t entityId = -1;
        const bool present = ReadEntityId(element, entityId);
        const bool inherited = context.entityId != -1;
        if (inherited && present)
        {
            LogError("[XML] Error: audio control " + name + " redefines entity id that was already defined in parent.");
            return false;
        }
        if (!inherited && !present)
        {
            LogError("[XML] Error: audio control " + name + " doesn't have an entity-id or endpoint-id");
            return false;
        }
        address.entityId = present ? entityId : context.entityId;
        return true;
    };

    bool memoryItem = false;
    // Chosen by the surrounding interface or block, not by the parameter's own "type". The default
    // branch serves audio-control interfaces and memory blocks; only there is "type" read.
    switch (context.type)
    {
    case ParamAddressType::Hid:
    {
        const std::optional<std::string_view> reportId = Attribute(node, "report-id");
        const std::optional<std::string_view> itemSize = Attribute(node, "item-size");
        if (!reportId || !itemSize)
        {
            LogError("[XML] Error in report and item ids for node " + name);
            return false;
        }
        // Used as it is, not multiplied by 256 like a memory block id. The address type is part of
        // BlockKey, so a report and a memory block with equal numbers stay apart.
        address.blockId = MapNumbers::ParseDecimal(*reportId);
        address.itemSize = MapNumbers::ParseDecimal(*itemSize);
        if (auto itemId = Attribute(node, "item-id"))
            address.itemId = MapNumbers::ParseDecimal(*itemId);
        if (auto itemOffset = Attribute(node, "item-offset"))
            address.itemOffset = MapNumbers::ParseDecimal(*itemOffset);
        break;
    }
    case ParamAddressType::Dfu:
        break;
    case ParamAddressType::Asio:
        readCoherentEntity();
        break;
    default:
    {
        const bool inBlock = context.blockId != -1;
        const std::optional<std::string_view> type = Attribute(node, "type");
        if (!type)
        {
            // Without a "type" the place decides: inside a memory block the parameter is an item
            // of that block, elsewhere an audio control.
            address.type = inBlock ? ParamAddressType::Memory : ParamAddressType::AudioControl;
            memoryItem = inBlock;
        }
        else if (inBlock && *type != "memory")
        {
            LogError("[XML] Error: param " + name + " inside a memory block must be of type \"memory\"");
            return false;
        }
        else if (*type == "clock")
        {
            address.type = ParamAddressType::Clock;
            const std::optional<std::string_view> ids = Attribute(node, "clock-ids");
            if (!ids)
            {
                LogError("[XML] Error: param " + name + " of type clock must have a clock-ids attribute.");
                return false;
            }
            std::vector<std::string> pieces;
            SplitString(*ids, pieces, ",");
            for (const std::string& piece : pieces)
            {
                // An empty piece, as a doubled comma may leave, is skipped and does not count as
                // an invalid id.
                if (piece.empty())
                    continue;
                // Clock ids are hexadecimal, so "10" means 16, whereas entity-id is read as
                // decimal. One invalid piece rejects the whole parameter.
                uint32_t clockId = 0;
                if (!MapNumbers::ParseHex(piece, clockId))
                {
                    LogError("[XML] Error: param " + name +
                             " have an invalid clock-id in it's attribute attribute: " + std::string(*ids));
                    return false;
                }
                param.clockIds.push_back(static_cast<int32_t>(clockId));
            }
            if (!readEntityStep())
                return false;
        }
        else if (*type == "sample-rate")
        {
            address.type = ParamAddressType::SampleRate;
            if (!readEntityStep())
                return false;
        }
        else if (*type == "vendor")
        {
            address.type = ParamAddressType::Vendor;
            const auto request = Attribute(node, "request");
            const auto index = Attribute(node, "index");
            const auto value = Attribute(node, "value");
            const auto recipient = Attribute(node, "recipient");
            if (!request || !index || !value || !recipient)
            {
                LogError("[XML] Error: param " + name + " of type vendor must have request index and value.");
                return false;
            }
            if (*recipient == "device")
                address.recipient = 0;
            else if (*recipient == "interface")
                address.recipient = 1;
            else if (*recipient == "endpoint")
                address.recipient = 3;
            else
            {
                LogError("[XML] Error: param " + name +
                         " of type vendor must have a recipient among device interface or endpoint.");
                return false;
            }
            address.request = static_cast<uint8_t>(MapNumbers::ParseDecimal(*request));
            address.index = static_cast<uint16_t>(MapNumbers::ParseDecimal(*index));
            address.value = static_cast<uint16_t>(MapNumbers::ParseDecimal(*value));
            // A vendor parameter without "bytesize" keeps a number as its value; with it the value
            // becomes bytes of that length.
            if (auto bytesize = Attribute(node, "bytesize"))
                SetDataMode(param, ByteCount(*bytesize, "bytesize", name), name);
        }
        else if (*type == "memory")
        {
            address.type = ParamAddressType::Memory;
            memoryItem = true;
            if (!(inBlock && context.entityId != -1))
            {
                // Outside a block with an entity the parameter names its own block.
                if (auto blockId = Attribute(node, "block-id"))
                {
                    address.blockId = TimesBlock(MapNumbers::ParseDecimal(*blockId));
                }
                else if (auto selector = Attribute(node, "control-selector"))
                {
                    // Used only when there is no "block-id". Selector and channel take one byte
                    // each: selector 2 with channel 1 gives 2 * 256 + 1 = 513, and an absent
                    // channel counts as 0.
                    const auto control = static_cast<uint8_t>(MapNumbers::ParseDecimal(*selector));
                    uint8_t channel = 0;
                    if (auto channelNumber = Attribute(node, "channel-number"))
                        channel = static_cast<uint8_t>(MapNumbers::ParseDecimal(*channelNumber));
                    address.blockId = control * 256 + channel;
                }
                else
                {
                    LogError("[XML] Error: param " + name +
                             " of type memory must have a block-id or a control selector.");
                    return false;
                }
                // Must come before the block is looked up, since the entity is part of the key.
                // With the lines swapped the poll frequency would go to a block of another entity.
                // Several parameters may name one block this way; the last of them sets its
                // frequency.
                readCoherentEntity();
                targets.blocks[BlockKey::Of(address)].pollFrequency = ReadPollFrequency(node, name);
            }
        }
        else if (*type == "audio-control")
        {
            address.type = ParamAddressType::AudioControl;
        }
        else
        {
            LogError("[XML] Error: unknown parameter type " + std::string(*type) + "for param " + name);
            return false;
        }

        if (memoryItem)
        {
            // Both attributes may be missing. The fields then stay -1, which AddToMemoryBlock
            // takes as the request to assign the next id and the next offset.
            if (auto itemId = Attribute(node, "item-id"))
                address.itemId = MapNumbers::ParseDecimal(*itemId);
            if (auto itemOffset = Attribute(node, "item-offset"))
                address.itemOffset = MapNumbers::ParseDecimal(*itemOffset);
            address.itemName = Attribute(node, "item-name").value_or(std::string_view());
            if (auto itemSize = Attribute(node, "item-size"))
            {
                address.itemSize = MapNumbers::ParseDecimal(*itemSize);
            }
            else if (auto bytesize = Attribute(node, "bytesize"))
            {
                const size_t bytes = ByteCount(*bytesize, "bytesize", name);
                // Items are measured in bits here, so a "bytesize" of 4 gives an item size of 32.
                // "item-size" is taken unchanged and wins when both are present.
                address.itemSize = static_cast<int32_t>(8 * bytes);
                SetDataMode(param, bytes, name);
            }
            else
            {
                LogError("[XML] Missing property item size or bytesize for memory param " + name);
                return false;
            }
        }

        // A separate step after the chain because two ways lead to it: an explicit "audio-control"
        // type, and no type at all outside a memory block.
        if (address.type == ParamAddressType::AudioControl)
        {
            if (!readEntityStep())
                return false;
            const std::optional<std::string_view> selector = Attribute(node, "control-selector");
            if (!selector)
            {
                LogError("[XML] Error in audio control " + name +
                         ": if the audio control doesn't target an enpoint, it must have a control-selector.");
                return false;
            }
            address.controlSelector = AudioControlWord(*selector);
            const auto channel = Attribute(node, "channel-number");
            const auto left = Attribute(node, "channel-number-left");
            const auto right = Attribute(node, "channel-number-right");
            // A single "channel-number" wins over the pair and leaves channelRight at -1. The pair
            // counts only when both halves are present.
            if (channel)
            {
                address.channel = MapNumbers::ParseDecimal(*channel);
            }
            else if (left && right)
            {
                address.channel = MapNumbers::ParseDecimal(*left);
                address.channelRight = MapNumbers::ParseDecimal(*right);
            }
            else
            {
                LogError("[XML] Error: audio control " + name +
                         ": missing channel (need channel-number, or channel-number-left and channel-number-right)");
                return false;
            }
        }
        break;
    }
    }

    param.pollFrequency = ReadPollFrequency(node, name);
    param.sendToDevice = ReadSendToDevice(node, name);
    return ReadParamDefinition(targets, node, name, record);
}

bool USBParameterLoader::ReadInternalNode(Targets& targets, const XmlNode& element)
{
    const ElementAttributes node(element);
    if (NameOf(element) == "xmlfile_parameters")
    {
        const std::optional<std::string_view> title = Attribute(node, "title");
        if (!title)
            THROW_TARVEL_EXCEPTION("xmlfile_parameters node havn't any title.");
        const std::optional<std::string_view> fileName = Attribute(node, "filename");
        if (!fileName)
            THROW_TARVEL_EXCEPTION("Node " + std::string(*title) + " havn't filename attribute.");
        // Found on the first include: the file being read is then the top-level one.
        if (targets.boundary.empty())
            targets.boundary = IncludeBoundary(targets.path, Tarvel::Resources::GetInstance()->GetSearchList());
        // The file is read at this point of the document, with the same maps and id counter, so a
        // "next" after this node continues from the last id the included file inserted.
        const std::string included = JoinIncludePath(targets.path, *fileName);
        if (!IncludeStaysWithin(*fileName, included, targets.boundary))
        {
            LogError("[XML] Include of " + std::string(*fileName) + " in " + targets.path +
                     " refused: an included file must be relative and stay inside " + targets.boundary);
            return true;
        }
        // A missing or broken included file is only logged; this file goes on.
        LoadXMLWithin(targets.context, included, targets.usbIds, targets.params, targets.blocks, targets.nextParamId,
                      true, targets.boundary);
        return true;
    }

    RequiredAttribute(node, "name");
    const std::string name = ExpandedName(targets.context, node);

    ParamMap::node_type record = NewRecord();
    USBParameter& param = record.mapped();
    param.internal = true;

    // Absent and false are kept apart so that each flag can have its own default: only
    // "exportableparam" counts as set when it is missing.
    const auto flag = [&](AttributeKey attribute) -> std::optional<bool> {
        const auto* a = node.Find(attribute);
        if (a == nullptr)
            return std::nullopt;
        return ReadBoolAttribute(a, name);
    };
    if (flag("savedinglobalpref").value_or(false))
        param.flags = (param.flags | ParamFlags::SavedInGlobalPref) & ~uint32_t{ParamFlags::SavedInDevicePref};
    // The two preference flags exclude each other, and the later test wins: with both attributes
    // true, the first step sets 0x04 and this one replaces it with 0x08.
    if (flag("savedindevicepref").value_or(false))
        param.flags = (param.flags | ParamFlags::SavedInDevicePref) & ~uint32_t{ParamFlags::SavedInGlobalPref};
    if (flag("loadonlyatinit").value_or(false))
        param.flags |= ParamFlags::LoadOnlyAtInit;
    if (flag("savedinpreset").value_or(false))
        param.flags |= ParamFlags::SavedInPreset;
    if (flag("exportableparam").value_or(true))
        param.flags |= ParamFlags::Exportable;
    if (flag("cascadupdateparam").value_or(false))
        param.flags |= ParamFlags::CascadeUpdate;
    param.sendToDevice = ReadSendToDevice(node, name);

    // Set on the new record's own holder, which starts as a fresh one.
    const auto mappingMin = Attribute(node, "mapping-min");
    const auto mappingMax = Attribute(node, "mapping-max");
    // The mapping has to be complete before ReadParamDefinition runs, because "defaultvalmapped"
    // is converted through it there.
    Tarvel::MappingTools::PotardMappingHolder& mapping = param.mapping;
    // A fresh holder is already linear, the default.
    if (const auto mappingName = Attribute(node, "mapping"))
        mapping.SetMapping(Tarvel::MappingTools::CreatePotardMappingFromName(std::string(*mappingName)));
    mapping.min = mappingMin ? MapNumbers::ParseFloat(*mappingMin) : 0.f;
    mapping.max = mappingMax ? MapNumbers::ParseFloat(*mappingMax) : 1.f;
    mapping.reversed = false;

    return ReadParamDefinition(targets, node, name, record);
}

// The name is the element's, expanded once by the caller.
bool USBParameterLoader::ReadParamDefinition(Targets& targets, const ElementAttributes& attributes,
                                             const std::string& name, ParamMap::node_type& record)
{
    const ElementAttributes& node = attributes;
    const XmlNode& element = attributes.Node();
    SShared& context = targets.context;
    USBParameter& param = record.mapped();
    param.name = name;
    const std::string displayName = ExpandedAttribute(context, node, "display_name", "");
    if (!displayName.empty())
        param.displayName = displayName;

    // A value given a byte size by its address keeps it (and so skips the normalised
    // defaults below); every other value is the number 0 or its normalised default.
    const bool numberValue = param.value.IsNumber();
    param.discrete = false;
    param.items.clear();
    param.unit.clear();

    if (auto valueType = Attribute(node, "valtype"))
    {
        if (auto type = ValueTypeOf(*valueType))
        {
            param.valueType = *type;
            // "defaultval" is read for string parameters only. Numeric defaults come from
            // "defaultvalnorm" or "defaultvalmapped" further down.
            if (*type == ParamValueType::String)
            {
                if (auto defaultText = Attribute(node, "defaultval"))
                {
                    const std::string text = Expanded(context, *defaultText);
                    param.defaultValue.SetBytes(text.data(), text.size());
                }
            }
        }
        else
        {
            TLOG(kUSBParameterLoaderCategory, CLog::Warning,
                 "Unknown valtype (" << *valueType << ") for parameter " << name);
        }
    }

    // Items: a named list of the root, else the element's own.
    const XmlNode* itemSource = &element;
    bool needItems = false;
    if (const XmlNode* reference = FirstElement(element, "item_list"))
    {
        needItems = true;
        const std::string listName = ExpandedName(context, *reference);
        // Only the root of the file being read is searched, so an included file cannot use a list
        // that stands in the file including it.
        for (const XmlNode* list = targets.root->first_node(); list != nullptr; list = list->next_sibling())
        {
            if (!IsElement(*list, "item_list"))
                continue;
            const std::optional<std::string_view> candidate = Attribute(*list, "name");
            // The name in the reference has its constants expanded, while the list's own name is
            // compared as written. The first list with the name is taken.
            if (candidate && *candidate == listName)
            {
                itemSource = list;
                break;
            }
        }
    }
    // This also rejects a list that was found but holds no item. When no list matches, itemSource
    // is still the element itself, so items of its own can stand in for the missing list.
    if (needItems && FirstElement(*itemSource, "item") == nullptr)
    {
        LogError("[XML] Error for node " + name + ": Item list was not found on root node");
        return false;
    }
    size_t itemCount = 0;
    for (const XmlNode* item = itemSource->first_node(); item != nullptr; item = item->next_sibling())
        itemCount += IsElement(*item, "item") ? 1 : 0;
    param.items.reserve(itemCount);
    for (const XmlNode* item = itemSource->first_node(); item != nullptr; item = item->next_sibling())
    {
        if (!IsElement(*item, "item"))
            continue;
        param.items.push_back(Expanded(context, RequiredAttribute(*item, "text")));
        // A single item is enough to make the parameter discrete; its position is then 0, as there
        // is no last index to divide by.
        param.discrete = true;
    }

    if (auto resetable = Attribute(node, "resetable"))
        param.resetable = MapNumbers::ParseFloat(*resetable) > 0.f;

    // The normalised default wins when both are given. The mapped one is in the parameter's own
    // unit: with a linear mapping from 0 to 10, a mapped 5 becomes 0.5. Only the mapped text has
    // its constants expanded.
    const std::optional<std::string_view> normalised = Attribute(node, "defaultvalnorm");
    const std::optional<std::string_view> mapped = Attribute(node, "defaultvalmapped");
    if (normalised)
        param.defaultNormValue = MapNumbers::ParseFloat(*normalised);
    else if (mapped)
        param.defaultNormValue = param.mapping.ToNormalized(MapNumbers::ParseFloatLenient(Expanded(context, *mapped)));
    // Records come here fresh, so a number value is still the 0 it was made with.
    if (numberValue && (normalised || mapped))
        param.value.SetNumber(param.defaultNormValue);

    // "data-size" serves twice: here as the record's size when "datasize" is absent, and in
    // ReadParamData as the length of the value in bytes.
    if (auto dataSize = Attribute(node, "datasize"))
        param.dataSize = MapNumbers::ParseDecimal(*dataSize);
    else if (auto dataSizeDashed = Attribute(node, "data-size"))
        param.dataSize = MapNumbers::ParseDecimal(*dataSizeDashed);
    if (auto singleId = Attribute(node, "singleid"))
        param.singleId = MapNumbers::ParseDecimal(*singleId);
    param.unit = Attribute(node, "unit").value_or(std::string_view());

    // Ids and insertion.
    if (auto paramId = Attribute(node, "paramid"))
    {
        // The parameter's own id wins over a range given on the same element. If the last id
        // inserted was 100, "next" becomes 101.
        const uint32_t id =
            *paramId == "next" ? targets.nextParamId : static_cast<uint32_t>(MapNumbers::ParsePrefixed(*paramId));
        param.id = id;
        if (!InsertParam(targets, name, record, node))
            return false;
        // Moved only after a successful insertion, so a rejected id does not shift the ones that
        // follow. An explicit id sets the counter as well, even to a lower number: after "50" the
        // next one is 51.
        targets.nextParamId = id + 1;
        return true;
    }

    const std::optional<std::string_view> from = Attribute(node, "from_paramid");
    const std::optional<std::string_view> count = Attribute(node, "nb_paramid");
    if (!from || !count)
    {
        LogError("[XML] Error in param ids for node " + name);
        return false;
    }
    const auto first = static_cast<uint32_t>(MapNumbers::ParsePrefixed(*from));
    std::optional<uint32_t> last;
    for (int32_t k = 0; k < MapNumbers::ParseDecimal(*count); ++k)
    {
        // The count comes from the file and has no limit of its own here, so each member is
        // charged to the context's expansion budget.
        context.SpendExpansionBudget();
        // Every member starts from the definition, so members left without an item id or
        // offset get items of their own in the block instead of sharing the first one's.
        ParamMap::node_type member = NewRecord(&param);
        // For a parameter "Gain" with from_paramid 10 and nb_paramid 3 this makes Gain1, Gain2 and
        // Gain3 with the ids 10, 11 and 12, and leaves the counter at 13.
        member.mapped().id = first + static_cast<uint32_t>(k);
        member.mapped().name = name + std::to_string(k + 1);
        const uint32_t id = member.mapped().id;
        // The first member refused ends the range. Members inserted before it stay in the map, and
        // the counter is not advanced.
        if (!InsertParam(targets, name, member, node))
            return false;
        last = id;
    }
    // An empty range inserts nothing and leaves the counter alone.
    if (last)
        targets.nextParamId = *last + 1;
    return true;
}

// Takes the record over when it is inserted: the node moves into the map, the record stays
// where it was made.
bool USBParameterLoader::InsertParam(Targets& targets, const std::string& name, ParamMap::node_type& record,
                                     const ElementAttributes& node)
{
    // A reference into the node, which remains good after the node has moved into the map.
    USBParameter& param = record.mapped();
    const uint32_t id = param.id;
    // Ids mostly come in ascending order: then the end is the place, and no search is needed.
    ParamMap& params = targets.params;
    // The place found here is both the duplicate test and the insertion hint. With ids 1, 2 and 5
    // present, 6 goes straight to the end, while 3 searches and finds 5, the first id not below
    // it.
    auto place = params.end();
    if (!params.empty() && params.rbegin()->first >= id)
        place = params.lower_bound(id);
    // Checked before the block step: a rejected parameter leaves no trace in any block.
    if (place != params.end() && place->first == id)
    {
        LogError("[XML] Error in param ids for node " + name + ": Param Id " + std::to_string(param.id) +
                 " already exists!");
        return false;
    }
    if (!param.internal &&
        (param.address.type == ParamAddressType::Memory || param.address.type == ParamAddressType::Hid))
        AddToMemoryBlock(targets, param);
    // The key can be changed only while the node is outside a map, so this has to come before the
    // insertion.
    record.key() = id;
    USBParameter& inserted = params.insert(place, std::move(record))->second;
    // Applied last, so data written in the map file replaces the normalised default that
    // ReadParamDefinition may have put into the value.
    ReadParamData(node, inserted);
    return true;
}

void USBParameterLoader::AddToMemoryBlock(Targets& targets, USBParameter& param)
{
    // Creates the block when it is the first to ask for it, which is how HID reports get theirs:
    // no element declares them beforehand.
    MemoryBlock& block = targets.blocks[BlockKey::Of(param.address)];
    block.paramIds.push_back(static_cast<int32_t>(param.id));
    // Ids given here start at 1, because the parameter has already been added to the list when its
    // size is taken. Moving the push_back below this line would start them at 0.
    if (param.address.itemId == -1)
        param.address.itemId = static_cast<int32_t>(block.paramIds.size());
    // An item without an offset follows the furthest end so far. Items of 8 and 16 get the offsets
    // 0 and 8 and leave the size at 24; an item placed at 32 with size 8 raises it to 40, where
    // the next automatic one begins.
    if (param.address.itemOffset == -1)
        param.address.itemOffset = static_cast<int32_t>(block.size);
    // The sum is formed in 64 bits, since two large 32-bit numbers from the map could overflow a
    // signed addition.
    const auto end = static_cast<uint32_t>(static_cast<int64_t>(param.address.itemOffset) + param.address.itemSize);
    // The larger of the two, so an item placed explicitly inside the range already covered does
    // not shrink the block.
    block.size = std::max(block.size, end);
}

void USBParameterLoader::ReadParamData(const ElementAttributes& node, USBParameter& param)
{
    const std::optional<std::string_view> dataSize = Attribute(node, "data-size");
    const std::optional<std::string_view> data = Attribute(node, "data");
    // With neither attribute the value stays what the definition made it: a number, or bytes of
    // the size given by the address.
    if (!dataSize && !data)
        return;
    std::string bytes(data.value_or(std::string_view()));
    const size_t size = dataSize ? ByteCount(*dataSize, "data-size", param.name) : 0;
    // "data-size" is a minimum length, not a limit: "ab" with size 4 becomes "ab" and two zero
    // bytes, while data longer than the size is kept whole. A size without data gives that many
    // zero bytes.
    if (bytes.size() < size)
        bytes.resize(size, '\0');
    param.value.SetBytes(bytes.data(), bytes.size());
}

} // namespace Tarvel::Baltaro
