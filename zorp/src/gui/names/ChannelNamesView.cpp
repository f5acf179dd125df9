/*
 * Puts the user's channel names in place of the unit's own texts, and takes hidden channels out of
 * the mixers, on a tree of components that is already built. Scan turns the tree into bindings,
 * from which FindStrips and FindRows derive the parts that can be hidden. A change is made in
 * m_names, written by Save and shown by Apply, which sets the texts and lays out rows, strips and
 * pairs. The layouts start from places recorded at the scan, not from current ones, so they can be
 * repeated freely. Menu choices and the end of an edit arrive asynchronously and test m_alive
 * first.
 */
#include "gui/names/ChannelNamesView.h"
#include "JuceText.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <cmath>
#include <map>
#include <regex>

#include "BaltaroLib/UnitModels.h"
#include "CLog.h"
#include "Controller/Names/AudioServerNames.h"
#include "gui/mixer/MixerComponent.h"
#include "core/widgets/combobox/Combobox.h"
#include "KeptTextEditor.h"

namespace Tarvel::Baltaro
{

namespace
{

constexpr const char* kChannelNamesViewCategory = "gui";
// These are component titles, not texts: the constructor looks the settings buttons up by them,
// and mouseDown tells the buttons from channel names by them.
constexpr const char* kChannelsButton = "Settings_Channels";
constexpr const char* kAudioServerButton = "Settings_Audio Server Names";

bool ChannelNamesViewEndsWith(const std::string& text, const std::string& end)
{
    // The size test has to come first: for a text shorter than the ending the subtraction would
    // wrap around, and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

juce::String ChannelNamesViewText(const std::string& text)
{
    return Tarvel::ToJuceString(text);
}

} // namespace

// The order is fixed: FindStrips and FindRows read the bindings that Scan collects, and Apply lays
// out what those two have found. Listeners are added here, in Bind and in FindStrips, and the
// destructor takes them all off again.
ChannelNamesView::ChannelNamesView(SmartComponent& root, std::unique_ptr<ChannelNames> names, Notifier notifier,
                                   Confirmer confirmer)
    : m_root(root)
    , m_names(std::move(names))
    , m_notifier(std::move(notifier))
    , m_confirmer(std::move(confirmer))
{
    JUCE_ASSERT_MESSAGE_THREAD
    Scan(m_root);
    FindStrips();
    FindRows();
    for (const char* title : {kChannelsButton, kAudioServerButton})
        if (SmartComponent* button = m_root.GetChild(title, true))
        {
            // Without the events of nested children, since mouseDown recognises a button by the
            // component that was clicked.
            button->addMouseListener(this, false);
            m_buttons.emplace_back(button);
        }
    Apply();
}

ChannelNamesView::~ChannelNamesView()
{
    JUCE_ASSERT_MESSAGE_THREAD
    *m_alive = false;
    // The page goes (another unit is shown, or the window closes) with a name being typed: it
    // is the unit's it was typed for, kept as Return would keep it.
    EndRename(true, false);
    m_editorFocus.reset();
    m_limitNote.reset();
    m_editor.reset();
    // A component that was deleted before this view reads as null here, and its list of listeners
    // went with it.
    for (Binding& binding : m_bindings)
        if (binding.component != nullptr)
            binding.component->removeMouseListener(this);
    for (auto& button : m_buttons)
        if (button != nullptr)
            button->removeMouseListener(this);
    // FindStrips made this view a listener of each pair's container and sides. Those still there
    // would call a destroyed view at their next change of visibility.
    for (const MixerLayout& layout : m_mixers)
        for (const MixerSlot& slot : layout.slots)
            if (slot.pair)
            {
                if (slot.pair->container != nullptr)
                    slot.pair->container->removeComponentListener(this);
                for (const Placed& side : slot.pair->sides)
                    if (side.component != nullptr)
                        side.component->removeComponentListener(this);
            }
}

// The model is read from the folder that holds the description: with a model "QL4" in the table,
// the folders "QL4" and "Some Name QL4" both give "QL4". The blank in the test keeps out a longer
// word that merely ends in the model. A folder that matches no row is returned as it is.
std::string ChannelNamesView::ModelOfDescription(const std::string& path)
{
    const std::string folder = juce::File(ChannelNamesViewText(path)).getParentDirectory().getFileName().toStdString();
    // The models whose channels take names: the Quillet rows of the model table.
    for (const BaltaroLib::UnitModel& unit : BaltaroLib::kUnitModels)
    {
        const std::string model(unit.name);
        if (unit.family == BaltaroLib::UnitFamily::Quillet &&
            (folder == model || ChannelNamesViewEndsWith(folder, " " + model)))
            return model;
    }
    return folder;
}

// Walks the tree depth first. A title ending in "_Name" marks a label, which is bound by the text
// it shows; any other title may be a mix tab or the loopback list. Since the text has to be a
// channel's default name, a component must be scanned before Apply puts a user's name there.
void ChannelNamesView::Scan(SmartComponent& component)
{
    const std::string title = component.getName().toStdString();
    if (ChannelNamesViewEndsWith(title, "_Name"))
    {
        const std::string text = component.GetText();
        // From default name to id. If two channels shared a default name, emplace would keep the
        // first.
        std::map<std::string, std::string> byName;
        for (const ChannelInfo& channel : m_names->Channels())
            byName.emplace(channel.defaultName, channel.id);
        if (const auto single = byName.find(text); single != byName.end())
            Bind(component, {single->second}, false);
        else
        {
            // "IN 1-2": the pair of "IN 1" and "IN 2".
            static const std::regex pair(R"(^(.*) (\d+)-(\d+)$)");
            std::smatch match;
            if (std::regex_match(text, match, pair))
            {
                const auto left = byName.find(match[1].str() + " " + match[2].str());
                const auto right = byName.find(match[1].str() + " " + match[3].str());
                // Both sides have to be known: "IN 1-9" without a channel "IN 9" stays unbound and
                // keeps its text.
                if (left != byName.end() && right != byName.end())
                    Bind(component, {left->second, right->second}, false);
            }
        }
    }
    else
    {
        // The mix tabs show the mixes' names.
        static const std::map<std::string, std::map<std::string, std::string>> kTabs = {
            {"Main Mixer Button", {{"QL4", "main"}, {"QL1", "loopback"}, {"QL2", "loopback"}}},
            {"Cue Mixer Button", {{"QL4", "cue1"}}},
            {"Cue 2 Mixer Button", {{"QL4", "cue2"}}},
        };
        // A tab is bound only on the models listed for it: on a QL1 the main tab carries the name
        // of "loopback", and the two cue tabs keep their own texts.
        if (const auto tab = kTabs.find(title); tab != kTabs.end())
            if (const auto id = tab->second.find(m_names->Model()); id != tab->second.end())
                Bind(component, {id->second}, true);
        // The QL4's loopback sources, in the order of its parameter's values.
        struct Source
        {
            const char* text;
            std::vector<std::string> ids;
        };
        static const std::vector<Source> kLoopbackSources = {
            {"USB 1-2", {"usb1", "usb2"}}, {"Main Mix", {"main"}},        {"USB 3-4", {"usb3", "usb4"}},
            {"Cue 1 Mix", {"cue1"}},       {"USB 5-6", {"usb5", "usb6"}}, {"Cue 2 Mix", {"cue2"}},
            {"Outputs 1-2", {"out12"}},    {"Outputs 3-4", {"out34"}},
        };
        // The position in the table becomes the index of the list item, so "USB 3-4" is item 2 and
        // a reordered table would put names on the wrong items. The items go into m_items, not
        // into the bindings, so a click on the list starts no rename.
        if (title == "IO_LOOPBACK" && m_names->Model() == "QL4" &&
            dynamic_cast<JuceTarvelLib::Combobox*>(&component) != nullptr)
            for (size_t i = 0; i < kLoopbackSources.size(); ++i)
                m_items.push_back(
                    {&component, static_cast<int32_t>(i), kLoopbackSources[i].ids, kLoopbackSources[i].text});
    }
    // Children are visited below bound components too, as a label may itself contain further
    // parts.
    for (size_t i = 0; i < component.GetSmartChildCount(); ++i)
        if (SmartComponent* child = component.GetSmartChild(static_cast<int>(i)))
            Scan(*child);
}

// Ties a component to the channels whose names it shows, one id or the two of a pair. A tab only
// shows the name: it gets no mouse listener here, so clicking it opens neither the menu nor the
// editor.
void ChannelNamesView::Bind(SmartComponent& component, std::vector<std::string> ids, bool tab)
{
    Binding binding;
    binding.component = &component;
    binding.ids = std::move(ids);
    // Read before any user's name is put there; TextOf returns to this text once none of the
    // channels is renamed.
    binding.unitText = component.GetText();
    binding.tab = tab;
    // A name longer than its place says so rather than ending in a cut letter.
    component.GetTextDrawable().SetEllipsize(true);
    if (!tab)
    {
        // A label takes the clicks that rename it.
        bool self = false;
        bool children = false;
        // Only the component's own clicks are switched on. What holds for its children is read
        // first and written back as it was.
        component.getInterceptsMouseClicks(self, children);
        component.setInterceptsMouseClicks(true, children);
        component.addMouseListener(this, false);
    }
    m_bindings.push_back(std::move(binding));
}

// Takes in a part that joins the tree after the constructor has run. Only that part is scanned:
// elsewhere the labels may already show names that Scan does not know, and the ones it does know
// would be bound twice. The count taken before the scan tells FindStrips where the new bindings
// start.
void ChannelNamesView::AddParts(SmartComponent& part)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const size_t first = m_bindings.size();
    Scan(part);
    FindStrips(first);
    Apply();
}

// Climbs from each new label to the mixer around it; the mixer's child on that path is the strip.
// All labels in a strip add their channels to one entry, and the first label met in a mixer also
// records the layout of that mixer. A label outside every mixer adds nothing here.
void ChannelNamesView::FindStrips(size_t firstBinding)
{
    // Holds indices, not pointers, because m_strips grows in the loop below and may move its
    // entries.
    std::map<SmartComponent*, size_t> stripIndex;
    for (size_t i = 0; i < m_strips.size(); ++i)
        if (m_strips[i].component != nullptr)
            stripIndex.emplace(m_strips[i].component.getComponent(), i);
    for (size_t index = firstBinding; index < m_bindings.size(); ++index)
    {
        const Binding& binding = m_bindings[index];
        if (binding.tab || binding.component == nullptr)
            continue;
        juce::Component* below = binding.component.getComponent();
        for (juce::Component* parent = below->getParentComponent(); parent != nullptr;
             below = parent, parent = parent->getParentComponent())
        {
            auto* mixer = dynamic_cast<MixerComponent*>(parent);
            auto* strip = dynamic_cast<SmartComponent*>(below);
            if (mixer == nullptr || strip == nullptr)
                continue;
            auto found = stripIndex.find(strip);
            if (found == stripIndex.end())
            {
                found = stripIndex.emplace(strip, m_strips.size()).first;
                m_strips.push_back({strip, {}, binding.unitText, mixer});
            }
            Strip& entry = m_strips[found->second];
            entry.ids.insert(binding.ids.begin(), binding.ids.end());
            // The strip is named by its widest name (the pair's rather than a side's).
            if (binding.ids.size() > 1)
                entry.unitText = binding.unitText;
            const auto known = std::find_if(m_mixers.begin(), m_mixers.end(),
                                            [&](const MixerLayout& layout) { return layout.mixer == mixer; });
            if (known == m_mixers.end())
            {
                // Every child with a width gets a slot, whether it has a name or not, so that
                // unnamed ones also move up when a strip before them is hidden.
                MixerLayout layout;
                layout.mixer = mixer;
                for (size_t i = 0; i < mixer->GetSmartChildCount(); ++i)
                {
                    SmartComponent* child = mixer->GetSmartChild(static_cast<int>(i));
                    const SmartComponent::ChildRecord* record =
                        child != nullptr ? mixer->GetChildRecord(child) : nullptr;
                    // Not the zero-size watches a description may keep there.
                    if (record == nullptr || record->relW <= 0.01)
                        continue;
                    layout.slots.push_back({child, record->relX, FindPairSides(*child)});
                    if (const auto& pair = layout.slots.back().pair)
                    {
                        // A side that is shown or hidden changes the room its pair needs;
                        // componentVisibilityChanged answers with a new layout.
                        pair->container->addComponentListener(this);
                        for (const Placed& side : pair->sides)
                            side.component->addComponentListener(this);
                    }
                }
                // LayoutMixers walks the slots from left to right and measures the distance from
                // one to the next, so they have to be in the order of relX.
                std::stable_sort(layout.slots.begin(), layout.slots.end(),
                                 [](const MixerSlot& a, const MixerSlot& b) { return a.relX < b.relX; });
                m_mixers.push_back(std::move(layout));
            }
            break;
        }
    }
    // Only strips whose every channel can be hidden.
    m_strips.erase(
        std::remove_if(m_strips.begin(), m_strips.end(),
                       [&](const Strip& strip) {
                           // One channel that is unknown or cannot be hidden takes the whole strip
                           // off the list. StripOf then finds nothing for its labels, and the menu
                           // offers no "Hide" for it.
                           return std::any_of(strip.ids.begin(), strip.ids.end(), [&](const std::string& id) {
                               const auto& channels = m_names->Channels();
                               return std::none_of(channels.begin(), channels.end(), [&](const ChannelInfo& channel) {
                                   return channel.id == id && channel.hideable;
                               });
                           });
                       }),
        m_strips.end());
}

// Finds the labels outside the mixers that head a row of controls. The row consists of the
// children of the same container whose titles share the label's beginning, and it records how much
// height it takes, so that LayoutRows can hide it and close the gap.
void ChannelNamesView::FindRows()
{
    constexpr std::string_view kNameEnd = "_Name";
    for (const Binding& binding : m_bindings)
    {
        SmartComponent* name = binding.component.getComponent();
        if (binding.tab || name == nullptr)
            continue;
        const std::string title = name->getName().toStdString();
        // A title that is "_Name" and nothing else has no beginning to share, so it is skipped
        // too.
        if (title.size() <= kNameEnd.size() ||
            title.compare(title.size() - kNameEnd.size(), kNameEnd.size(), kNameEnd) != 0)
            continue;
        auto* container = dynamic_cast<SmartComponent*>(name->getParentComponent());
        if (container == nullptr)
            continue;
        // Not a strip of a mixer: those leave it as strips.
        bool inMixer = false;
        for (juce::Component* up = container; up != nullptr && !inMixer; up = up->getParentComponent())
            inMixer = dynamic_cast<MixerComponent*>(up) != nullptr;
        const SmartComponent::ChildRecord* nameRecord = container->GetChildRecord(name);
        if (inMixer || nameRecord == nullptr)
            continue;
        // The underscore stays in the prefix: "CUE1_Name" gives "CUE1_", which takes in
        // "CUE1_Level" but not "CUE10_Level".
        const std::string prefix = title.substr(0, title.size() - kNameEnd.size() + 1);
        MixRow row;
        row.ids.insert(binding.ids.begin(), binding.ids.end());
        row.relY = nameRecord->relY;
        for (size_t i = 0; i < container->GetSmartChildCount(); ++i)
            if (SmartComponent* child = container->GetSmartChild(static_cast<int>(i)))
                if (child->getName().toStdString().rfind(prefix, 0) == 0)
                    row.parts.emplace_back(child);
        // A name alone is a label, not a row of controls; nor is a name beside controls of
        // other names on its line (an input's INST button and meter, which a hidden channel
        // keeps: it leaves the mixes, not the unit).
        if (row.parts.size() < 2)
            continue;
        const double top = nameRecord->relY;
        const double bottom = nameRecord->relY + nameRecord->relH;
        bool shared = false;
        for (size_t i = 0; i < container->GetSmartChildCount() && !shared; ++i)
        {
            SmartComponent* child = container->GetSmartChild(static_cast<int>(i));
            const SmartComponent::ChildRecord* record = child != nullptr ? container->GetChildRecord(child) : nullptr;
            // Two spans overlap when each starts before the other ends, and the small tolerance
            // lets parts that only touch pass. For a label from 0.15 to 0.18, a foreign control
            // from 0.10 to 0.20 shares the line, while one that starts at 0.18 does not.
            shared = record != nullptr && child->getName().toStdString().rfind(prefix, 0) != 0 &&
                     record->relY < bottom - 1e-6 && record->relY + record->relH > top + 1e-6;
        }
        if (shared)
            continue;
        auto mix = std::find_if(m_rowMixes.begin(), m_rowMixes.end(),
                                [&](const RowMix& known) { return known.container == container; });
        // A name bound twice (by its text and as a side of a pair, say) is one row.
        if (mix != m_rowMixes.end() && std::any_of(mix->rows.begin(), mix->rows.end(), [&](const MixRow& known) {
                return std::find(known.parts.begin(), known.parts.end(), name) != known.parts.end();
            }))
        {
            continue;
        }
        if (mix == m_rowMixes.end())
        {
            // The places of all children are recorded once for each container, when its first row
            // is found. LayoutRows computes from these, which is why hiding and showing a row
            // again brings back the first picture.
            RowMix added;
            added.container = container;
            for (size_t i = 0; i < container->GetSmartChildCount(); ++i)
                if (SmartComponent* child = container->GetSmartChild(static_cast<int>(i)))
                    if (const SmartComponent::ChildRecord* record = container->GetChildRecord(child))
                        added.children.emplace_back(child, record->relY);
            m_rowMixes.push_back(std::move(added));
            // push_back may have moved the vector, so the iterator from the search above cannot be
            // used any more.
            mix = std::prev(m_rowMixes.end());
        }
        mix->rows.push_back(std::move(row));
    }
    for (RowMix& mix : m_rowMixes)
    {
        std::stable_sort(mix.rows.begin(), mix.rows.end(),
                         [](const MixRow& a, const MixRow& b) { return a.relY < b.relY; });
        // Down to the nearest child below the row's own: the next row, named or not, or the
        // mix's output.
        for (MixRow& row : mix.rows)
        {
            // With nothing below it, a row reaches to the end of the container at 1.0. Rows at 0.2
            // and 0.3 give the first a pitch of 0.1. Parts of the row itself that lie lower than
            // its name do not end it.
            double next = 1.0;
            for (const auto& [child, relY] : mix.children)
                if (relY > row.relY + 1e-6 && relY < next &&
                    std::find(row.parts.begin(), row.parts.end(), child) == row.parts.end())
                    next = relY;
            row.pitch = next - row.relY;
        }
    }
}

// Hides the rows whose channels are all hidden and moves the rest up. Places are fractions of the
// container's height, so the result fits the size it has at the time of the call.
void ChannelNamesView::LayoutRows()
{
    for (RowMix& mix : m_rowMixes)
    {
        SmartComponent* container = mix.container.getComponent();
        if (container == nullptr)
            continue;
        for (MixRow& row : mix.rows)
        {
            const bool hidden = std::all_of(row.ids.begin(), row.ids.end(),
                                            [&](const std::string& id) { return m_names->IsHidden(id); });
            // Only a change is written; the visibility of the parts in an unchanged row is left to
            // whatever else sets it.
            if (hidden == row.hidden)
                continue;
            row.hidden = hidden;
            for (const auto& part : row.parts)
                if (part != nullptr)
                    part->setVisible(!hidden);
        }
        // What lies below hidden rows moves up by their room.
        const double height = container->getHeight();
        for (const auto& [child, relY] : mix.children)
        {
            if (child == nullptr)
                continue;
            double shift = 0;
            // Adds up the room of the hidden rows above this child. With rows at 0.2, 0.3 and 0.4,
            // a pitch of 0.1 each and the first two hidden, the third is shifted by 0.2 and goes
            // to 0.2, which is pixel 100 in a container 500 high. A row does not shift its own
            // parts.
            for (const MixRow& row : mix.rows)
                if (row.hidden && row.relY < relY - 1e-6)
                    shift += row.pitch;
            const int y = static_cast<int>(std::lround((relY - shift) * height));
            if (child->getY() != y)
            {
                child->setTopLeftPosition(child->getX(), y);
                child->UpdatePositionInParent();
            }
        }
    }
}

std::string ChannelNamesView::TextOf(const Binding& binding) const
{
    return TextOf(binding.ids, binding.unitText);
}

// One renamed channel is enough for the names to be written out one by one: with "Vox" and "Gtr"
// given to its sides, "IN 1-2" becomes "Vox / Gtr". With none renamed, the unit's shorter text
// stays.
std::string ChannelNamesView::TextOf(const std::vector<std::string>& ids, const std::string& unitText) const
{
    const bool renamed =
        std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return m_names->IsRenamed(id); });
    if (!renamed)
        return unitText;
    std::string text;
    for (const std::string& id : ids)
        text += (text.empty() ? "" : " / ") + m_names->GetName(id);
    return text;
}

// Brings the screen in line with m_names. Each text is made from the ids and the unit's text,
// never from the text shown, so calling this again changes nothing.
void ChannelNamesView::Apply()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const Binding& binding : m_bindings)
        if (binding.component != nullptr)
        {
            const std::string text = TextOf(binding);
            if (binding.component->GetText() != text)
            {
                binding.component->SetText(text);
                binding.component->repaint();
            }
        }
    for (const ItemBinding& item : m_items)
        if (auto* list = dynamic_cast<JuceTarvelLib::Combobox*>(item.list.getComponent()))
            list->SetItemText(TextOf(item.ids, item.unitText), item.index);
    LayoutMixers();
}

// The result is empty for a component without a binding, and the mouse handlers use that to tell a
// channel name from other components.
std::vector<std::string> ChannelNamesView::ChannelsShownBy(const SmartComponent* component) const
{
    for (const Binding& binding : m_bindings)
        if (binding.component == component)
            return binding.ids;
    return {};
}

// The mix tabs are among them, as they are bindings too; components deleted in the meantime are
// left out.
std::vector<ChannelNamesView::SmartComponent*> ChannelNamesView::NameComponents() const
{
    std::vector<SmartComponent*> found;
    for (const Binding& binding : m_bindings)
        if (binding.component != nullptr)
            found.push_back(binding.component.getComponent());
    return found;
}

// The name may be the strip itself or lie at any depth inside it. The result points into m_strips,
// so it must not be kept across a call that adds strips.
const ChannelNamesView::Strip* ChannelNamesView::StripOf(const SmartComponent* nameComponent) const
{
    for (const Strip& strip : m_strips)
        if (strip.component != nullptr && nameComponent != nullptr &&
            (strip.component == nameComponent || strip.component->isParentOf(nameComponent)))
            return &strip;
    return nullptr;
}

// A strip goes only when all its channels are hidden; a pair with one side hidden stays. The test
// for empty ids is needed because all_of is true for an empty range.
bool ChannelNamesView::IsStripHidden(const Strip& strip) const
{
    return !strip.ids.empty() && std::all_of(strip.ids.begin(), strip.ids.end(),
                                             [&](const std::string& id) { return m_names->IsHidden(id); });
}

std::string ChannelNamesView::StripName(const Strip& strip) const
{
    Binding binding;
    binding.unitText = strip.unitText;
    // The set yields the ids in text order, in which "in10" comes before "in9". The sort below
    // puts them in the order of the channel list, so that the left side is named first.
    binding.ids.assign(strip.ids.begin(), strip.ids.end());
    // A pair's sides in the model's order.
    const auto& channels = m_names->Channels();
    std::sort(binding.ids.begin(), binding.ids.end(), [&](const std::string& a, const std::string& b) {
        const auto at = [&](const std::string& id) {
            return std::find_if(channels.begin(), channels.end(), [&](const ChannelInfo& c) { return c.id == id; });
        };
        return at(a) < at(b);
    });
    return TextOf(binding);
}

// A pair is known by a child titled like itself with " Mono" added, holding at least two children:
// "IN 1-2" needs "IN 1-2 Mono". Without one there is no value, and LayoutPair leaves the slot
// alone. The places are copied in the description's units, as the starting point of each later
// layout.
std::optional<ChannelNamesView::PairSides> ChannelNamesView::FindPairSides(SmartComponent& pair)
{
    SmartComponent* container = pair.GetChild(pair.getName().toStdString() + " Mono", false);
    const SmartComponent::ChildRecord* containerRecord =
        container != nullptr ? pair.GetChildRecord(container) : nullptr;
    if (containerRecord == nullptr || container->GetSmartChildCount() < 2)
        return std::nullopt;
    PairSides found;
    found.container = container;
    for (size_t i = 0; i < container->GetSmartChildCount(); ++i)
        if (SmartComponent* side = container->GetSmartChild(static_cast<int>(i)))
            if (const SmartComponent::ChildRecord* record = container->GetChildRecord(side))
                found.sides.push_back({side, record->absX, record->absY, record->absW});
    // From left to right, whatever the order in the tree; Placed::side below is an index into this
    // order.
    std::sort(found.sides.begin(), found.sides.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    for (size_t i = 0; i < pair.GetSmartChildCount(); ++i)
    {
        SmartComponent* control = pair.GetSmartChild(static_cast<int>(i));
        const SmartComponent::ChildRecord* record = control != nullptr ? pair.GetChildRecord(control) : nullptr;
        // The pair's switches: not its sides, nor the zero-size watches, nor its stereo strip
        // (which spans both sides).
        if (record == nullptr || control == container || record->absW <= 8.0 ||
            record->absW >= containerRecord->absW / 2.0)
            continue;
        Placed placed{control, record->absX, record->absY, record->absW};
        const double centre = containerRecord->absX + record->absX + record->absW / 2.0;
        // A control belongs to the last side that starts at or before its centre. With sides at 0
        // and 80, a control at 70 with a width of 40 has its centre at 90 and goes to the second
        // side.
        for (size_t side = 0; side < found.sides.size(); ++side)
            if (centre >= containerRecord->absX + found.sides[side].x)
                placed.side = side;
        found.controls.push_back(placed);
    }
    return found;
}

// Closes up a pair of which some sides are hidden, and returns the pixels this frees so that
// LayoutMixers can move the following slots by them. With nothing to close up it returns 0, but
// still runs through the places, which brings sides and controls back after a hidden side is shown
// again.
int ChannelNamesView::LayoutPair(const MixerSlot& slot)
{
    SmartComponent* pair = slot.child.getComponent();
    if (!slot.pair || pair == nullptr || slot.pair->container == nullptr)
        return 0;
    const PairSides& sides = *slot.pair;
    const float scale = pair->GetRenderScale();
    // Each place is rounded from its own value in description units, so rounding errors do not add
    // up from one side to the next.
    const auto px = [scale](double units) { return static_cast<int>(std::lround(units * scale)); };
    const auto place = [&](SmartComponent* component, int x, int y) {
        if (component != nullptr && component->getPosition() != juce::Point<int>(x, y))
        {
            component->setTopLeftPosition(x, y);
            component->UpdatePositionInParent();
        }
    };

    size_t hidden = 0;
    for (const Placed& side : sides.sides)
        hidden += side.component != nullptr && !side.component->isVisible() ? 1 : 0;
    // A side counts by its own visible flag, so the answer is the same while the page is off
    // screen. When the container is hidden, or all sides or none are, the recorded places apply.
    const bool closeUp = sides.container->isVisible() && hidden > 0 && hidden < sides.sides.size();

    // The sides shown follow each other, each keeping the gap after it.
    std::vector<double> shift(sides.sides.size(), 0.0);
    double cursor = sides.sides.front().x;
    double left = cursor;
    double right = cursor;
    // With sides at 0 and 80, each 76 wide, and the first one hidden, the second gets a shift of
    // -80 and lands at 0. Its right edge is then 76 instead of 156, so the pair gives up 80 units.
    for (size_t i = 0; i < sides.sides.size(); ++i)
    {
        const Placed& side = sides.sides[i];
        const bool shown = !closeUp || (side.component != nullptr && side.component->isVisible());
        if (!shown)
            continue;
        shift[i] = cursor - side.x;
        right = cursor + side.w;
        place(side.component.getComponent(), px(cursor), px(side.y));
        // The distance between the starts of two sides contains the gap, so the cursor moves on by
        // that; only the last side, with no next one, uses its width.
        cursor += i + 1 < sides.sides.size() ? sides.sides[i + 1].x - side.x : side.w;
    }
    const double lastRight = sides.sides.back().x + sides.sides.back().w;

    // The controls over a side shown move with it; those over a hidden side stay in the room
    // left, and where that is taken (the other side's switch), below the side's name.
    struct Spot
    {
        double x, y, w;
    };
    std::vector<Spot> taken;
    // Two spots are on one line when their y differs by less than 8 units. Spots that merely touch
    // sideways do not overlap.
    const auto overlaps = [&](const Spot& spot) {
        return std::any_of(taken.begin(), taken.end(), [&](const Spot& other) {
            return spot.x < other.x + other.w && other.x < spot.x + spot.w && std::abs(spot.y - other.y) < 8.0;
        });
    };
    // Controls over a hidden side wait until those over the shown sides have their spots, as only
    // then is it known what is still free.
    std::vector<const Placed*> later;
    for (const Placed& control : sides.controls)
    {
        const Placed& side = sides.sides[control.side];
        if (closeUp && side.component != nullptr && !side.component->isVisible())
        {
            later.push_back(&control);
            continue;
        }
        const Spot spot{control.x + shift[control.side], control.y, control.w};
        taken.push_back(spot);
        place(control.component.getComponent(), px(spot.x), px(spot.y));
    }
    for (const Placed* control : later)
    {
        // The control keeps its x where that lies in the remaining room, and otherwise moves to
        // the nearest edge: for a room from 0 to 76, one at 100 with a width of 40 goes to 36.
        // std::max covers a control wider than the room, for which the upper limit of the clamp
        // would fall below the lower one.
        Spot spot{std::clamp(control->x, left, std::max(left, right - control->w)), control->y, control->w};
        if (overlaps(spot))
            spot = {left + 4.0, 40.0, control->w};
        taken.push_back(spot);
        place(control->component.getComponent(), px(spot.x), px(spot.y));
    }
    return closeUp ? px(lastRight - right) : 0;
}

// Called for the containers and sides of the pairs. LayoutMixers shows and hides strips and row
// parts, not these, so it does not lead back here.
void ChannelNamesView::componentVisibilityChanged(juce::Component&)
{
    LayoutMixers();
}

// Lays out the rows outside the mixers, then sets which strips are visible and tells their mixers,
// and last moves the children of each mixer. Texts are not touched, so a change of visibility can
// call this without Apply.
void ChannelNamesView::LayoutMixers()
{
    LayoutRows();
    for (const Strip& strip : m_strips)
        if (strip.component != nullptr)
        {
            const bool hidden = IsStripHidden(strip);
            // The mixer is told in both cases: a strip that is shown again has to be taken back
            // into selections and group moves. Its controller is found by title, so "IN 1-2" goes
            // with "IN 1-2 Strip".
            strip.component->setVisible(!hidden);
            // The strip's controller ("<strip> Strip") leaves the mixer's work with it.
            if (auto* mixer = dynamic_cast<MixerComponent*>(strip.mixer.getComponent()))
                for (IMixerStrip* controller : mixer->GetStrips())
                    if (controller->GetStripName() == strip.component->getName().toStdString() + " Strip")
                        mixer->SetStripLeft(controller, hidden);
        }
    for (MixerLayout& layout : m_mixers)
    {
        if (layout.mixer == nullptr || layout.slots.empty())
            continue;
        // The shown children follow each other as in the description, each keeping its own
        // width and the gap after it; a hidden strip gives its room to those after it, a pair
        // with a side hidden that side's.
        const double width = layout.mixer->getWidth();
        // Places are fractions of the mixer's width. The first slot's place is the start even when
        // that slot is hidden, so the first child shown takes it over.
        double cursor = layout.slots.front().relX;
        for (size_t i = 0; i < layout.slots.size(); ++i)
        {
            SmartComponent* child = layout.slots[i].child.getComponent();
            if (child == nullptr)
                continue;
            const Strip* strip = nullptr;
            for (const Strip& s : m_strips)
                if (s.component == child)
                    strip = &s;
            // The cursor does not advance for a hidden strip. With slots at 0.0, 0.1 and 0.2 in a
            // mixer 1000 wide and the first one hidden, the other two go to 0 and 100.
            if (strip != nullptr && IsStripHidden(*strip))
                continue;
            const int x = static_cast<int>(std::lround(cursor * width));
            if (child->getX() != x)
            {
                child->setTopLeftPosition(x, child->getY());
                child->UpdatePositionInParent();
            }
            const int givenUp = LayoutPair(layout.slots[i]);
            // LayoutPair answers in pixels while the cursor is a fraction: 80 pixels given up in a
            // mixer 1000 wide take 0.08 off. The test of the width avoids a division by zero while
            // the mixer has no size.
            if (i + 1 < layout.slots.size())
                cursor += layout.slots[i + 1].relX - layout.slots[i].relX - (width > 0 ? givenUp / width : 0.0);
        }
    }
}

void ChannelNamesView::Save()
{
    // An empty path leaves the choice of the place to ChannelNames.
    if (m_savePath.empty())
        m_names->Save();
    else
        m_names->Save(m_savePath);
}

// When SetName returns false, nothing is saved and nothing is laid out again.
void ChannelNamesView::Rename(const std::string& id, const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_names->SetName(id, name))
        return;
    Save();
    Apply();
}

void ChannelNamesView::ResetName(const std::string& id)
{
    // Goes through Rename, so the result is saved and shown as well.
    Rename(id, {});
}

// Does so without a question; AskResetAllNames is the way that asks first and then comes here.
void ChannelNamesView::ResetAllNames()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_names->ResetNames();
    Save();
    Apply();
}

// Counts channels, not labels: a renamed channel that shows in three places counts once.
size_t ChannelNamesView::RenamedCount() const
{
    const auto& channels = m_names->Channels();
    return static_cast<size_t>(std::count_if(channels.begin(), channels.end(),
                                             [&](const ChannelInfo& c) { return m_names->IsRenamed(c.id); }));
}

void ChannelNamesView::AskResetAllNames()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const size_t count = RenamedCount();
    if (count == 0)
        return;
    // Without a way to ask, nothing that cannot be undone is done.
    if (!m_confirmer)
        return;
    const std::string what =
        count == 1 ? "the name you gave 1 channel" : "the names you gave " + std::to_string(count) + " channels";
    // The answer may come after this view has gone. The weak pointer expires with m_alive, and the
    // callback tests it before it uses the captured view.
    const std::weak_ptr<bool> alive = m_alive;
    m_confirmer("Reset all names", "Reset " + what + " to the unit's own? This cannot be undone.", "Reset",
                [this, alive] {
                    if (!alive.expired())
                        ResetAllNames();
                });
}

// Hiding goes by channel and not by component, so the strips of these channels follow in every
// mixer. The result is false, with nothing changed, when the name lies in no strip that can be
// hidden.
bool ChannelNamesView::HideStripOf(SmartComponent* nameComponent, bool hide)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const Strip* strip = StripOf(nameComponent);
    if (strip == nullptr)
        return false;
    for (const std::string& id : strip->ids)
        m_names->SetHidden(id, hide);
    Save();
    Apply();
    return true;
}

void ChannelNamesView::ShowAllStrips()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::set<std::string> hidden = m_names->Hidden();
    // The loop runs over a copy of the set, because SetHidden changes the one in m_names.
    for (const std::string& id : hidden)
        m_names->SetHidden(id, false);
    Save();
    Apply();
}

// The outcome goes to the log and, where there is a notifier, to the user. The format is read only
// after a success, and a failure without a path is reported with words in its place.
void ChannelNamesView::WriteAudioServerNames()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const AudioServerNames::Result result = AudioServerNames::Write(*m_names);
    if (result.written)
    {
        CLog::Log(kChannelNamesViewCategory, CLog::Notice, "Channel names for the audio server written: ", result.path);
        if (m_notifier)
            m_notifier("Names for the audio server",
                       std::string("The channel names were written for ") +
                           AudioServerNames::FormatName(*result.format) + " to " + result.path +
                           ". WirePlumber reads them when it starts: restart it to see them "
                           "(systemctl --user restart wireplumber).");
    }
    else
    {
        CLog::Log(kChannelNamesViewCategory, CLog::Warning,
                  "Channel names for the audio server not written: ", result.path + " " + result.error);
        if (m_notifier)
            m_notifier("Names for the audio server",
                       "The channel names could not be written to " +
                           (result.path.empty() ? std::string("the configuration folder") : result.path) + ": " +
                           result.error);
    }
}

namespace
{

// After a menu chosen with the pointer has had the X focus, the window's peer gets it back
// only once the editor is open, and JUCE then hands the keyboard to what had it before the
// menu, without telling the editor that it lost it: typed keys go there. The editor takes
// the keyboard back on such a silent change; a change it was told of (a click elsewhere,
// another window) ends the rename as before.
class RenameEditorFocus : public juce::FocusChangeListener
{
public:
    // The flag is shared with the editor's onFocusLost, which sets it. From then on this object
    // leaves the keyboard where it is.
    RenameEditorFocus(juce::TextEditor& editor, std::shared_ptr<bool> told)
        : m_editor(&editor)
        , m_told(std::move(told))
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~RenameEditorFocus() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    // The desktop knows this listener by its address, so a copy would not be registered.
    RenameEditorFocus(const RenameEditorFocus&) = delete;
    RenameEditorFocus& operator=(const RenameEditorFocus&) = delete;

    void globalFocusChanged(juce::Component*) override
    {
        // The editor may be deleted before this object, hence the test for null. Taking the
        // keyboard back causes another focus change, which ends here because the editor then has
        // the focus.
        if (*m_told || m_editor == nullptr || !m_editor->isShowing() || m_editor->hasKeyboardFocus(true))
            return;
        m_editor->grabKeyboardFocus();
    }

private:
    juce::Component::SafePointer<juce::TextEditor> m_editor;
    std::shared_ptr<bool> m_told;
};

} // namespace

// Puts a text editor over the name, filled with the current name or with both names of a pair. It
// returns at once; the text is stored later by EndRename, which Return, Escape and the loss of
// focus each post as a message.
void ChannelNamesView::StartRename(SmartComponent* nameComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::vector<std::string> ids = ChannelsShownBy(nameComponent);
    if (nameComponent == nullptr || ids.empty())
        return;
    // A rename that is still open is ended and kept first, since EndRename reads the editor and
    // the m_editedId that are replaced below.
    EndRename(true);
    m_editedId.clear();
    // The two ids of a pair are joined by a line feed. EndRename splits them there again, and
    // ShowNameLimit takes the line feed as the sign of a pair.
    for (const std::string& id : ids)
        m_editedId += (m_editedId.empty() ? "" : "\n") + id;
    std::string current;
    for (const std::string& id : ids)
        current += (current.empty() ? "" : " / ") + m_names->GetName(id);
    m_editor = std::make_unique<JuceTarvelLib::KeptTextEditor>("Channel Name Editor");
    juce::TextEditor& editor = *m_editor;
    editor.setFont(juce::Font(std::max(10.0f, static_cast<float>(nameComponent->getHeight()) * 0.7f)));
    editor.setJustification(juce::Justification::centred);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xFF0E1013));
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(0xFFE6E8EB));
    editor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF3FA7D6));
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xFF3FA7D6));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xFF3FA7D6));
    // Leaves room for each name and for the three characters of " / " between two. If the limit
    // were 20, a single name would get 20 characters and a pair 20 * 2 + 3 = 43.
    editor.setInputRestrictions(static_cast<int>(ChannelNames::kMaxNameLength * ids.size() + 3 * (ids.size() - 1)));
    editor.setText(ChannelNamesViewText(current), false);
    editor.selectAll();
    editor.setBounds(nameComponent->getLocalBounds());
    const std::weak_ptr<bool> alive = m_alive;
    // EndRename destroys the editor, so its callbacks must not call it directly. More than one of
    // them may post it for the same rename; a call that finds no editor does nothing.
    const auto later = [this, alive](bool keep) {
        // The editor goes after its own callback has returned.
        juce::MessageManager::callAsync([this, alive, keep] {
            if (!alive.expired())
                EndRename(keep);
        });
    };
    // Held jointly by the editor's callback and the focus listener, so it does not matter which of
    // the two goes first.
    const auto told = std::make_shared<bool>(false);
    editor.onReturnKey = [later] { later(true); };
    editor.onEscapeKey = [later] { later(false); };
    editor.onFocusLost = [later, told] {
        *told = true;
        later(true);
    };
    editor.onTextChange = [this] { ShowNameLimit(); };
    nameComponent->addAndMakeVisible(editor);
    m_editorFocus = std::make_unique<RenameEditorFocus>(editor, told);
    editor.grabKeyboardFocus();
    // The name may have its full length from the start, before anything is typed.
    ShowNameLimit();
}

// Shows the note while a name in the editor has reached the limit and hides it otherwise. It runs
// at each change of the text, so the note is made once and then reused until EndRename drops it.
void ChannelNamesView::ShowNameLimit()
{
    if (m_editor == nullptr || m_editor->getParentComponent() == nullptr)
        return;
    // Each side of a pair's "LEFT / RIGHT" holds as much as one name.
    const juce::String text = m_editor->getText();
    const bool pair = m_editedId.find('\n') != std::string::npos;
    // Only the text of a pair is split; in a single name a slash is a character like any other.
    const int slash = pair ? text.indexOfChar('/') : -1;
    const juce::StringArray sides =
        slash < 0 ? juce::StringArray(text) : juce::StringArray(text.substring(0, slash), text.substring(slash + 1));
    // Blanks at the ends are not counted: "Vox / Gtr" splits into "Vox " and " Gtr", which are
    // three characters each.
    const bool full = std::any_of(sides.begin(), sides.end(), [](const juce::String& side) {
        return side.trim().length() >= static_cast<int>(ChannelNames::kMaxNameLength);
    });
    if (!full)
    {
        if (m_limitNote != nullptr)
            m_limitNote->setVisible(false);
        return;
    }
    if (m_limitNote == nullptr)
    {
        m_limitNote = std::make_unique<juce::Label>(
            "Channel Name Limit", "At most " + std::to_string(ChannelNames::kMaxNameLength) + " characters");
        m_limitNote->setFont(juce::Font(13.0f));
        m_limitNote->setJustificationType(juce::Justification::centred);
        m_limitNote->setColour(juce::Label::backgroundColourId, juce::Colour(0xFF0E1013));
        m_limitNote->setColour(juce::Label::textColourId, juce::Colour(0xFFE8C547));
        m_limitNote->setColour(juce::Label::outlineColourId, juce::Colour(0xFFE8C547));
        // Clicks go through: one on the note is no click elsewhere that ends the rename.
        m_limitNote->setInterceptsMouseClicks(false, false);
        // A child of the root and not of the name, whose bounds would clip it. It stays invisible
        // until it has its place.
        m_root.addChildComponent(*m_limitNote);
    }
    // Below the name, or above it at the bottom edge, within the interface.
    juce::Component& name = *m_editor->getParentComponent();
    const juce::Rectangle<int> at = m_root.getLocalArea(&name, name.getLocalBounds());
    const int width = m_limitNote->getFont().getStringWidth(m_limitNote->getText()) + 12;
    const int height = 18;
    // In a root 600 high, a name that ends at 570 has the note at 572, down to 590. Below a name
    // that ends at 590 it would reach 610, so it goes above the name.
    const int y = at.getBottom() + 2 + height <= m_root.getHeight() ? at.getBottom() + 2 : at.getY() - height - 2;
    // std::max keeps the upper limit at 0 or more when the note is wider than the root, as
    // std::clamp needs limits in order.
    const int x = std::clamp(at.getCentreX() - width / 2, 0, std::max(0, m_root.getWidth() - width));
    m_limitNote->setBounds(x, y, width, height);
    m_limitNote->setVisible(true);
    m_limitNote->toFront(false);
}

void ChannelNamesView::RenameLater(juce::Component::SafePointer<SmartComponent> nameComponent)
{
    // Once the menu has gone and handed the keyboard back, so that the editor keeps it.
    const std::weak_ptr<bool> alive = m_alive;
    // Both the view and the name may have gone by the time the message is handled, so both are
    // tested.
    juce::MessageManager::callAsync([this, alive, nameComponent] {
        if (!alive.expired() && nameComponent != nullptr)
            StartRename(nameComponent.getComponent());
    });
}

// Closes the editor, stores its text if keep is set, and updates the screen if show is set too.
// Without an open editor it returns at once, so callers need not know whether a rename is going
// on.
void ChannelNamesView::EndRename(bool keep, bool show)
{
    if (m_editor == nullptr)
        return;
    // The focus listener has to go before the keyboard is given up below, or it could fetch it
    // back for the editor.
    m_editorFocus.reset();
    m_limitNote.reset();
    // Moved to a local variable, so that a call that comes while the editor closes finds m_editor
    // null and returns. The editor itself is destroyed when this function ends.
    std::unique_ptr<juce::TextEditor> editor = std::move(m_editor);
    const std::string text = editor->getText().toStdString();
    // The keyboard goes back to nothing in particular rather than to the name below.
    if (editor->hasKeyboardFocus(true))
        juce::Component::unfocusAllComponents();
    editor->setVisible(false);
    if (!keep)
        return;
    std::vector<std::string> ids;
    // The comparison includes the size, so that the last id is taken too: for two ids of one
    // letter each, the text has 3 characters and start runs through 0, 2 and 4.
    for (size_t start = 0; start <= m_editedId.size();)
    {
        const size_t end = std::min(m_editedId.find('\n', start), m_editedId.size());
        ids.push_back(m_editedId.substr(start, end - start));
        start = end + 1;
    }
    if (ids.size() == 1)
        m_names->SetName(ids.front(), text);
    else
    {
        // A pair edits as "LEFT / RIGHT"; one name alone names the left side.
        const size_t slash = text.find('/');
        // Only the first slash divides: "A / B / C" leaves "A " for the left side and " B / C" for
        // the right one. Without a slash the right side keeps the name it has.
        m_names->SetName(ids[0], slash == std::string::npos ? text : text.substr(0, slash));
        if (slash != std::string::npos)
            m_names->SetName(ids[1], text.substr(slash + 1));
    }
    Save();
    if (show)
        Apply();
}

// Builds the menu for one name, or, with null from the settings button, one with a submenu of all
// channels. It returns before the user has chosen, so what the choice needs is captured by value.
void ChannelNamesView::OpenMenu(SmartComponent* nameComponent)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu;
    enum : int
    {
        // Numbers start at 1 because 0 is the answer of a menu closed without a choice. From 100
        // the number holds the index of a hidden strip and from 1000 that of a channel: 102 is the
        // third hidden strip. Up to 900 hidden strips fit before the two ranges meet.
        kRename = 1,
        kReset,
        kHide,
        kResetAll,
        kShowAll,
        kAudioServer,
        kShowFirst = 100,
        kRenameFirst = 1000,
    };
    const std::vector<std::string> ids = ChannelsShownBy(nameComponent);
    const Strip* strip = StripOf(nameComponent);
    if (!ids.empty())
    {
        menu.addItem(kRename, "Rename");
        const bool renamed =
            std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return m_names->IsRenamed(id); });
        menu.addItem(kReset, "Reset name", renamed);
        if (strip != nullptr)
            menu.addItem(kHide, ChannelNamesViewText("Hide " + StripName(*strip)));
        menu.addSeparator();
    }
    std::vector<const Strip*> hidden;
    // The same channels can have a strip in several mixers. Listing them by name gives one item,
    // which brings all of them back.
    std::set<std::string> listed;
    for (const Strip& s : m_strips)
        if (IsStripHidden(s) && listed.insert(StripName(s)).second)
            hidden.push_back(&s);
    for (size_t i = 0; i < hidden.size(); ++i)
        menu.addItem(kShowFirst + static_cast<int>(i), ChannelNamesViewText("Show " + StripName(*hidden[i])));
    if (hidden.size() > 1)
        menu.addItem(kShowAll, "Show all channels");
    if (!hidden.empty())
        menu.addSeparator();
    // From the settings: each channel, renamed on the name of it that shows.
    std::vector<juce::Component::SafePointer<SmartComponent>> renameTargets;
    if (nameComponent == nullptr)
    {
        juce::PopupMenu rename;
        const auto& channels = m_names->Channels();
        for (const ChannelInfo& channel : channels)
        {
            // Only a label of this one channel that is on screen now can take the editor, and the
            // first such label wins. Pairs and tabs are passed over.
            SmartComponent* shown = nullptr;
            for (const Binding& binding : m_bindings)
                if (!binding.tab && binding.ids.size() == 1 && binding.ids.front() == channel.id &&
                    binding.component != nullptr && binding.component->isShowing() && shown == nullptr)
                    shown = binding.component.getComponent();
            std::string text = m_names->GetName(channel.id);
            if (m_names->IsRenamed(channel.id))
                text += " (" + channel.defaultName + ")";
            rename.addItem(kRenameFirst + static_cast<int>(renameTargets.size()), ChannelNamesViewText(text),
                           shown != nullptr);
            // A channel without a label on screen is added as null and its item is disabled, so
            // that the index in this list stays in step with the number of the item.
            renameTargets.emplace_back(shown);
        }
        menu.addSubMenu("Rename", rename);
    }
    menu.addItem(kResetAll, "Reset all names", RenamedCount() > 0);
    menu.addItem(kAudioServer, "Write names for the audio server");

    // Copies of the ids, since the pointers in hidden lead into m_strips, which may change while
    // the menu is open.
    std::vector<std::set<std::string>> hiddenIds;
    for (const Strip* s : hidden)
        hiddenIds.push_back(s->ids);
    const juce::Component::SafePointer<SmartComponent> target(nameComponent);
    const std::weak_ptr<bool> alive = m_alive;
    auto options = juce::PopupMenu::Options();
    if (nameComponent != nullptr)
        options = options.withTargetComponent(nameComponent);
    menu.showMenuAsync(options, [this, alive, target, ids, hiddenIds, renameTargets](int chosen) {
        if (alive.expired() || chosen == 0)
            return;
        switch (chosen)
        {
        case kRename:
            RenameLater(target);
            return;
        case kReset:
            // Resets through m_names and then saves and lays out once; this view's own ResetName
            // would do both for every id.
            for (const std::string& id : ids)
                m_names->ResetName(id);
            Save();
            Apply();
            return;
        case kHide:
            if (target != nullptr)
                HideStripOf(target.getComponent());
            return;
        case kResetAll:
            AskResetAllNames();
            return;
        case kShowAll:
            ShowAllStrips();
            return;
        case kAudioServer:
            WriteAudioServerNames();
            return;
        default:
            break;
        }
        // The higher range has to be tested first, as its numbers lie above kShowFirst too.
        if (chosen >= kRenameFirst)
        {
            const auto which = static_cast<size_t>(chosen - kRenameFirst);
            // The label may have been deleted while the menu was open; the safe pointer is null
            // then and nothing happens.
            if (which < renameTargets.size() && renameTargets[which] != nullptr)
            {
                // The settings window makes way for the name it edits.
                if (SmartComponent* settings = m_root.GetChild("Settings Window", true);
                    settings != nullptr && settings->isVisible())
                    settings->Hide();
                RenameLater(renameTargets[which]);
            }
            return;
        }
        const auto index = static_cast<size_t>(chosen - kShowFirst);
        if (index < hiddenIds.size())
        {
            // Every strip of those channels comes back, in every mixer.
            for (const std::string& id : hiddenIds[index])
                m_names->SetHidden(id, false);
            Save();
            Apply();
        }
    });
}

void ChannelNamesView::mouseDoubleClick(const juce::MouseEvent& event)
{
    // The settings buttons report their clicks here as well. They have no channels, so the test
    // below leaves them out.
    auto* component = dynamic_cast<SmartComponent*>(event.eventComponent);
    if (component == nullptr || !event.mods.isLeftButtonDown() || ChannelsShownBy(component).empty())
        return;
    StartRename(component);
}

// One listener serves the settings buttons and the channel names, and the title of the clicked
// component tells them apart. The buttons act on the left button alone; a name opens its menu on
// the platform's gesture for a context menu, such as the right button.
void ChannelNamesView::mouseDown(const juce::MouseEvent& event)
{
    auto* component = dynamic_cast<SmartComponent*>(event.eventComponent);
    if (component == nullptr)
        return;
    const std::string title = component->getName().toStdString();
    if (title == kChannelsButton)
    {
        if (event.mods.isLeftButtonDown())
            OpenMenu(nullptr);
        return;
    }
    if (title == kAudioServerButton)
    {
        if (event.mods.isLeftButtonDown())
            WriteAudioServerNames();
        return;
    }
    if (event.mods.isPopupMenu() && !ChannelsShownBy(component).empty())
        OpenMenu(component);
}

} // namespace Tarvel::Baltaro
