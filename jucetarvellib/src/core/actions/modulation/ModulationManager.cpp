/*
 * Runs a modulation matrix in which each pair of source and destination owns one cell in a block
 * of parameters, and lets a few widgets show and edit those cells. Create reads the XML into an
 * attributes record, builds the manager from it, and then adds the group slots and signals. After
 * that, parameter changes, hovers, clicks and slots all lead to ShowSrc or ShowDest, which rebind
 * widgets to the cells of one source or one destination. The manager reads and writes cells
 * through its own parameter entries, moving an entry to the wanted cell first. A selected source
 * and a selected destination exclude each other, and hovering only previews. Inside the code
 * indices start at 0, while parameters and signals use index + 1 and keep 0 for none.
 */
#include "core/actions/modulation/ModulationManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "core/actions/dispatch/SignalDispatcher.h"
#include "core/binding/ModulationManagerDest.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "core/widgets/windows/ModalMenu.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/AttributeReadLog.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "math/mapping/PotardMappingHolder.h"
#include "core/widgets/buttons/ButtonControlled.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr const char* kSourcePath = "jucetarvellib/src/actions/ModulationManager";
// Delay between a hover event and the display update. Starting a running timer again resets its
// countdown, so leaving one widget and entering its neighbour within this time gives one update
// instead of two.
constexpr int kHoverMs = 50;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
// Marks a colour that was not given. Create therefore refuses this exact value in the XML, since
// it could not be told apart from a missing attribute.
const juce::Colour kUnsetColour{0x00FFFFFFu};

// One countdown for each kind of preview: a source on the destinations, a destination on the
// source widgets, and one source on one destination. They are separate so that restarting one
// leaves the others pending.
enum Timer : int
{
    kSrcTimer = 0,
    kDestTimer = 1,
    kSrcOnDestTimer = 2,
};

[[noreturn]] void ModulationManagerFail(const std::string& message)
{
    throw CException(message, kSourcePath, 0);
}

// The names go with the parameters of the list by position, so their order has to agree with the
// entry constants such as kFirstAmount and kCurrentModSrc. Reordering one side alone would attach
// the wrong parameters.
const std::vector<std::string>& EntryTitles()
{
    static const std::vector<std::string> titles{
        "first-amount",        "current-mod-src", "current-mod-dest",       "first-activated",
        "first-dest-assigned", "first-sidechain", "first-sidechain-amount", "first-sidechain-activated"};
    return titles;
}

// The leading decimal digits of the text; 0 when there are none.
int32_t ModulationManagerLeadingInt(const std::string& text)
{
    // The clamp comes before the cast, so an oversized number ends at the limit instead of
    // wrapping: "3000000000" gives 2147483647.
    const std::optional<int64_t> value = LeadingInteger(text);
    return value ? static_cast<int32_t>(std::clamp<int64_t>(*value, std::numeric_limits<int32_t>::min(), kIntMax)) : 0;
}

// Counts elements only. Text or comments between the tags do not make a node a parent, so an
// indented but otherwise empty node has no children here.
bool HasChildElement(const rapidxml::xml_node<>& node)
{
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, std::string(separators));
    return pieces;
}

// Every occurrence of a list attribute on the node, constants expanded, cut at ",".
template <typename Callback>
void ForEachListName(const rapidxml::xml_node<>& node, const char* attribute, const SShared& context, Callback callback)
{
    // The same attribute may appear more than once on a node, and the names of all occurrences are
    // passed on in document order.
    for (const rapidxml::xml_attribute<>* a = node.first_attribute(attribute); a != nullptr;
         a = a->next_attribute(attribute))
    {
        AttributeReadLog::Note(&node, a);
        for (const std::string& name : Split(context.ExpandConstants(std::string(ValueOf(*a))), ","))
            callback(name);
    }
}

// Checked cast for a looked-up widget. A null component fails the cast as well, so the caller gets
// a usable pointer or an exception, never null.
template <typename T>
T* TypedComponent(SmartComponent* component, const std::string& name, const std::string& manager,
                  const std::string& hint)
{
    if (auto* typed = dynamic_cast<T*>(component))
        return typed;
    ModulationManagerFail("[" + manager + "] Mandatory component " + name + " has wrong type. " + hint);
}

// Reads the declaration into the attributes record.
class DeclarationReader
{
public:
    DeclarationReader(ModulationManagerAttributes& attributes, SShared& context, const std::string& name)
        : m_attributes(attributes)
        , m_context(context)
        , m_name(name)
    {
    }

    void ReadChildNode(const rapidxml::xml_node<>& child)
    {
        const std::string_view tag = NameOf(child);
        // The running count is the index of the new node: the first dest gets 0, the second 1. The
        // order of nodes in the XML thus decides which parameter cells belong to them, and moving
        // a node changes its cells.
        if (tag == "dest")
            ReadDestNode(child, m_attributes.destCount++);
        else if (tag == "src")
            ReadSrcNode(child, m_attributes.srcCount++);
        else if (tag == "misc")
            ReadMisc(child);
    }

private:
    SmartComponent* Lookup(const std::string& name) const { return m_context.GetRequiredComponent(name, m_name, {}); }

    void ReadSrcNode(const rapidxml::xml_node<>& node, uint64_t src)
    {
        // Tells which parameter entry of each sc-amount widget is to be rebound. The other source
        // widgets use their entry 0.
        const int32_t scIndex =
            GetIntAttribute("sc-amount-param-index", &node, nullptr, 0, m_context.doubleConstants, kIntMax);
        const int32_t group = GetIntAttribute("group", &node, nullptr, 0, m_context.doubleConstants, kIntMax);
        ForEachListName(node, "title", m_context, [&](const std::string& name) {
            auto* button = TypedComponent<ButtonControlled>(Lookup(name), name, m_name, "Must be a ButtonControlled.");
            m_attributes.srcTitles.push_back({src, button, group});
        });
        ForEachListName(node, "amount", m_context, [&](const std::string& name) {
            // The same object is kept in two forms: as a component, whose pointer can be tested
            // later for deletion, and as a view, through which its parameter entries are rebound.
            SmartComponent* component = Lookup(name);
            auto* view = dynamic_cast<IViewControlled*>(component);
            if (view == nullptr)
                ModulationManagerFail(m_name + ": Amount Component " + name + " doesn't control a parameter.");
            m_attributes.srcAmounts.push_back({src, component, view, 0});
        });
        // Shared reader for the three optional widget lists. They differ only in the attribute
        // name, the target list and the widget entry that will be rebound.
        const auto views = [&](const char* attribute, std::vector<ModulationManagerAttributes::SrcView>& list,
                               int32_t entry) {
            ForEachListName(node, attribute, m_context, [&](const std::string& name) {
                SmartComponent* component = Lookup(name);
                auto* view = TypedComponent<IViewControlled>(component, name, m_name, "Must be a IViewControlled.");
                list.push_back({src, component, view, entry});
            });
        };
        views("sc-amount", m_attributes.sidechainAmounts, scIndex);
        views("sidechain", m_attributes.sidechains, 0);
        views("activated", m_attributes.activated, 0);
        if (const rapidxml::xml_attribute<>* a = FindAttribute(node, "only-assign-to-groups"))
        {
            const std::string text = m_context.ExpandConstants(std::string(ValueOf(*a)));
            // An empty value records no restriction, just as if the attribute were absent. A value
            // of "1,4" limits the source to destinations that belong to group 1 or group 4.
            if (!text.empty())
            {
                ModulationManagerAttributes::AssignRestriction restriction{src, {}};
                for (const std::string& piece : Split(text, ","))
                    restriction.groups.push_back(ModulationManagerLeadingInt(piece));
                m_attributes.assignRestrictions.push_back(std::move(restriction));
            }
        }
    }

    void ReadDestNode(const rapidxml::xml_node<>& node, uint64_t dest)
    {
        const bool hasAttributes = node.first_attribute() != nullptr;
        const bool hasChildren = HasChildElement(node);
        // A dest node is either a leaf that names its widgets or a plain container. The mix is
        // refused, because the container branch below looks only at children and the leaf branch
        // only at attributes.
        if (hasAttributes && hasChildren)
            ModulationManagerFail("[ModulationManager]" + m_name +
                                  ": <dest/> nodes should either have attibutes or child nodes, but not both.");
        // The children receive the index of their container, so several nested dest nodes describe
        // different widgets of one and the same destination. They do not raise destCount, which
        // only counts the outer nodes.
        if (!hasAttributes)
        {
            UIBuilderUtils::ExpandNode(
                &node, m_context, "dest", [&](const rapidxml::xml_node<>& child) { ReadDestNode(child, dest); },
                UIBuilderUtils::ExpandFlags::NoFlags);
            return;
        }
        const bool onlyOne =
            GetBoolAttributeOrDefault("only-one-src", &node, nullptr, false, m_context.doubleConstants);
        for (const rapidxml::xml_attribute<>* a = node.first_attribute("title"); a != nullptr;
             a = a->next_attribute("title"))
        {
            AttributeReadLog::Note(&node, a);
            const std::string text = m_context.ExpandConstants(std::string(ValueOf(*a)));
            // One semicolon switches the whole value to semicolon separation, and commas then stay
            // inside the names. "a,b" gives two names, while "a,b;c" gives "a,b" and "c".
            for (const std::string& name : Split(text, text.find(';') != std::string::npos ? ";" : ","))
                ReadDestTitle(name, node, dest, onlyOne);
        }
        ForEachListName(node, "select", m_context, [&](const std::string& name) {
            SmartComponent* component = Lookup(name);
            // A component may serve one destination in one role only. Both maps are tested here
            // and in ReadDestTitle, because titles and selects can be declared in either order
            // across nodes. Later lookups rely on it: they search titleMap first and look into
            // selectMap only on a miss.
            const bool inserted =
                m_attributes.selectMap.emplace(component, ModulationManagerAttributes::DestSelect{dest, component})
                    .second;
            if (!inserted || m_attributes.titleMap.count(component) != 0)
                ModulationManagerFail(m_name + ": Component " + name + " already used in another select or in a title");
        });
    }

    void ReadDestTitle(const std::string& name, const rapidxml::xml_node<>& node, uint64_t dest, bool onlyOne)
    {
        SmartComponent* component = Lookup(name);
        const bool inserted = m_attributes.titleMap.emplace(component, ModulationManagerAttributes::DestTitle{}).second;
        if (!inserted || m_attributes.selectMap.count(component) != 0)
            ModulationManagerFail(m_name + ": title Component " + name +
                                  " already used in another select or in another title");
        ModulationManagerAttributes::DestTitle& record = m_attributes.titleMap[component];
        record.dest = dest;
        record.component = component;
        // A destination title needs two interfaces on the same widget: one to rebind its parameter
        // entries and one that tells which entry holds the modulation amount. Both are checked
        // here, so later code uses the pointers as long as the record exists.
        record.view = dynamic_cast<IViewControlled*>(component);
        if (record.view == nullptr)
            ModulationManagerFail(m_name + ": Component " + name + " doesn't control a parameter.");
        record.destination = dynamic_cast<ModulationManagerDest*>(component);
        if (record.destination == nullptr)
            ModulationManagerFail(m_name + ": Component " + name + " doesn't have a parameter for modulation amount.");
        record.destination->SetDestIndex(dest);
        record.onlyOneSrc = onlyOne;
        if (const rapidxml::xml_attribute<>* a = FindAttribute(node, "group"))
        {
            const std::string text = m_context.ExpandConstants(std::string(ValueOf(*a)));
            if (!text.empty())
            {
                std::vector<std::string> pieces = Split(text, ",");
                if (pieces.size() > 3)
                    ModulationManagerFail(m_name + ": dests are currently limited to " + "3" + " groups maximum.");
                // Missing groups are filled with 0, so "5" becomes 5, 0, 0 and "5,6" becomes 5, 6,
                // 0. The record has room for exactly three, which is why a longer list is refused
                // above instead of being cut.
                pieces.resize(3, "0");
                for (size_t i = 0; i < 3; ++i)
                    record.groups[i] = ModulationManagerLeadingInt(pieces[i]);
            }
        }
    }

    void ReadMisc(const rapidxml::xml_node<>& node)
    {
        const std::string title = m_context.GetRequiredStringAttribute("title", &node, nullptr, m_name);
        const int32_t group =
            GetRequiredIntAttribute("group", &node, nullptr, m_context.doubleConstants, m_name, kIntMax);
        // Misc components take no part in modulation. They are kept only as extra members for the
        // group slots and group signals.
        for (const std::string& name : Split(title, ","))
            m_attributes.miscTitles.push_back({Lookup(name), group});
    }

    // These are references to the arguments and locals of Create, so a reader must not outlive
    // that call.
    ModulationManagerAttributes& m_attributes;
    SShared& m_context;
    const std::string& m_name;
};

// Each piece is evaluated as an arithmetic expression with the constants of the context, so "2+1"
// names group 3. The group lists of dest nodes are read differently: there only the leading
// integer of each piece counts.
std::vector<int32_t> ReadGroupList(const std::string& text, const SShared& context)
{
    std::vector<int32_t> groups;
    for (const std::string& piece : Split(text, ","))
        groups.push_back(TruncateToInt32(ArithmeticExpression::Evaluate(piece, context.doubleConstants)));
    return groups;
}
} // namespace

int ShowModulationMenu(const juce::PopupMenu& menu, juce::Component* target)
{
    return ShowMenuModally(menu, target);
}

// ---- Creation ----------------------------------------------------------------------------------

ModulationManager* ModulationManager::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                             SShared& context)
{
    ParametersAttributes params = GetParametersAttributes(node, name, context, "param");
    ModulationManagerAttributes attributes;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    for (const char* colourName : {"src-color-assigned", "src-color-default"})
    {
        const rapidxml::xml_attribute<>* a = GetAttribute(colourName, &node, style);
        if (a == nullptr)
            continue;
        const juce::Colour colour = TColour::GetColourAttribute(a, context);
        // Accepting this value would make the test on coloursSet below treat the given colour as
        // absent.
        if (colour == kUnsetColour)
            throw CException("Cannot use transparentwhite colour for attribute " + std::string(colourName) +
                                 " on component " + std::string(NameOf(node)) + "as it is the default value",
                             "Tarvel::JuceTarvelLib::ModulationManager::Create", __LINE__);
        (std::string_view(colourName) == "src-color-assigned" ? attributes.assignedColour : attributes.defaultColour) =
            colour;
    }
    // One given colour is enough to switch on the recolouring of the source titles.
    attributes.coloursSet = attributes.assignedColour != kUnsetColour || attributes.defaultColour != kUnsetColour;
    if (params.paramIds.size() < 2)
        ModulationManagerFail(
            name + ": ModulationManager requires at least 2 parameters: first mod amount and current mod src");
    attributes.hoverOnSrc = GetBoolAttributeOrDefault("hover-on-src", &node, style, false, context.doubleConstants);
    attributes.signalAssignedToDst =
        GetBoolAttributeOrDefault("signal-assigned-to-dst", &node, style, false, context.doubleConstants);
    attributes.allowRemovePopup =
        GetBoolAttributeOrDefault("allow-rm-popup", &node, style, false, context.doubleConstants);

    DeclarationReader reader(attributes, context, name);
    // Node children are read before style children, and both share the same counters. The counts
    // taken in between show whether the style added more.
    UIBuilderUtils::ForEachChildNode(&node, context,
                                     [&](const rapidxml::xml_node<>& child) { reader.ReadChildNode(child); });
    const uint64_t nodeDests = attributes.destCount;
    const uint64_t nodeSrcs = attributes.srcCount;
    if (style != nullptr)
    {
        UIBuilderUtils::ForEachChildNode(style, context,
                                         [&](const rapidxml::xml_node<>& child) { reader.ReadChildNode(child); });
        // A style may supply the destinations or the node may, but not both. With 2 in the node
        // and 1 in the style the count goes from 2 to 3 and creation fails. Sources are checked
        // separately, so a node with its own sources can still take its destinations from the
        // style.
        if (nodeDests > 0 && attributes.destCount > nodeDests)
            ModulationManagerFail(
                name + ": can't have dest nodes in the predefined-style if there are dests in the modulationmanager "
                       "node. (the order would be ambiguous)");
        if (nodeSrcs > 0 && attributes.srcCount > nodeSrcs)
            ModulationManagerFail(
                name + ": can't have src nodes in the predefined-style if there are srcs in the modulationmanager "
                       "node. (the order would be ambiguous)");
    }

    // The slot and signal nodes can only be read once the manager exists, because they register on
    // it and collect their members from its lists. The unique_ptr destroys the manager if one of
    // these nodes throws; on success the caller takes ownership.
    auto manager =
        std::make_unique<ModulationManager>(name, context.parameterControllerGenerator, std::move(params), attributes);
    UIBuilderUtils::ExpandNode(
        &node, context, "slot", [&](const rapidxml::xml_node<>& child) { manager->ReadSlotNode(child, context); },
        UIBuilderUtils::ExpandFlags::NoFlags);
    UIBuilderUtils::ExpandNode(
        &node, context, "signal", [&](const rapidxml::xml_node<>& child) { manager->ReadSignalNode(child, context); },
        UIBuilderUtils::ExpandFlags::NoFlags);
    return manager.release();
}

ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     ParametersAttributes params, const ModulationManagerAttributes& attributes)
    : ISmartComponentListener(name)
    , IViewControlledWithParamList(generator, nullptr,
                                   ParamListSpec::WithParamNames(ParamListSpec(std::move(params)), EntryTitles()))
    , ModulationManagerAttributes(attributes)
{
    Construct();
}

// Wires the manager in an order that matters: first the table and the block start ids, then slots
// and signals, then the checks and widget connections, and last the first display. A mismatch
// between XML and parameters throws, so no half-wired manager is returned.
void ModulationManager::Construct()
{
    const std::string& name = GetListenerName();
    destTable.assign(destCount, nullptr);
    // The table gives direct access by destination index. Its pointers refer to the records in the
    // manager's own copy of titleMap, so they are taken here and have to be cleared before a
    // record is erased. A destination without a title keeps null, which the readers of the table
    // test for.
    for (auto& [component, record] : titleMap)
        if (record.dest < destTable.size())
            destTable[record.dest] = &record;
    // Stays false as long as nothing can restrict an assignment, which lets CanAssign answer
    // without reading a cell. LockSrc switches it on later.
    mRestrictionsActive = !assignRestrictions.empty();
    mLocks.assign(srcCount, 0);
    RequireParam(name, kCurrentModSrc);
    RequireParam(name, kFirstAmount);
    // The starts of the parameter blocks are saved now because Cell moves the manager's entries to
    // other cells. After the first such move EntryId(kFirstAmount) no longer gives the start of
    // the block. An id of -1 stands for a block that is not in use.
    mFirstAmountId = EntryId(kFirstAmount);
    mFirstActivatedId = EntryId(kFirstActivated);
    mFirstSidechainId = EntryId(kFirstSidechain);
    mFirstSidechainAmountId = EntryId(kFirstSidechainAmount);
    mFirstSidechainActivatedId = EntryId(kFirstSidechainActivated);

    RegisterSignal("FocusedSrc", &mFocusedSrc);
    RegisterSignal("HoveredDest", &mHoveredDestSignal);
    RegisterSlot<void()>("NotifyFocusedSrc", std::function<void()>([this] {
                             // A hovered source wins over the selected one. With source 2 selected
                             // and source 0 hovered the signal carries 1; with neither it carries
                             // 0.
                             mFocusedSrc(static_cast<int>(mHoveredSrc != kNone   ? mHoveredSrc + 1
                                                          : mCurrentSrc != kNone ? mCurrentSrc + 1
                                                                                 : 0));
                         }));
    RegisterSlot<void()>("UnselectModSrc",
                         std::function<void()>([this] { SetParamValue(EntryId(kCurrentModSrc), 0.0f, true); }));
    // The connected widgets send the id of the parameter they are bound to at that moment. Since
    // ShowDest rebinds them, the id and not the widget tells which source and destination changed.
    RegisterSlot<void(int, float)>("SrcAmountChanged", std::function<void(int, float)>([this](int id, float value) {
                                       OnSrcAmountChanged(id, value);
                                   }));
    RegisterSlot<void(int, float)>("SrcSCAmountChanged", std::function<void(int, float)>([this](int id, float) {
                                       OnSidechainChanged(mFirstSidechainAmountId, id);
                                   }));
    RegisterSlot<void(int, float)>("SrcSCChanged", std::function<void(int, float)>([this](int id, float) {
                                       OnSidechainChanged(mFirstSidechainId, id);
                                   }));
    RegisterSlot<void(int, int)>("LockSrc", std::function<void(int, int)>([this](int src, int state) {
                                     // The index comes from outside through a slot, so it is
                                     // checked before it is used on mLocks, which has one flag for
                                     // each source.
                                     if (src < 0 || static_cast<uint64_t>(src) >= srcCount)
                                     {
                                         TLOG("param", CLog::Error,
                                              GetListenerName()
                                                  << ": LockSrc of source " << src << " outside the sources, ignored.");
                                         return;
                                     }
                                     mRestrictionsActive = true;
                                     const uint8_t flag = state > 0 ? 1 : 0;
                                     const bool changed = mLocks[static_cast<size_t>(src)] != flag;
                                     mLocks[static_cast<size_t>(src)] = flag;
                                     // Only the selected source is redrawn, and only on a real
                                     // change. The lock of another source takes effect the next
                                     // time that source or a destination is shown.
                                     if (changed && src == mCurrentSrc)
                                         ShowSrc(src);
                                 }));
    if (signalAssignedToDst)
    {
        RegisterSignal("SrcAssignedToCurrentDst", &mSrcAssignedToCurrentDst);
        RegisterSignal("AtLeastOneSrcAssignedToCurrentDst", &mAtLeastOneSrcAssignedToCurrentDst);
    }
    RegisterSlot<void(int)>("SetCurrentSrcHovered", std::function<void(int)>([this](int src) {
                                // An index outside the sources, such as -1, ends the hover set
                                // through this slot. It is stored apart from the mouse hover, so
                                // neither of the two can cancel the other.
                                mSlotHoveredSrc = src >= 0 && static_cast<uint64_t>(src) < srcCount ? src : kNone;
                                startTimer(kSrcTimer, kHoverMs);
                            }));

    const auto valueCount = [this](size_t entry) {
        const IParameterController* controller = GetEntries()[entry].controller.get();
        return controller != nullptr ? static_cast<int64_t>(controller->GetNumValues()) : int64_t{0};
    };
    const int64_t srcValues = valueCount(kCurrentModSrc);
    // The parameter needs one value more than there are sources, because value 0 means none: 4
    // sources need 5 values. With another count the steps worked out by stateOn would select the
    // wrong source.
    if (srcValues != static_cast<int64_t>(srcCount) + 1)
        ModulationManagerFail(name + ": modulationmanager has " + std::to_string(srcCount) +
                              " sources, but the param for current mod source has " + std::to_string(srcValues) +
                              " discrete values. It should have " + std::to_string(srcCount + 1) +
                              " values. (counting the value 0 for no src)");
    const int64_t destValues = Declared(kCurrentModDest) ? valueCount(kCurrentModDest) : 0;
    if (Declared(kCurrentModDest) && destValues != static_cast<int64_t>(destCount) + 1)
        ModulationManagerFail(name + ": modulationmanager has " + std::to_string(destCount) +
                              " destinations, but the param for current mod dest has " + std::to_string(destValues) +
                              " discrete values. It should have " + std::to_string(destCount + 1) +
                              " values. (counting the value 0 for no dest)");

    // Gives the normalized value that selects an index, the counterpart of SelectedIndex. With 5
    // values, index 1 is value 2 and gives 2 / 4 = 0.5. A parameter with a single value would
    // divide by zero and gets 0 instead.
    const auto stateOn = [](uint64_t index, int64_t values) {
        return values - 1 == 0 ? 0.0f : static_cast<float>(index + 1) / static_cast<float>(values - 1);
    };
    for (const SrcTitle& title : srcTitles)
    {
        ButtonControlled* button = title.button.getComponent();
        // The on value set below is a step of the current-mod-src parameter and would mean
        // something else on a button that controls another one.
        if (button->GetParamIdFromIdx(size_t{0}) != EntryId(kCurrentModSrc))
            ModulationManagerFail(name + ": src " + std::to_string(title.src) + ": component " +
                                  button->getName().toStdString() + " should be a buttoncontrolled" +
                                  " connected to the current-mod-src param.");
        button->onValue = stateOn(title.src, srcValues);
        if (hoverOnSrc)
            AddListener(button, this);
    }
    for (const SrcView& amount : srcAmounts)
    {
        if (!SignalConnector(amount.component.getComponent(), this)
                 .ConnectSignalToSlot("ParameterValueChangedWithParamId", "SrcAmountChanged"))
            ModulationManagerFail(
                "ModulationManager: Src Amount component should have a signal ParameterValueChangedWithParamId");
        // Unlike the titles, amount widgets are listened to even without hover-on-src, because
        // hovering one previews its source while a destination is selected.
        AddListener(amount.component.getComponent(), this);
    }
    const auto connect = [this](const std::vector<SrcView>& list, const char* slot, const char* message) {
        for (const SrcView& widget : list)
            if (SmartComponent* component = widget.component.getComponent())
                if (!SignalConnector(component, this).ConnectSignalToSlot("ParameterValueChangedWithParamId", slot))
                    ModulationManagerFail(message);
    };
    if (Declared(kFirstSidechainAmount))
        connect(sidechainAmounts, "SrcSCAmountChanged",
                "ModulationManager: Src SC Amount component should have a signal ParameterValueChangedWithParamId");
    if (Declared(kFirstSidechain))
        connect(sidechains, "SrcSCChanged",
                "ModulationManager: Src Amount component should have a signal ParameterValueChangedWithParamId");
    if (Declared(kFirstActivated))
        connect(activated, "SrcSCAmountChanged",
                "ModulationManager: Src Activated component should have a signal ParameterValueChangedWithParamId");
    for (auto& [component, record] : titleMap)
    {
        // Titles are listened to for two reasons: the hover preview, and the click that clears the
        // other sources when only one is allowed.
        if (hoverOnSrc || record.onlyOneSrc)
            AddListener(component, this);
        // There is one such parameter for each destination, not for each cell, so the index is
        // simply added: a first id of 200 and destination 3 give 203.
        if (Declared(kFirstDestAssigned) && record.destination->GetAssignedIndex() >= 0)
            Rebind(*record.view, record.destination->GetAssignedIndex(),
                   EntryId(kFirstDestAssigned) + static_cast<int32_t>(record.dest));
    }
    if (Declared(kCurrentModDest))
        for (auto& [component, select] : selectMap)
        {
            // A select widget may be of another type. It then gets no on value but still reacts to
            // hovering and to the right click.
            if (auto* button = dynamic_cast<ButtonControlled*>(component))
            {
                if (button->GetParamIdFromIdx(size_t{0}) != EntryId(kCurrentModDest))
                    ModulationManagerFail(name + ": dest " + std::to_string(select.dest) + ": 'select' component " +
                                          component->getName().toStdString() + " should be a buttoncontrolled" +
                                          " connected to the current-mod-dest param.");
                button->onValue = stateOn(select.dest, destValues);
            }
            AddListener(component, this);
        }
    // Brings the display in line with the stored selection. It runs last because it uses the
    // table, the block ids and the widget lists prepared above.
    UpdateViewFromModel(EntryId(kCurrentModSrc));
    if (Declared(kCurrentModDest))
        UpdateViewFromModel(EntryId(kCurrentModDest));
}

ModulationManager::~ModulationManager()
{
    // Timers stop first, so that no callback can reach a manager that is being taken apart.
    for (int id : {kSrcTimer, kDestTimer, kSrcOnDestTimer})
        stopTimer(id);
    // The dispatchers hold connections to this manager's slots: they go first.
    mDispatchers.clear();
}

// ---- Cells -------------------------------------------------------------------------------------

int32_t ModulationManager::GetCellParamId(int32_t firstId, uint64_t src, uint64_t dest) const
{
    if (firstId == -1)
        return -1;
    if (src >= srcCount)
    {
        TLOG("param", CLog::Error, "ModulationManager: out of range src index.");
        return -1;
    }
    if (dest >= destCount)
    {
        TLOG("param", CLog::Error, "ModulationManager: out of range dest index.");
        return -1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(firstId) +
                                static_cast<uint32_t>(dest) * static_cast<uint32_t>(srcCount) +
                                static_cast<uint32_t>(src));
}

// Moves one parameter entry of a widget to another parameter and refreshes the widget from it.
// Cell uses it on the manager itself as well.
void ModulationManager::Rebind(IViewControlled& view, int32_t entry, int32_t id)
{
    // A cell that does not exist leaves the entry as it is: dropping its controller would
    // leave the widget without a value to show.
    if (entry < 0 || static_cast<size_t>(entry) >= view.GetParamCount() || id == -1)
        return;
    view.SetParamId(static_cast<size_t>(entry), id);
    view.SetParamIdForIndex(entry, id);
    view.UpdateViewFromModel(id);
}

// Gives access to any cell through a single entry of the manager, which is moved only when it is
// not already there. Use the returned controller before asking for another cell through the same
// entry, since that call moves the entry. The result is null when the cell does not exist.
IParameterController* ModulationManager::Cell(size_t entry, int32_t firstId, uint64_t src, uint64_t dest)
{
    const int32_t id = GetCellParamId(firstId, src, dest);
    if (id == -1 || entry >= GetParamCount())
        return nullptr;
    if (EntryId(entry) != id)
        Rebind(*this, static_cast<int32_t>(entry), id);
    return GetEntries()[entry].controller.get();
}

void ModulationManager::WriteCell(size_t entry, int32_t firstId, uint64_t src, uint64_t dest, float value)
{
    // The call to Cell is what makes EntryId(entry) the id of the wanted cell. Without it the
    // value would go to whichever cell was used last.
    if (Cell(entry, firstId, src, dest) != nullptr)
        SetParamValue(EntryId(entry), value, false);
}

void ModulationManager::WriteEntry(size_t entry, float value, bool notify)
{
    if (Declared(entry))
        SetParamValue(EntryId(entry), value, notify);
}

// Falls back to the neutral amount when there is no such cell, so callers that compare with
// neutral see the source as not assigned.
float ModulationManager::GetAmount(uint64_t src, uint64_t dest)
{
    const IParameterController* cell = Cell(kFirstAmount, mFirstAmountId, src, dest);
    return cell != nullptr ? cell->GetNormalizedValue() : NeutralAmountOf(dest);
}

int64_t ModulationManager::SelectedIndex(size_t entry)
{
    const IParameterController* controller = entry < GetParamCount() ? GetEntries()[entry].controller.get() : nullptr;
    if (controller == nullptr)
        return 0;
    const int64_t values = controller->GetNumValues();
    if (values < 1)
        return 0;
    // Splits the range 0 to 1 into equal parts. With 5 values, 0.5 gives 2.5 and thus index 2,
    // while 1.0 gives 5 and needs the clamp to become 4. A value that is not finite counts as 0,
    // because converting it to an integer would be undefined.
    const float v = controller->GetNormalizedValue();
    const double product = static_cast<double>(values) * static_cast<double>(std::isfinite(v) ? v : 0.0f);
    return std::clamp<int64_t>(static_cast<int64_t>(product), 0, values - 1);
}

// The amount at which a destination counts as not modulated. Its title widget decides it; without
// one, the middle of the range is used.
float ModulationManager::NeutralAmountOf(uint64_t dest) const
{
    if (dest < destTable.size() && destTable[dest] != nullptr && destTable[dest]->destination != nullptr &&
        destTable[dest]->component != nullptr)
        return destTable[dest]->destination->GetNeutralAmount();
    return 0.5f;
}

// Reverses GetCellParamId. With first id 100 and 4 sources, id 109 has offset 9, so destination 9
// / 4 = 2 and source 9 % 4 = 1. An id outside the block returns false and leaves src and dest
// untouched.
bool ModulationManager::DecodeCell(int32_t firstId, int32_t id, uint64_t& src, uint64_t& dest) const
{
    if (firstId == -1)
        return false;
    // The comparison is done unsigned, and the lower bound is tested first so that the subtraction
    // cannot wrap.
    const uint32_t first = static_cast<uint32_t>(firstId);
    const uint32_t value = static_cast<uint32_t>(id);
    if (value < first || static_cast<uint64_t>(value - first) >= srcCount * destCount)
        return false;
    dest = (value - first) / srcCount;
    src = (value - first) % srcCount;
    return true;
}

// ---- Selection and display ---------------------------------------------------------------------

void ModulationManager::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (id == EntryId(kCurrentModSrc))
    {
        const int64_t k = SelectedIndex(kCurrentModSrc);
        mCurrentSrc = k == 0 ? kNone : k - 1;
        ShowSrc(mCurrentSrc);
        // Selecting a source clears the selected destination, and the branch below does the
        // reverse. Should the write come back into this method, it finds value 0 there and writes
        // nothing more, so the two branches cannot keep calling each other.
        if (mCurrentSrc != kNone && mCurrentDest != kNone && Declared(kCurrentModDest))
            WriteEntry(kCurrentModDest, 0.0f, true);
        mFocusedSrc(static_cast<int>(mCurrentSrc + 1));
    }
    else if (id == EntryId(kCurrentModDest))
    {
        const int64_t k = SelectedIndex(kCurrentModDest);
        mCurrentDest = k == 0 ? kNone : k - 1;
        ShowDest(mCurrentDest);
        if (mCurrentDest != kNone)
        {
            // A selection replaces the hover preview, so the remembered hover and its pending
            // timer are dropped.
            mHoveredDest = kNone;
            stopTimer(kDestTimer);
            if (mCurrentSrc != kNone)
                WriteEntry(kCurrentModSrc, 0.0f, true);
        }
    }
}

// Puts one source on the destination titles by binding each to its amount cell for that source.
// With onlyDest the work is limited to the titles of one destination. Without a source the titles
// keep their last binding and only stop being editable.
void ModulationManager::ShowSrc(int64_t src, int64_t onlyDest)
{
    for (auto& [component, record] : titleMap)
    {
        if (onlyDest != kNone && record.dest != static_cast<uint64_t>(onlyDest))
            continue;
        if (record.component == nullptr || record.destination == nullptr)
            continue;
        if (src == kNone)
        {
            record.destination->SetModulationEditable(false);
            continue;
        }
        const auto s = static_cast<uint64_t>(src);
        Rebind(*record.view, record.destination->GetModAmountIndex(), GetCellParamId(mFirstAmountId, s, record.dest));
        if (mFirstActivatedId != -1 && record.destination->GetModActivatedIndex() != -1)
            Rebind(*record.view, record.destination->GetModActivatedIndex(),
                   GetCellParamId(mFirstActivatedId, s, record.dest));
        // Editing is allowed for each title on its own, since one source may be permitted on some
        // destinations and barred from others.
        record.destination->SetModulationEditable(CanAssign(s, record));
    }
}

void ModulationManager::ColourSrcTitles(uint64_t src, juce::Colour colour)
{
    for (const SrcTitle& title : srcTitles)
        if (title.src == src)
            if (ButtonControlled* button = title.button.getComponent())
            {
                button->SetBackgroundColourInactive(colour);
                button->SetBackgroundColourActive(colour);
                button->repaint();
            }
}

// The counterpart of ShowSrc: binds the source widgets to their cells on one destination, colours
// the source titles and reports which sources are in use. It serves both the selection and the
// hover preview.
void ModulationManager::ShowDest(int64_t dest)
{
    // Reports a destination only while it is a preview. As soon as one is selected the signal
    // carries 0, whatever lies under the mouse.
    mHoveredDestSignal(mHoveredDest != kNone && mCurrentDest == kNone ? static_cast<int>(mHoveredDest + 1) : 0);
    if (dest == kNone)
    {
        if (coloursSet)
            for (uint64_t i = 0; i < srcCount; ++i)
                ColourSrcTitles(i, defaultColour);
        if (signalAssignedToDst)
            for (uint64_t i = 0; i < srcCount; ++i)
                mSrcAssignedToCurrentDst(0, static_cast<int>(i));
        return;
    }
    const auto d = static_cast<uint64_t>(dest);
    if (d >= destTable.size() || destTable[d] == nullptr || destTable[d]->destination == nullptr ||
        destTable[d]->component == nullptr)
        return;
    const DestTitle& record = *destTable[d];
    const float neutral = record.destination->GetNeutralAmount();
    std::vector<bool> assignable(srcCount, true);
    // The answers are worked out once for each source, because up to four widget lists need them
    // below. Without restrictions the vector stays true throughout.
    if (mRestrictionsActive)
        for (uint64_t i = 0; i < srcCount; ++i)
            assignable[i] = CanAssign(i, record);
    if (coloursSet)
        for (uint64_t i = 0; i < srcCount; ++i)
            ColourSrcTitles(i, GetAmount(i, d) != neutral ? assignedColour : defaultColour);
    const auto bind = [&](std::vector<SrcView>& list, int32_t firstId) {
        for (SrcView& widget : list)
        {
            // The component pointer is tested before the view is used, since the plain view
            // pointer cannot tell whether its widget still exists.
            if (widget.component == nullptr || widget.src >= srcCount)
                continue;
            Rebind(*widget.view, widget.entry, GetCellParamId(firstId, widget.src, d));
            // Runs even when the block is unused and Rebind did nothing, so a barred source has
            // its widgets disabled in every list passed to bind.
            widget.component->setEnabled(assignable[widget.src]);
        }
    };
    bind(srcAmounts, mFirstAmountId);
    bind(sidechainAmounts, mFirstSidechainAmountId);
    bind(sidechains, mFirstSidechainId);
    bind(activated, mFirstActivatedId);
    if (signalAssignedToDst)
        UpdateAssignedSignals(d, neutral);
}

// The order of the tests sets the priority. An existing assignment stays editable in spite of
// locks and groups, so that it can still be changed or removed. Next a lock bars the source, and
// only then do the groups decide.
bool ModulationManager::CanAssign(uint64_t src, const DestTitle& record)
{
    if (!mRestrictionsActive)
        return true;
    if (GetAmount(src, record.dest) != NeutralAmountOf(record.dest))
        return true;
    if (IsLocked(src))
        return false;
    const auto restriction = std::find_if(assignRestrictions.begin(), assignRestrictions.end(),
                                          [src](const AssignRestriction& r) { return r.src == src; });
    if (restriction == assignRestrictions.end() || restriction->groups.empty())
        return true;
    // One group in common is enough: a source limited to 1 and 4 may go to a destination in groups
    // 4, 0, 0 but not to one in 2, 3, 0.
    for (const int32_t group : restriction->groups)
        if (std::find(record.groups.begin(), record.groups.end(), group) != record.groups.end())
            return true;
    return false;
}

// A source is in use on a destination in two ways: through its own amount, or as the sidechain of
// another source. The second way only counts when both sidechain blocks exist.
void ModulationManager::UpdateAssignedSignals(uint64_t dest, float neutral)
{
    const bool sidechainsCount = mFirstSidechainId != -1 && mFirstSidechainAmountId != -1;
    std::vector<bool> assigned(srcCount, false);
    for (uint64_t i = 0; i < srcCount; ++i)
    {
        if (GetAmount(i, dest) != neutral)
            assigned[i] = true;
        if (!sidechainsCount)
            continue;
        const IParameterController* sidechain = Cell(kFirstSidechain, mFirstSidechainId, i, dest);
        const int64_t k = sidechain != nullptr ? sidechain->GetValueIndex() : 0;
        // The sidechain parameter also keeps 0 for none, so value 3 refers to the source with
        // index 2.
        if (k == 0)
            continue;
        if (k < 0 || static_cast<uint64_t>(k) > srcCount)
        {
            TLOG("param", CLog::Error, GetListenerName() << ": sidechain value " << k << " names no source, ignored.");
            continue;
        }
        const IParameterController* amount = Cell(kFirstSidechainAmount, mFirstSidechainAmountId, i, dest);
        // Tested on the mapped value, not the normalized one, because zero need not lie at
        // normalized 0. In a linear range from -1 to 1 it lies at 0.5.
        if (amount != nullptr && amount->GetMapping().FromNormalized(amount->GetNormalizedValue()) != 0.0f)
            assigned[static_cast<size_t>(k - 1)] = true;
    }
    // Signals go out only after the whole loop, because a later source can still mark an earlier
    // one through its sidechain.
    mAtLeastOneSrcAssignedToCurrentDst(std::find(assigned.begin(), assigned.end(), true) != assigned.end() ? 1 : 0);
    for (uint64_t i = 0; i < srcCount; ++i)
        mSrcAssignedToCurrentDst(assigned[i] ? 1 : 0, static_cast<int>(i));
}

void ModulationManager::OnSrcAmountChanged(int32_t id, float value)
{
    uint64_t src = 0;
    uint64_t dest = 0;
    if (!DecodeCell(mFirstAmountId, id, src, dest))
        return;
    const float neutral = NeutralAmountOf(dest);
    if (coloursSet)
        ColourSrcTitles(src, value != neutral ? assignedColour : defaultColour);
    if (signalAssignedToDst && static_cast<int64_t>(dest) == mCurrentDest)
    {
        // With sidechains one changed amount is not enough to decide: a source set back to neutral
        // may still be in use as a sidechain. All sources are then worked out again; otherwise
        // reporting the changed one is enough.
        if (mFirstSidechainId != -1 && mFirstSidechainAmountId != -1)
            UpdateAssignedSignals(dest, neutral);
        else
            mSrcAssignedToCurrentDst(value != neutral ? 1 : 0, static_cast<int>(src));
    }
}

void ModulationManager::OnSidechainChanged(int32_t firstId, int32_t id)
{
    uint64_t src = 0;
    uint64_t dest = 0;
    // A change on a destination that is not selected is left alone, because the signals describe
    // the selected one.
    if (signalAssignedToDst && DecodeCell(firstId, id, src, dest) && static_cast<int64_t>(dest) == mCurrentDest)
        UpdateAssignedSignals(dest, NeutralAmountOf(dest));
}

// ---- Hover, clicks and the menu ----------------------------------------------------------------

void ModulationManager::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    for (const SrcTitle& title : srcTitles)
        if (title.button.getComponent() == component && component != nullptr)
        {
            mHoveredSrc = static_cast<int64_t>(title.src);
            startTimer(kSrcTimer, kHoverMs);
            return;
        }
    for (const SrcView& amount : srcAmounts)
        if (amount.component.getComponent() == component && component != nullptr)
        {
            // While a destination is selected, hovering an amount widget previews its source on
            // that destination only. Without a selection there is no single cell to point at, and
            // the hover does nothing.
            if (mCurrentDest != kNone)
            {
                mHoveredDest = mCurrentDest;
                mHoveredSrc = static_cast<int64_t>(amount.src);
                startTimer(kSrcOnDestTimer, kHoverMs);
            }
            return;
        }
    // A selected destination stays on display, so hovering other destinations is ignored until it
    // is unselected.
    if (mCurrentDest != kNone)
        return;
    if (const auto title = titleMap.find(component); title != titleMap.end())
    {
        mHoveredDest = static_cast<int64_t>(title->second.dest);
        startTimer(kDestTimer, kHoverMs);
    }
    else if (const auto select = selectMap.find(component); select != selectMap.end())
    {
        mHoveredDest = static_cast<int64_t>(select->second.dest);
        startTimer(kDestTimer, kHoverMs);
    }
}

void ModulationManager::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    for (const SrcTitle& title : srcTitles)
        if (title.button.getComponent() == component && component != nullptr)
        {
            if (mHoveredSrc != kNone)
            {
                mHoveredSrc = kNone;
                startTimer(kSrcTimer, kHoverMs);
            }
            return;
        }
    for (const SrcView& amount : srcAmounts)
        if (amount.component.getComponent() == component && component != nullptr)
        {
            // Both timers run so that both displays return to the selection. A preview still
            // waiting on kSrcOnDestTimer then finds no hovered source and does nothing.
            mHoveredSrc = kNone;
            mHoveredDest = kNone;
            startTimer(kSrcTimer, kHoverMs);
            startTimer(kDestTimer, kHoverMs);
            return;
        }
    if (mCurrentDest != kNone)
        return;
    if (titleMap.count(component) != 0 || selectMap.count(component) != 0)
        if (mHoveredDest != kNone)
        {
            mHoveredDest = kNone;
            startTimer(kDestTimer, kHoverMs);
        }
}

// Draws whatever the hover state is when the countdown ends, not what it was at the event that
// started it. Events in between thus need no cancelling.
void ModulationManager::timerCallback(int timerId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer(timerId);
    // Three levels in falling priority: the source under the mouse, the one set through
    // SetCurrentSrcHovered, and the selected one. The last goes through UpdateViewFromModel, which
    // reads the parameter again.
    if (timerId == kSrcTimer)
    {
        if (mHoveredSrc != kNone)
        {
            mFocusedSrc(static_cast<int>(mHoveredSrc + 1));
            ShowSrc(mHoveredSrc);
        }
        else if (mSlotHoveredSrc != kNone)
        {
            mFocusedSrc(static_cast<int>(mSlotHoveredSrc + 1));
            ShowSrc(mSlotHoveredSrc);
        }
        else
        {
            mFocusedSrc(static_cast<int>(mCurrentSrc + 1));
            UpdateViewFromModel(EntryId(kCurrentModSrc));
        }
    }
    else if (timerId == kDestTimer)
    {
        // The selection wins over the hover. When neither exists, ShowDest gets none and resets
        // the colours.
        ShowDest(mCurrentDest != kNone ? mCurrentDest : mHoveredDest);
    }
    else if (timerId == kSrcOnDestTimer)
    {
        if (mHoveredSrc != kNone && mHoveredDest != kNone)
        {
            mFocusedSrc(static_cast<int>(mHoveredSrc + 1));
            ShowSrc(mHoveredSrc, mHoveredDest);
        }
    }
}

void ModulationManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto title = titleMap.find(component); title != titleMap.end())
    {
        const DestTitle& record = title->second;
        // On a destination that takes a single source, a click while a source is selected sets the
        // amounts of the others to neutral. With 4 sources and source 1 selected, sources 0, 2 and
        // 3 are cleared and source 1 keeps its amount.
        if (record.onlyOneSrc && mCurrentSrc != kNone && srcCount > 0)
        {
            const float neutral = record.destination->GetNeutralAmount();
            for (uint64_t i = 0; i < srcCount; ++i)
                if (static_cast<int64_t>(i) != mCurrentSrc)
                    WriteCell(kFirstAmount, mFirstAmountId, i, record.dest, neutral);
        }
        return;
    }
    if (const auto select = selectMap.find(component); select != selectMap.end())
        if (allowRemovePopup && e.mods.isRightButtonDown())
            ShowRemoveMenu(select->second.dest);
}

// Takes the name from the values of the current-mod-src parameter. Name 0 belongs to no source,
// hence the step of one: source 0 uses name 1.
std::string ModulationManager::SrcName(uint64_t src)
{
    const IParameterController* controller = GetEntries()[kCurrentModSrc].controller.get();
    const uint64_t value = src + 1;
    if (controller != nullptr && value < controller->GetValueNames().size())
        return controller->GetValueNames()[value];
    // A value without a name shows its number.
    return std::to_string(value);
}

// Returns all cells of one pair to their resting state: amounts to neutral, no sidechain, and the
// activated flags back to 1, so that a later assignment does not start out muted. Optional blocks
// are skipped when not in use.
void ModulationManager::RemoveSrc(uint64_t src, uint64_t dest, float neutral)
{
    WriteCell(kFirstAmount, mFirstAmountId, src, dest, neutral);
    if (mFirstActivatedId != -1)
        WriteCell(kFirstActivated, mFirstActivatedId, src, dest, 1.0f);
    if (mFirstSidechainId != -1)
        WriteCell(kFirstSidechain, mFirstSidechainId, src, dest, 0.0f);
    if (mFirstSidechainAmountId != -1)
        WriteCell(kFirstSidechainAmount, mFirstSidechainAmountId, src, dest, neutral);
    if (mFirstSidechainActivatedId != -1)
        WriteCell(kFirstSidechainActivated, mFirstSidechainActivatedId, src, dest, 1.0f);
}

// Lists the assigned sources of one destination, runs the menu and applies the choice. The list is
// built once before the menu opens, and the result is an index into it.
void ModulationManager::ShowRemoveMenu(uint64_t dest)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const float neutral = NeutralAmountOf(dest);
    std::vector<uint64_t> assigned;
    for (uint64_t i = 0; i < srcCount; ++i)
        if (GetAmount(i, dest) != neutral)
            assigned.push_back(i + 1);

    SmartComponent* target = nullptr;
    for (const auto& [component, select] : selectMap)
        if (select.dest == dest && select.component != nullptr)
        {
            target = component;
            break;
        }
    juce::PopupMenu menu;
    // The menu takes the look of the select widget it belongs to, or the default look when that
    // widget is gone.
    menu.setLookAndFeel(target != nullptr ? &target->getLookAndFeel() : &juce::LookAndFeel::getDefaultLookAndFeel());
    if (assigned.empty())
    {
        menu.addItem(1, "No modulation assigned", false);
        // The single entry is disabled and there is nothing to apply, so the result is ignored.
        if (runMenu)
            runMenu(menu, target);
        return;
    }
    const int m = static_cast<int>(assigned.size());
    menu.addSectionHeader("Modulators");
    for (int j = 1; j <= m; ++j)
        menu.addItem(j, "Remove " + SrcName(assigned[static_cast<size_t>(j - 1)] - 1));
    menu.addSeparator();
    // Item ids continue after the sources. With 3 assigned sources, 1 to 3 remove one of them, 4
    // mutes, 5 unmutes and 6 removes all. Changing this numbering means changing the tests on the
    // choice below.
    menu.addItem(m + 1, "Mute All");
    menu.addItem(m + 2, "Unmute All");
    if (m > 1)
        menu.addItem(m + 3, "Remove All");

    // 0 stands for a menu closed without a choice, which is also what a missing menu function
    // gives.
    const int choice = runMenu ? runMenu(menu, target) : 0;
    if (choice <= 0)
        return;
    if (choice <= m)
    {
        RemoveSrc(assigned[static_cast<size_t>(choice - 1)] - 1, dest, neutral);
    }
    else if (choice == m + 1 || choice == m + 2)
    {
        // Muting writes the activated cells and leaves the amounts alone, so unmuting brings the
        // same modulation back. Without that block both items do nothing.
        if (mFirstActivatedId != -1)
            for (const uint64_t value : assigned)
                WriteCell(kFirstActivated, mFirstActivatedId, value - 1, dest, choice == m + 1 ? 0.0f : 1.0f);
    }
    else if (choice == m + 3 && m > 1)
    {
        for (const uint64_t value : assigned)
            RemoveSrc(value - 1, dest, neutral);
    }
    // Cells were written directly, so the colours, widgets and signals are brought up to date
    // here.
    ShowDest(static_cast<int64_t>(dest));
}

// Forgets a widget that is going away, in its role as title or select and in its roles on the
// source side.
void ModulationManager::onSmartComponentDeleted(SmartComponent* component)
{
    if (const auto title = titleMap.find(component); title != titleMap.end())
    {
        // The table points at the record about to be erased, so its entry is cleared first. Code
        // that reads the table takes null as a destination without a title.
        for (DestTitle*& entry : destTable)
            if (entry == &title->second)
                entry = nullptr;
        titleMap.erase(title);
    }
    else
    {
        selectMap.erase(component);
    }
    const auto srcTitle = std::find_if(srcTitles.begin(), srcTitles.end(), [component](const SrcTitle& t) {
        return static_cast<juce::Component*>(t.button.getComponent()) == component;
    });
    if (srcTitle != srcTitles.end())
        srcTitles.erase(srcTitle);
    const auto amount = std::find_if(srcAmounts.begin(), srcAmounts.end(),
                                     [component](const SrcView& a) { return a.component.getComponent() == component; });
    if (amount != srcAmounts.end())
        srcAmounts.erase(amount);
}

// ---- Group slots and signals -------------------------------------------------------------------

std::vector<SmartComponent*> ModulationManager::GetGroupMembers(const std::vector<int32_t>& groups) const
{
    const auto inGroups = [&groups](int32_t group) {
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    };
    std::vector<SmartComponent*> members;
    for (const SrcTitle& title : srcTitles)
        if (inGroups(title.group) && title.button != nullptr)
            members.push_back(title.button.getComponent());
    for (const auto& [component, record] : titleMap)
        if (record.component != nullptr &&
            std::any_of(record.groups.begin(), record.groups.end(), [&](int32_t g) { return inGroups(g); }))
            members.push_back(component);
    for (const MiscTitle& misc : miscTitles)
        if (misc.component != nullptr && inGroups(misc.group))
            members.push_back(misc.component.getComponent());
    return members;
}

void ModulationManager::ReadSlotNode(const rapidxml::xml_node<>& node, SShared& context)
{
    const std::string title = context.GetRequiredStringAttribute("title", &node, nullptr, GetListenerName());
    const rapidxml::xml_attribute<>* groups = FindAttribute(node, "transfer-to-group");
    if (groups == nullptr)
        ThrowRequiredAttribute("transfer-to-group", title, kSourcePath, 0);
    const std::vector<int32_t> list = ReadGroupList(std::string(ValueOf(*groups)), context);
    const std::string slot = context.GetRequiredStringAttribute("slot", &node, nullptr, GetListenerName());
    const std::string type = context.GetRequiredStringAttribute("type", &node, nullptr, GetListenerName());
    // AddGroupSlot treats any type other than void and int as string, so unknown types have to be
    // stopped here.
    if (type != "void" && type != "int" && type != "string")
        ModulationManagerFail(GetListenerName() + ": slot \"type\" must be \"string\", \"int\" or \"void\".");
    AddGroupSlot(title, list, slot, type);
}

void ModulationManager::ReadSignalNode(const rapidxml::xml_node<>& node, SShared& context)
{
    const std::string title = context.GetRequiredStringAttribute("title", &node, nullptr, GetListenerName());
    const rapidxml::xml_attribute<>* groups = FindAttribute(node, "from-group");
    if (groups == nullptr)
        ThrowRequiredAttribute("from-group", title, kSourcePath, 0);
    const std::vector<int32_t> list = ReadGroupList(std::string(ValueOf(*groups)), context);
    const std::string signal = context.GetRequiredStringAttribute("signal", &node, nullptr, GetListenerName());
    const std::string type = context.GetRequiredStringAttribute("type", &node, nullptr, GetListenerName());
    const std::string combine = context.GetRequiredStringAttribute("combine", &node, nullptr, GetListenerName());
    if (type != "int")
        ModulationManagerFail(GetListenerName() + ": signal \"type\" only supports \"int\".");
    if (combine != "Or" && combine != "And")
        ModulationManagerFail(GetListenerName() + ": signal \"combine\" method must be \"Or\" or \"And\".");
    AddGroupSignal(title, list, signal, combine);
}

// Registers a slot on the manager that passes each call on to a slot of the same type on all
// members of the groups. The members are collected now, so the lists have to be complete before
// this is called.
void ModulationManager::AddGroupSlot(const std::string& title, const std::vector<int32_t>& groups,
                                     const std::string& memberSlot, const std::string& type)
{
    const std::string mode = type == "void" ? "SignalAllVoid" : type == "int" ? "SignalAllInt" : "SignalAllString";
    // The manager owns the dispatcher, because the slot registered below keeps calling into it.
    auto& dispatcher = mDispatchers.emplace_back(std::make_unique<SignalDispatcher>(
        GetListenerName() + "_internal_dispatcher", mode, 0, std::vector<std::string>{}));
    // The targets are entered before GenerateSlots, here and in AddGroupSignal. Keep that order
    // when changing either.
    for (SmartComponent* member : GetGroupMembers(groups))
        dispatcher->GetTargets().emplace_back(member, member->getName().toStdString(), memberSlot);
    dispatcher->GenerateSlots();
    SignalSlotEntry entry;
    if (!dispatcher->GetSlot(mode, entry))
        return;
    if (type == "void")
        RegisterSlot<void()>(title, boost::any_cast<std::function<void()>>(entry.value));
    else if (type == "int")
        RegisterSlot<void(int)>(title, boost::any_cast<std::function<void(int)>>(entry.value));
    else
        RegisterSlot<void(const std::string&)>(title,
                                               boost::any_cast<std::function<void(const std::string&)>>(entry.value));
}

// Combines one signal from each member into a single signal on the manager. A member's signal
// enters its numbered dispatcher slot, the dispatcher sends the combined result to the manager's
// slot named title, and that slot fires the signal of the same name.
void ModulationManager::AddGroupSignal(const std::string& title, const std::vector<int32_t>& groups,
                                       const std::string& memberSignal, const std::string& combine)
{
    const std::vector<SmartComponent*> members = GetGroupMembers(groups);
    // Held by pointer so that the signal keeps its address when the map changes, since
    // RegisterSignal receives that address. A title used twice gets the same signal again.
    auto& signal = mGroupSignals[title];
    if (signal == nullptr)
        signal = std::make_unique<boost::signals2::signal<void(int)>>();
    RegisterSignal(title, signal.get());
    RegisterSlot<void(int)>(title, std::function<void(int)>([this, title](int value) {
                                if (const auto found = mGroupSignals.find(title); found != mGroupSignals.end())
                                    (*found->second)(value);
                            }));
    // A group without members has nothing to combine.
    if (members.empty())
        return;
    auto& dispatcher = mDispatchers.emplace_back(
        std::make_unique<SignalDispatcher>(GetListenerName() + "_internal_dispatcher", combine,
                                           static_cast<int32_t>(members.size()), std::vector<std::string>{}));
    dispatcher->GetTargets().emplace_back(this, GetListenerName(), title);
    dispatcher->GenerateSlots();
    for (size_t i = 0; i < members.size(); ++i)
        SignalConnector(members[i], dispatcher.get())
            .ConnectSignalToSlot(memberSignal, combine + "_" + std::to_string(i));
}

} // namespace Tarvel::JuceTarvelLib
