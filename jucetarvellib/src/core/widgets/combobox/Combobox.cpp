/*
 * Binds a drop-down box to a discrete parameter and translates between two numberings: parameter
 * indices, and display slots, which are positions in the list. UpdateViewFromModel turns the
 * normalised value into a slot and a text, and UpdateModelFromView turns the chosen slot back into
 * a value. Both go through mDisplayToParam and mParamToDisplay, which the display-order, exclude
 * and sub-menu attributes reshape. ShowPopup builds a menu from the same maps, blocks until it
 * closes, and passes the result to ApplyPopupResult. Sub-menus take the slots after the main list,
 * so they have to be added after the main order is set.
 */
#include "core/widgets/combobox/Combobox.h"
#include "core/component/OpeningPress.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "BasicTools.h"
#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "language/signals/SignalsLog.h"
#include "core/graphics/IDrawable.h"
#include "core/graphics/TColour.h"
#include "core/binding/MidiAssignable.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::CreateAndRegister;
using DeclarativeUI::EmitIfCreated;
using DeclarativeUI::StandardStoi;

namespace
{

// Alpha is zero, so this paints nothing; it stands for a colour that was not given.
constexpr uint32_t kUnsetArgb = 0x00FFFFFFu;

// Every piece between the separators, empty ones included.
std::vector<std::string> SplitAll(const std::string& text, char separator)
{
    // "a,,b" gives "a", "" and "b", and a trailing separator adds an empty last piece. Even an
    // empty text gives one empty piece, so the result is never an empty list; callers that want no
    // pieces for an empty text must test for it first.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// Turns the press action of assistive technology into a return key press, so it takes the same
// route as the keyboard.
class ComboboxAH : public juce::AccessibilityHandler
{
public:
    explicit ComboboxAH(Combobox& owner)
        : juce::AccessibilityHandler(
              owner, juce::AccessibilityRole::comboBox,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&owner] {
                  owner.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
              }))
    {
    }
};

} // namespace

// The pointers stay null until RegisterSignalImpl is asked for the matching name, which is why the
// emitting code goes through EmitIfCreated. switchIdx carries a parameter index, while a choice in
// the popup sends clickOnItem a display slot.
struct Combobox::ComboboxSignals
{
    std::unique_ptr<boost::signals2::signal<void(int)>> switchIdx;
    std::unique_ptr<boost::signals2::signal<void(int)>> clickOnItem;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> clickOnItemString;
};

Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<int32_t>& paramIds)
    : ComboboxView(name)
    , IViewControlled(generator, paramIds, this)
    , m_signals(std::make_unique<ComboboxSignals>())
{
    JUCE_ASSERT_MESSAGE_THREAD
    SetViewControlled(this);
    const int32_t count = GetDiscreteValueCount(CurrentParamId());
    (void)count;
    SetClickOnMouseDown(true);
    // The maps must have their size before UpdateViewFromModel looks up a slot in them.
    ResetDisplayOrder();
    mDisplayValue = 0;
    UpdateViewFromModel(-1);
    // Called on its own because UpdateViewFromModel refreshes the text just when
    // m_updateSelectedText is set.
    UpdateTextValue();
}

Combobox::~Combobox()
{
    // Undoes the registration of the constructor while the members still exist.
    SetViewControlled(nullptr);
}

const std::vector<std::string>& Combobox::ValueNames()
{
    // The function returns a reference, so the empty list for a box without a controller has to
    // outlive the call.
    static const std::vector<std::string> none;
    return HasController() ? GetParameterController(CurrentParamId()).GetValueNames() : none;
}

void Combobox::ResetDisplayOrder()
{
    // Goes back to the identity order, where slot i shows value i, and drops any custom order and
    // all disabled flags. Without a controller, or with a negative count, everything becomes
    // empty.
    const int32_t count = HasController() ? std::max(GetParameterController(CurrentParamId()).GetNumValues(), 0) : 0;
    mDisplayToParam.resize(static_cast<size_t>(count));
    mParamToDisplay.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        mDisplayToParam[static_cast<size_t>(i)] = mParamToDisplay[static_cast<size_t>(i)] = i;
    // Both counts start equal because the whole list is in the main menu; AddSubMenu raises just
    // m_displayedCount, and the difference is what sits in sub-menus.
    m_displayedCount = m_mainListCount = static_cast<uint32_t>(count);
    m_disabled.assign(static_cast<size_t>(count), false);
}

// ---- Display order -----------------------------------------------------------------------------

std::vector<int32_t> Combobox::ParseDisplayOrder(const std::string& order) const
{
    // Expands a text such as "0_3-5_1" to the indices 0, 3, 4, 5, 1. Ranges are first collected,
    // then each is replaced in place by its single indices, and at the end all entries are
    // converted. The list may be shorter than the number of values but not longer. Whether an
    // index names an existing value is left to SetDisplayOrder and AddSubMenu.
    const std::string name = getName().toStdString();
    const auto notWellFormed = [&](const char* detail) {
        THROW_TARVEL_EXCEPTION("display-order " + order + " attribute on component " + name + " not well formed" +
                               detail);
    };
    std::vector<std::string> entries = SplitAll(order, '_');
    const size_t count = mDisplayToParam.size();
    struct Range
    {
        int32_t from, to;
    };
    std::vector<Range> ranges;
    for (const std::string& entry : entries)
    {
        const size_t dash = entry.find('-');
        if (dash == std::string::npos)
            continue;
        ranges.push_back({StandardStoi(entry.substr(0, dash)), StandardStoi(entry.substr(dash + 1))});
    }
    bool tooMany = false;
    for (const Range& range : ranges)
    {
        // A range runs upwards over indices, which are never negative.
        if (range.from < 0 || range.to < range.from)
            notWellFormed("");
        // The range is looked up by its plain spelling, so one written differently, such as
        // "03-5", is not found and is rejected.
        const std::string plain = std::to_string(range.from) + "-" + std::to_string(range.to);
        const auto found = std::find(entries.begin(), entries.end(), plain);
        if (found == entries.end())
            notWellFormed("");
        // Both ends are widened before the 1 is added, since 0-2147483647 would overflow an
        // int32_t. The test below counts one entry replaced by length entries: "0_3-5_1" has 3
        // entries, and 3 - 1 + 3 gives 5.
        const size_t length = static_cast<size_t>(range.to) - static_cast<size_t>(range.from) + 1;
        if (tooMany || entries.size() - 1 + length > count)
        {
            // More entries than values: reported once every range is checked, without
            // building a list a description could make arbitrarily long.
            tooMany = true;
            *found = "x";
            continue;
        }
        std::vector<std::string> expanded;
        for (int32_t i = range.from; i <= range.to; ++i)
            expanded.push_back(std::to_string(i));
        // erase returns the position after the removed entry, so the indices go in exactly where
        // the range stood and the order of the text is kept.
        const auto at = entries.erase(found);
        entries.insert(at, expanded.begin(), expanded.end());
    }
    // Also catches a list of single indices that is too long, which the loop over the ranges does
    // not see.
    if (tooMany || entries.size() > count)
        notWellFormed(" (idxVstX_idxVstY_...)");
    std::vector<int32_t> indices;
    indices.reserve(entries.size());
    for (const std::string& entry : entries)
        indices.push_back(StandardStoi(entry));
    return indices;
}

void Combobox::SetDisplayOrder(const std::string& order)
{
    // The text is parsed in full first, so a badly formed one throws before the maps are touched.
    SetDisplayOrder(ParseDisplayOrder(order));
}

// Fills both maps from a list of parameter indices given in display order. With 4 values and the
// order {2, 0}, mDisplayToParam becomes {2, 0, -1, -1} and mParamToDisplay becomes {1, -1, 0, -1}.
// The -1 marks an unused slot or a value that is not listed, and readers of the maps have to
// expect it.
void Combobox::SetDisplayOrder(const std::vector<int32_t>& order)
{
    const std::string prefix = "display-order attribute on component " + getName().toStdString() + " out of order for ";
    const size_t count = mDisplayToParam.size();
    std::fill(mDisplayToParam.begin(), mDisplayToParam.end(), -1);
    std::fill(mParamToDisplay.begin(), mParamToDisplay.end(), -1);
    for (size_t j = 0; j < order.size(); ++j)
    {
        const int32_t p = order[j];
        // The cast makes a negative index very large, so one comparison rejects both ends of the
        // range.
        if (static_cast<uint32_t>(p) >= count)
            THROW_TARVEL_EXCEPTION(prefix + "indexParam " + std::to_string(p));
        if (j >= count)
            THROW_TARVEL_EXCEPTION(prefix + "indexDisplay " + std::to_string(j));
        mParamToDisplay[static_cast<size_t>(p)] = static_cast<int32_t>(j);
        mDisplayToParam[j] = p;
    }
    // The order given here is the main list; sub-menus added later continue from this count.
    m_displayedCount = m_mainListCount = static_cast<uint32_t>(order.size());
    // The current value may now sit in another slot, or in none, so mDisplayValue is worked out
    // again.
    UpdateViewFromModel(-1);
}

void Combobox::CheckNamesInValues(const std::vector<std::string>& names, const char* attribute)
{
    const std::vector<std::string>& values = ValueNames();
    for (const std::string& name : names)
        if (std::find(values.begin(), values.end(), name) == values.end())
            THROW_TARVEL_EXCEPTION(getName().toStdString() + ": " + attribute + ": '" + name +
                                   "' not found in text array.");
}

// Excluding is a display order with gaps: with the values A, B, C, D and B excluded, the order is
// {0, 2, 3}. The other values keep their parameter order and their indices. If a name occurs more
// than once among the values, each of them is left out.
void Combobox::SetExcludeElements(const std::vector<std::string>& names)
{
    CheckNamesInValues(names, "exclude-elements");
    const std::vector<std::string>& values = ValueNames();
    std::vector<int32_t> order;
    for (size_t i = 0; i < values.size() && i < mDisplayToParam.size(); ++i)
        if (std::find(names.begin(), names.end(), values[i]) == names.end())
            order.push_back(static_cast<int32_t>(i));
    SetDisplayOrder(order);
}

// Adds to the flags already set and clears none. The flags are kept by parameter index, so
// changing the display order afterwards does not move them to other items.
void Combobox::SetDisableElements(const std::vector<std::string>& names)
{
    CheckNamesInValues(names, "disable-elements");
    const std::vector<std::string>& values = ValueNames();
    for (size_t i = 0; i < values.size() && i < m_disabled.size(); ++i)
        if (std::find(names.begin(), names.end(), values[i]) != names.end())
            m_disabled[i] = true;
}

// Gives each listed value the next free slot after the main list and any earlier sub-menu. With 6
// values and a main order of "0_1_2", a sub-menu "3-5" gets slots 3, 4 and 5; m_displayedCount
// rises to 6 and m_mainListCount stays 3. If the main list still holds every value there is no
// free slot, and the first index throws.
void Combobox::AddSubMenu(const std::string& title, const std::string& order)
{
    const std::vector<int32_t> indices = ParseDisplayOrder(order);
    const std::string prefix =
        "display-order " + order + " attribute on component " + getName().toStdString() + " out of order for ";
    const size_t count = mDisplayToParam.size();
    SubMenu menu{title, {}, true};
    for (const int32_t p : indices)
    {
        const uint32_t d = m_displayedCount;
        if (static_cast<uint32_t>(p) >= count)
            THROW_TARVEL_EXCEPTION(prefix + "indexParam " + std::to_string(p));
        if (d >= count)
            THROW_TARVEL_EXCEPTION(prefix + "indexDisplay " + std::to_string(d));
        menu.displayIndices.push_back(static_cast<int32_t>(d));
        mParamToDisplay[static_cast<size_t>(p)] = static_cast<int32_t>(d);
        mDisplayToParam[d] = p;
        ++m_displayedCount;
    }
    m_subMenus.push_back(std::move(menu));
}

// ---- Attributes ----------------------------------------------------------------------------------

void Combobox::SetComboboxAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                     const DeclarativeUI::ParametersAttributes& parameters,
                                     BasicMidiAssignmentManager* midiManager, bool takeParamList)
{
    // The parameter is bound first because the checks of names and orders below read the value
    // names and the map sizes that come with it.
    const std::string name = getName().toStdString();
    IViewControlled::InitFromXML(node, name, context, parameters, takeParamList);
    MidiAssignable::Init(*this, midiManager, this);
    SetComboboxViewAttributes(node, context);

    const XmlNode* style = context.GetNodeStyle(&node);
    const DoubleConstantMap& constants = context.doubleConstants;
    // Returns nothing for a missing attribute and an empty string for an empty one. The attributes
    // below differ in whether they ignore an empty text.
    const auto text = [&](const char* attributeName) -> std::optional<std::string> {
        const XmlAttribute* attribute = GetAttribute(attributeName, &node, style);
        if (attribute == nullptr)
            return std::nullopt;
        return context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    const auto flag = [&](const char* attributeName, bool defaultValue) {
        return GetBoolAttributeOrDefault(attributeName, &node, style, defaultValue, constants);
    };

    // The height is read as a double and cut to a whole number. A missing attribute leaves the
    // current value.
    if (GetAttribute("item-height", &node, style) != nullptr)
        m_itemHeight = TruncateToInt32(
            GetDoubleAttribute("item-height", &node, style, -1.0, constants, std::numeric_limits<double>::max()));
    m_header = flag("header", m_header);
    if (GetAttribute("uses-icon", &node, style) != nullptr)
    {
        // The colour of the current row is used just for icon items, so it is read just when they
        // are on.
        m_usesIcon = flag("uses-icon", false);
        if (m_usesIcon)
            m_activeBackgroundColour = TColour::GetColourAttributeOrDefault("bg-active-color", &node, style,
                                                                            m_activeBackgroundColour, context);
    }
    if (const auto header = text("header-name"); header && !header->empty())
        m_headerName = *header;

    const auto order = text("display-order");
    const auto excluded = text("exclude-elements");
    // Each of the two replaces the whole main order, so the second would undo the first.
    if (order && excluded)
        THROW_TARVEL_EXCEPTION(name + ": display-order and exclude-elements are not compatible");
    if (order)
        SetDisplayOrder(*order);
    if (excluded)
        SetExcludeElements(SplitAll(*excluded, ','));
    // An empty text would split into one empty name, which would then be looked up among the
    // values, so it is skipped here.
    if (const auto disabled = text("disable-elements"); disabled && !disabled->empty())
        SetDisableElements(SplitAll(*disabled, ','));
    // The format is "value,shown;value,shown". Each part needs exactly one comma, so a trailing
    // semicolon throws too, because it leaves an empty last part. When a value is named twice the
    // later text wins.
    if (const auto renamed = text("renamed-elements"); renamed && !renamed->empty())
    {
        std::unordered_map<std::string, std::string> pairs;
        for (const std::string& part : SplitAll(*renamed, ';'))
        {
            const std::vector<std::string> pieces = SplitAll(part, ',');
            if (pieces.size() != 2)
                THROW_TARVEL_EXCEPTION(name + ": renamed-elements badly formatted");
            pairs[pieces[0]] = pieces[1];
        }
        const std::vector<std::string>& values = ValueNames();
        for (const auto& [value, shown] : pairs)
            if (std::find(values.begin(), values.end(), value) == values.end())
                THROW_TARVEL_EXCEPTION(name + ": renamed-elements: '" + value + "' not found in text array.");
        // Replaces all earlier replacement texts, and does so after every name has been checked;
        // AddMainViewReplacementText adds to them instead.
        m_mainViewTexts = std::move(pairs);
    }
    // Handled after display-order and exclude-elements, which decide the slots that are left. A
    // child lacking a title or an order, or with either one empty, is passed over without an
    // error.
    for (const XmlNode* child = node.first_node("submenu"); child != nullptr; child = child->next_sibling("submenu"))
    {
        const XmlAttribute* title = FindAttribute(*child, "title");
        const XmlAttribute* childOrder = FindAttribute(*child, "display-order");
        const std::string titleText = title ? context.ExpandConstants(std::string(ValueOf(*title))) : std::string();
        const std::string orderText =
            childOrder ? context.ExpandConstants(std::string(ValueOf(*childOrder))) : std::string();
        if (!titleText.empty() && !orderText.empty())
            AddSubMenu(titleText, orderText);
    }
    // Each of these flags keeps its current value when the attribute is missing.
    m_showPopup = flag("show-popup", m_showPopup);
    m_updateSelectedText = flag("update-selected-text", m_updateSelectedText);
    m_forceNotify = flag("force-notify-param", m_forceNotify);
    m_alignPopupRight = flag("align-popup-right", m_alignPopupRight);
    DeclarativeUI::RegisterParamTooltip(this, *this, context.paramTooltipManager, parameters);
    // The replacement texts are loaded by now, so the box can show the renamed form of the current
    // value.
    UpdateTextValue();
}

// Here an unknown value is logged and skipped and the remaining pairs still apply, while the
// renamed-elements attribute throws. Each accepted pair refreshes the text, and so can also emit
// switchIdx.
void Combobox::AddMainViewReplacementText(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    const std::vector<std::string>& values = ValueNames();
    for (const auto& [value, shown] : pairs)
    {
        if (std::find(values.begin(), values.end(), value) == values.end())
        {
            SIGNALS_LOG_BARE("gui", CLog::Error,
                             "Combobox \n[LOG] ## getName() = "
                                 << getName() << "\n received a non valid replacement text: " << value);
            continue;
        }
        m_mainViewTexts[value] = shown;
        UpdateTextValue();
    }
}

void Combobox::AddRenamedElements(const std::string& text)
{
    // An empty text would split into one empty part and be logged as badly formatted.
    if (text.empty())
        return;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& part : SplitAll(text, ';'))
    {
        const std::vector<std::string> pieces = SplitAll(part, ',');
        if (pieces.size() != 2)
        {
            SIGNALS_LOG_BARE("gui", CLog::Error,
                             "Combobox \n[LOG] ## getName() = "
                                 << getName() << "\n received a badly formatted replacement text: " << part);
            continue;
        }
        pairs.emplace_back(pieces[0], pieces[1]);
    }
    AddMainViewReplacementText(pairs);
}

// ---- Values ------------------------------------------------------------------------------------

std::string Combobox::ItemText(int32_t paramIndex)
{
    // Gives the text for the popup: the item's own text if one was set, else the value name.
    // Replacement texts from m_mainViewTexts are left out on purpose of the lookup, so they change
    // just the closed box. An index outside the names, such as the -1 of an unused slot, gives an
    // empty text.
    const auto own = m_itemTexts.find(paramIndex);
    if (own != m_itemTexts.end())
        return own->second;
    const std::vector<std::string>& values = ValueNames();
    return paramIndex >= 0 && static_cast<size_t>(paramIndex) < values.size() ? values[static_cast<size_t>(paramIndex)]
                                                                              : std::string();
}

// Shows the parameter's current value in the closed box and emits switchIdx. The index comes from
// the controller and not from mDisplayValue, so a value left out of the list still shows its name.
// A value index of -1 leaves the old text and emits nothing.
void Combobox::UpdateTextValue()
{
    if (!HasController())
        return;
    const int32_t p = GetParameterController(CurrentParamId()).GetValueIndex();
    if (p == -1)
        return;
    const std::vector<std::string>& values = ValueNames();
    // No items (a device list once the last unit has left): nothing to show, and nothing wrong.
    if (values.empty())
    {
        SetDisplayedText(std::string());
        return;
    }
    if (p < 0 || static_cast<size_t>(p) >= values.size())
    {
        SIGNALS_LOG_BARE("parameters", CLog::Error,
                         "Combobox::UpdateTextValue failed\n[LOG] ## item_index = "
                             << p << "\n[LOG] ## getName() = " << getName()
                             << "\n[LOG] ## GetParameterController().GetTextArray().size() = " << values.size());
        return;
    }
    const std::string& name = values[static_cast<size_t>(p)];
    const auto replaced = m_mainViewTexts.find(name);
    const auto own = m_itemTexts.find(p);
    // The replacement for the value name comes first, then the text set for the index, then the
    // plain name.
    SetDisplayedText(replaced != m_mainViewTexts.end() ? replaced->second
                     : own != m_itemTexts.end()        ? own->second
                                                       : name);
    // Emitted on each refresh that gets this far, even when the index is the same as before, so a
    // receiver must cope with repeats.
    EmitIfCreated(m_signals->switchIdx, p);
}

// Writes the slot in mDisplayValue to the parameter. A slot of -1, one beyond the map, or one that
// holds no value leaves the parameter alone; an empty map counts as index 0.
void Combobox::UpdateModelFromView()
{
    if (!HasController())
        return;
    int32_t p = -1;
    if (mDisplayToParam.empty())
        p = 0;
    else if (mDisplayValue >= 0 && static_cast<size_t>(mDisplayValue) < mDisplayToParam.size())
        p = mDisplayToParam[static_cast<size_t>(mDisplayValue)];
    if (p == -1)
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    controller.BeginGesture();
    const int32_t count = ValueCount();
    // Indices are spread evenly from 0 to 1: with 5 values, index 3 becomes 3 / 4 = 0.75. A single
    // value would divide by zero, so it is written as 0.
    const float x = count - 1 == 0 ? 0.0f : static_cast<float>(p) / static_cast<float>(count - 1);
    // An unchanged value is not written again unless m_forceNotify is set. The gesture around it
    // and the signal below happen in both cases.
    if (m_forceNotify || x != controller.GetNormalizedValue())
        SetAllParamsValue(x, true);
    controller.EndGesture();
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(0), x);
}

// Brings slot, text and listeners in line with the parameter; the argument is not used. It can
// also throw away the display order, when the number of values has changed, so slots read before a
// call may be stale after it.
void Combobox::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    // m_popupItems holds a value while ShowPopup has a menu open. If the names now differ from it,
    // the menu is closed, and the flag both stops a second dismissal and tells ShowPopup to drop
    // the choice.
    if (m_popupItems && !m_popupItemsChanged && ValueNames() != *m_popupItems)
    {
        m_popupItemsChanged = true;
        juce::PopupMenu::dismissAllActiveMenus();
    }
    IParameterController& controller = GetParameterController(CurrentParamId());
    // Has to come before the slot lookup below, which indexes the maps by parameter index.
    if (controller.GetNumValues() != ValueCount())
        ResetDisplayOrder();
    float v = controller.GetNormalizedValue();
    // Written as a negation so that a NaN, for which every comparison is false, is also set to 0.
    if (!(v >= 0.0f))
    {
        SIGNALS_LOG_BARE("gui", CLog::Error,
                         "Combobox updated to a negative value\n[LOG] ## getName() = "
                             << getName() << "\n[LOG] ## param_value = " << v);
        v = 0.0f;
    }
    else if (v > 1.0f)
    {
        SIGNALS_LOG_BARE("gui", CLog::Error,
                         "Combobox updated to a > 1 value\n[LOG] ## getName() = " << getName()
                                                                                  << "\n[LOG] ## param_value = " << v);
        v = 1.0f;
    }
    const int32_t count = ValueCount();
    // Inverts the division by count - 1 without rounding. With 5 values, 0.75 gives 3.75 and is
    // cut to 3, while 1.0 gives 5 and is clamped to 4. Multiplying by count rather than count - 1
    // leaves a margin above each whole number between the ends, so a small float error does not
    // drop to the index below.
    const int32_t p = count < 1 ? 0 : std::clamp(static_cast<int32_t>(static_cast<float>(count) * v), 0, count - 1);
    // Becomes -1 when the current value is not in the list; no item is then marked as current.
    mDisplayValue = mParamToDisplay.empty() ? 0 : mParamToDisplay[static_cast<size_t>(p)];
    if (m_updateSelectedText)
        UpdateTextValue();
    EmitDiscreteParameterValueChanged(p);
}

// The parameter index behind the current slot. A slot of -1 is the normal case of a value that is
// not listed and returns quietly; any other slot outside the map is logged and also gives -1.
int32_t Combobox::GetParamIdxDisplayed() const
{
    if (mDisplayValue == -1)
        return -1;
    if (mDisplayToParam.empty() && mDisplayValue == 0)
        return 0;
    if (mDisplayValue >= 0 && static_cast<size_t>(mDisplayValue) < mDisplayToParam.size())
        return mDisplayToParam[static_cast<size_t>(mDisplayValue)];
    SIGNALS_LOG_BARE("parameters", CLog::Error,
                     "Combobox::UpdateTextValue failed - invalid mDisplayValue\n[LOG] ## mDisplayValue = "
                         << mDisplayValue << "\n[LOG] ## mDisplayToParam.size() = " << mDisplayToParam.size());
    return -1;
}

// Takes a parameter index, not a slot, and leaves mDisplayValue to the update that comes back from
// the parameter. Unlike UpdateModelFromView it opens no gesture and writes even when the value is
// the same. With 5 values, index 1 is written as 0.25.
void Combobox::SwitchToIdx(int32_t index)
{
    const int32_t count = ValueCount();
    const float x = count - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    SetAllParamsValue(x, true);
    EmitParameterValueChangedWithParamId(GetParamIdFromIdx(0), x);
}

void Combobox::SetNextItem()
{
    // With every value left out there is no slot to step to.
    if (m_displayedCount == 0)
        return;
    // Wraps from the last slot to the first: with 4 slots, 3 becomes 4 % 4 = 0. A slot of -1
    // becomes 0, because the unsigned sum wraps round. Slots in sub-menus are counted, and
    // disabled items are not skipped.
    mDisplayValue = static_cast<int32_t>((static_cast<uint32_t>(mDisplayValue) + 1u) % m_displayedCount);
    UpdateModelFromView();
}

void Combobox::SetPreviousItem()
{
    if (m_displayedCount == 0)
        return;
    const int32_t count = static_cast<int32_t>(m_displayedCount);
    // The remainder keeps the sign in C++, so from slot 0 of 4 it is -1, and adding the count
    // gives the last slot, 3.
    int32_t value = (mDisplayValue - 1) % count;
    if (value < 0)
        value += count;
    mDisplayValue = value;
    UpdateModelFromView();
}

// The index is a parameter index, and one outside the values is ignored. The flag greys out a menu
// item; it does not stop the value from being set in other ways.
void Combobox::SetItemDisabled(int32_t index, bool disabled)
{
    if (index >= 0 && static_cast<size_t>(index) < m_disabled.size())
        m_disabled[static_cast<size_t>(index)] = disabled;
}

void Combobox::SetItemText(const std::string& text, int32_t index)
{
    // Stored in a map, so a text may be set for an index that has no value yet, and it survives
    // ResetDisplayOrder.
    m_itemTexts[index] = text;
    UpdateTextValue();
}

void Combobox::EmitClickOnItem(int32_t index)
{
    EmitIfCreated(m_signals->clickOnItem, index);
}

// ---- Popup -------------------------------------------------------------------------------------

Combobox::PopupModel Combobox::BuildPopupModel()
{
    // Prepares all that one showing of the menu needs. Item ids are the slot plus 1, because JUCE
    // returns 0 when a menu is closed without a choice, and ApplyPopupResult turns them back. The
    // model has to stay alive until the menu has closed, since it owns the icon items.
    PopupModel model;
    juce::PopupMenu& menu = model.menu;
    const size_t sizeBefore = mDisplayToParam.size();
    UpdateViewFromModel(-1);
    // The update above resets the maps if the parameter has gained or lost values; plain items of
    // the main list are then shown without a tick.
    const bool valuesChanged = mDisplayToParam.size() != sizeBefore;
    const auto itemText = [this](int32_t slot) {
        const int32_t p = mDisplayToParam[static_cast<size_t>(slot)];
        return Tarvel::ToJuceString(ItemText(p));
    };
    // Disabled flags belong to parameter indices: a slot reads the flag of its value.
    const auto slotDisabled = [this](int32_t slot) {
        const int32_t p = mDisplayToParam[static_cast<size_t>(slot)];
        return p >= 0 && static_cast<size_t>(p) < m_disabled.size() && m_disabled[static_cast<size_t>(p)];
    };

    if (m_header)
    {
        // Without a header name of its own the menu is headed by the display name of the
        // parameter.
        const std::string header = m_headerName.empty() && HasController()
                                       ? GetParameterController(CurrentParamId()).GetDisplayName()
                                       : m_headerName;
        menu.addSectionHeader(Tarvel::ToJuceString(header));
    }
    // Keeps the loop inside the map, which itemText indexes without a check.
    const uint32_t mainCount = std::min<uint32_t>(m_mainListCount, static_cast<uint32_t>(mDisplayToParam.size()));
    // A hover fill is set while the component repaints on mouse activity (see SetHoverColour).
    const bool hasHover = GetRepaintOnMouseActivity();
    const juce::Colour hover = hasHover ? GetHoverDrawable().GetBackground().GetColour() : juce::Colour(kUnsetArgb);
    for (uint32_t i = 0; i < mainCount; ++i)
    {
        const int32_t slot = static_cast<int32_t>(i);
        const bool current = slot == mDisplayValue;
        if (!m_usesIcon)
        {
            // The current item stays enabled even when its value is flagged as disabled.
            menu.addItem(slot + 1, itemText(slot), current || !slotDisabled(slot),
                         current && !valuesChanged && m_ticksCurrent);
            continue;
        }
        const std::string text = itemText(slot).toStdString();
        // addCustomItem takes the component by reference and does not own it. Each item is
        // allocated on its own, so moving the pointer into iconItems leaves the address the menu
        // holds unchanged.
        auto item = std::make_unique<ComboboxIconItem>(text);
        item->SetDrawableText(text);
        item->SetFont(GetTextDrawable().GetFont(), false);
        item->repaint();
        item->SetTextColour(GetTextDrawable().GetColour());
        item->SetAttributeValue("hover-color", AttributeValue(hasHover ? hover : juce::Colour(kUnsetArgb)));
        item->SetRepaintOnMouseActivity(hasHover);
        item->SetAttributeValue("alpha-hit-test", AttributeValue(false));
        item->setEnabled(true);
        if (current && item->GetBackground().GetColour() != m_activeBackgroundColour)
        {
            item->SetBackgroundColour(m_activeBackgroundColour);
            item->repaint();
        }
        // Rows follow the box when it is resized: an item height of 30 for a box 20 high gives the
        // ratio 1.5, so a box now 40 high gets rows of 60.
        int height = getHeight();
        if (m_itemHeight >= 1)
            height = static_cast<int>(static_cast<float>(height) * m_itemHeightRatio);
        menu.addCustomItem(slot + 1, *item, getWidth(), height, true, nullptr, Tarvel::ToJuceString(text));
        model.iconItems.push_back(std::move(item));
    }
    // Sub-menu slots continue straight after the main list, so counting on keeps the id equal to
    // the slot plus 1: after 3 main items, slot 3 gets id 4. ApplyPopupResult depends on this
    // match.
    int nextId = static_cast<int>(mainCount) + 1;
    for (const SubMenu& sub : m_subMenus)
    {
        juce::PopupMenu subMenu;
        for (const int32_t d : sub.displayIndices)
        {
            const bool ticked = d == mDisplayValue;
            subMenu.addItem(nextId++, itemText(d), ticked || !slotDisabled(d), ticked);
        }
        menu.addSubMenu(Tarvel::ToJuceString(sub.title), subMenu, sub.enabled, nullptr, false);
    }
    // The second parameter appears as a ticked on/off item at the end. It gets the first id after
    // all slots, and its state is stored so that the choice can switch it to the opposite.
    if (GetParamCount() > 1 && m_hasAdditionalParameter)
    {
        model.additionalParamId = GetParamIdFromIdx(int32_t{1});
        model.additionalWasOn = GetParameterController(model.additionalParamId).GetNormalizedValue() > 0.5f;
        model.additionalItemId = nextId;
        menu.addSeparator();
        menu.addItem(nextId, Tarvel::ToJuceString(GetParamDisplayName(model.additionalParamId)), true,
                     model.additionalWasOn);
    }
    menu.setLookAndFeel(&getLookAndFeel());

    // A height of 0 leaves the row height to JUCE; a set one is scaled to the current rendering.
    const int standardHeight =
        m_itemHeight >= 1 ? static_cast<int>(GetRenderScale() * static_cast<float>(m_itemHeight)) : 0;
    model.alignRight = m_alignPopupRight;
    if (m_alignPopupRight)
    {
        const juce::Rectangle<int> screen = getScreenBounds();
        // The target is an empty area at the bottom right corner of the box, so the menu is
        // anchored to that point instead of to the whole box.
        model.options = juce::PopupMenu::Options()
                            .withTargetComponent(this)
                            .withTargetScreenArea({screen.getRight(), screen.getBottom(), 0, 0})
                            .withStandardItemHeight(standardHeight);
    }
    else
    {
        model.options =
            juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(0).withMinimumWidth(0);
        // A set row height also keeps the menu in a single column.
        if (standardHeight > 0)
            model.options = model.options.withMaximumNumColumns(1).withStandardItemHeight(standardHeight);
    }
    return model;
}

// Handles what the menu returned: the second parameter's item, nothing for a closed menu, or a
// slot plus 1. Signals are sent after the parameter is written, so receivers find the new value in
// place.
void Combobox::ApplyPopupResult(int result, const PopupModel& model)
{
    // Tested first, since this id is positive too and would otherwise be read as a slot.
    if (model.additionalItemId != 0 && result == model.additionalItemId)
    {
        // Switches from the state the menu showed, not from the value the parameter has by now.
        SetParamValue(model.additionalParamId, model.additionalWasOn ? 0.0f : 1.0f, false);
        return;
    }
    if (result <= 0)
        return;
    // Writing the parameter and emitting signals run code that may delete this box, so it is
    // checked before each further use of a member.
    juce::Component::SafePointer<Combobox> self(this);
    mDisplayValue = result - 1;
    UpdateModelFromView();
    if (self == nullptr)
        return;
    EmitIfCreated(m_signals->clickOnItem, mDisplayValue);
    if (self == nullptr)
        return;
    // Sends the text the box shows, which may be a replacement rather than the value name.
    EmitIfCreated(m_signals->clickOnItemString, GetTextDrawable().GetText());
}

// Opens the menu and blocks until it closes, returning the item id, or 0 when nothing was chosen.
// Other code runs meanwhile, so the box may be gone or its values changed when showMenu returns.
int32_t Combobox::ShowPopup()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Component::SafePointer<Combobox> self(this);
    // A popup whose items change while it is open is closed, for a choice in it would name
    // another item than the one it shows (a unit list across a replug), and opened again with
    // the items as they are now: the user who opened it still has a list to choose from.
    bool reopened = false;
    for (;;)
    {
        PopupModel model = BuildPopupModel();
        // The names shown are recorded after building, because BuildPopupModel itself updates the
        // view and would otherwise be compared with an outdated list.
        m_popupItems = ValueNames();
        m_popupItemsChanged = false;
        const OpeningPress opening;
        const int result = model.menu.showMenu(model.options);
        // The box was deleted while the menu was open, so no member may be touched from here on.
        if (self == nullptr)
            return result;
        // Marks the menu as closed, so that later value updates no longer try to dismiss it.
        m_popupItems.reset();
        // The second press of a double-click on the box closes the popup it opened: opened
        // again, once.
        if (result == 0 && !reopened && !m_popupItemsChanged && opening.ClosedByADoubleClickOn(*this))
        {
            reopened = true;
            continue;
        }
        // Reads the flag and clears it in one step. A choice is applied just when the items stayed
        // the same; otherwise it is dropped and the loop goes round again.
        if (!std::exchange(m_popupItemsChanged, false))
        {
            ApplyPopupResult(result, model);
            return result;
        }
        // There is nothing left to choose from, or the box can no longer be used, so the menu is
        // not opened again and the parameter stays as it is.
        if (!HasController() || ValueNames().empty() || !isShowing() || !isEnabled())
            return 0;
    }
}

// ---- Component ---------------------------------------------------------------------------------

void Combobox::mouseDown(const juce::MouseEvent& e)
{
    if (!HasController())
    {
        SIGNALS_LOG_BARE("parameters", CLog::Error, "invalid controller for param " << GetParamIdFromIdx(int32_t{0}));
        return;
    }
    // A press does nothing while MIDI learn is capturing, or when there are no values to list.
    if (!isEnabled() || GetMidiAssignable(-1).IsLearnCapturing() || ValueNames().empty())
        return;
    // The base class handler may run code that deletes the box, so the pointer is tested before
    // m_showPopup is read.
    juce::Component::SafePointer<Combobox> self(this);
    SmartComponent::mouseDown(e);
    if (self != nullptr && m_showPopup)
        ShowPopup();
}

std::unique_ptr<juce::AccessibilityHandler> Combobox::createAccessibilityHandler()
{
    return std::make_unique<ComboboxAH>(*this);
}

void Combobox::UpdateAfterChildrenLoading()
{
    // Fixes the row height relative to the height of the box at this moment; BuildPopupModel
    // applies the ratio to whatever height the box has later. The test of the height avoids a
    // division by zero.
    if (m_itemHeight > 0 && getHeight() > 0)
        m_itemHeightRatio = static_cast<float>(m_itemHeight) / static_cast<float>(getHeight());
    UpdateTextBounds();
    UpdateViewFromModel(-1);
}

void Combobox::PaintOverlay(juce::Graphics& g)
{
    if (!HasController() || !GetMidiAssignable(-1).PaintMidiLearnOverlay(g) || !isEnabled())
        return;
    // With the last argument true the image serves as a mask: its opaque parts are filled with the
    // current brush, so the overlay follows the outline of the background. Without an image the
    // whole rectangle is filled.
    const juce::Image image = GetImageAttribute("bg-image");
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(getLocalBounds());
}

// ---- Signals, slots and attributes -------------------------------------------------------------

bool Combobox::RegisterSignalImpl(const std::string& name)
{
    // A signal is created when its name is first asked for here; names not known here go on to the
    // base class.
    if (name == "SwitchIdx")
        return CreateAndRegister(*this, m_signals->switchIdx, name);
    if (name == "ClickOnItem")
        return CreateAndRegister(*this, m_signals->clickOnItem, name);
    if (name == "ClickOnItemString")
        return CreateAndRegister(*this, m_signals->clickOnItemString, name);
    return ComboboxView::RegisterSignalImpl(name);
}

bool Combobox::RegisterSlotImpl(const std::string& name)
{
    using Text = const std::string&;
    // Flags arrive as integers, where any value but 0 means true. Indices passed to these slots
    // are parameter indices, not display slots.
    if (name == "SetNextItem")
        RegisterSlot<void()>(name, [this] { SetNextItem(); });
    else if (name == "SetPreviousItem")
        RegisterSlot<void()>(name, [this] { SetPreviousItem(); });
    else if (name == "SwitchToIdx")
        RegisterSlot<void(int)>(name, [this](int index) { SwitchToIdx(index); });
    else if (name == "SetItemDisabled")
        RegisterSlot<void(int, int)>(name, [this](int index, int flag) { SetItemDisabled(index, flag != 0); });
    else if (name == "SetAllItemDisabled")
        RegisterSlot<void(int)>(name, [this](int flag) { m_disabled.assign(m_disabled.size(), flag != 0); });
    else if (name == "SetItemText")
        RegisterSlot<void(Text, int)>(name, [this](Text text, int index) { SetItemText(text, index); });
    else if (name == "OpenDropDown")
        RegisterSlot<void()>(name, [this] { ShowPopup(); });
    else if (name == "SetTextColorHover")
        RegisterSlot<void(Text)>(name, [this](Text text) { GetHoverDrawable().SetTextColour(ParseHexUInt(text)); });
    else if (name == "SetDropDownColor")
        RegisterSlot<void(Text)>(name, [this](Text text) { SetIconColour(ParseHexUInt(text)); });
    else if (name == "SetDropDownColorHover")
        RegisterSlot<void(Text)>(name, [this](Text text) {
            SetIconHoverColour(ParseHexUInt(text));
            repaint();
        });
    else if (name == "AddRenamedElements")
        RegisterSlot<void(Text)>(name, [this](Text text) { AddRenamedElements(text); });
    else
        return ComboboxView::RegisterSlotImpl(name);
    return true;
}

const AttributeTable& Combobox::GetAttributeDescriptors() const
{
    // Built once, on the first call, and shared by every combo box. The captured this serves just
    // to reach the base table during that call; the stored accessors work on the holder passed to
    // them.
    static const AttributeTable table = [this] {
        AttributeTable t(ComboboxView::GetAttributeDescriptors(), "combobox");
        using V = AttributeValue;
        using H = AttributesHolder;
        // A member of the combo box; a write that changes it repaints.
        const auto field = [&t](const std::string& name, AttributeType type, V defaultValue, auto member) {
            t.Add(name, {type,
                         std::move(defaultValue),
                         [member](const H& h) { return V(static_cast<const Combobox&>(h).*member); },
                         [member](H& h, const V& v) {
                             // The cast relies on this table being used with combo boxes alone.
                             Combobox& c = static_cast<Combobox&>(h);
                             using T = std::remove_reference_t<decltype(c.*member)>;
                             T value{};
                             // The type of the member selects the checked conversion. A type not
                             // listed here falls through to the string case, so a new kind of
                             // member needs its own branch.
                             if constexpr (std::is_same_v<T, bool>)
                                 value = v.ToBoolChecked();
                             else if constexpr (std::is_same_v<T, int32_t>)
                                 value = v.ToIntChecked();
                             else if constexpr (std::is_same_v<T, juce::Colour>)
                                 value = v.ToColourChecked();
                             else
                                 value = v.ToStringChecked();
                             // Writing the same value again costs no repaint.
                             if (c.*member == value)
                                 return;
                             c.*member = value;
                             c.repaint();
                         },
                         {},
                         AttributeFlagNone});
        };
        field("header", AttributeType::Bool, V(true), &Combobox::m_header);
        field("header-name", AttributeType::String, V(std::string()), &Combobox::m_headerName);
        field("show-popup", AttributeType::Bool, V(true), &Combobox::m_showPopup);
        field("uses-icon", AttributeType::Bool, V(false), &Combobox::m_usesIcon);
        field("bg-active-color", AttributeType::Colour, V(juce::Colour(kUnsetArgb)),
              &Combobox::m_activeBackgroundColour);
        // The default of -1 means not set; the code that uses the height tests for a positive
        // number.
        field("item-height", AttributeType::Int, V(int32_t{-1}), &Combobox::m_itemHeight);
        // Goes through the getter and setter instead of a member pointer, so field cannot describe
        // it, but it follows the same rule of repainting just on a change.
        t.Add("default-text", {AttributeType::String,
                               V(std::string()),
                               [](const H& h) { return V(static_cast<const Combobox&>(h).GetDefaultText()); },
                               [](H& h, const V& v) {
                                   Combobox& c = static_cast<Combobox&>(h);
                                   if (c.GetDefaultText() == v.ToStringChecked())
                                       return;
                                   c.SetDefaultText(v.ToStringChecked());
                                   c.repaint();
                               },
                               {},
                               AttributeFlagNone});
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
