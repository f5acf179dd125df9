/*
 * Reads one screen element of a tutorial document into lists of components, listeners, texts,
 * zones and signals, and writes those lists back into the same element. One constructor parses an
 * existing element, the other makes a new one. Edits to the lists reach the XML only through
 * WriteComponentsAndListeners, while SetPreset writes its attribute at once. StepTables turns
 * style and slot names into numbers and back; entries it does not know are logged and skipped in
 * both directions. New names and values are allocated in the document's pool, so the document must
 * outlive the element.
 */
#include "StepController.h"

#include "CLog.h"
#include "rest/tutorials/TutoFocusGeometry.h"
#include "rest/tutorials/TutoZoneSelection.h"

#include <cmath>
#include <cstring>

namespace Tarvel::JuceTarvelLib::TutoEditor
{

namespace
{

// Compares by the stored size, so it does not depend on a terminating zero after the name. A null
// item matches no name.
bool NameIs(const rapidxml::xml_base<>* item, std::string_view name)
{
    return item != nullptr && std::string_view(item->name(), item->name_size()) == name;
}

// The view points into the document's memory and the item must not be null; callers that keep the
// text copy it into a string.
std::string_view StepControllerValueOf(const rapidxml::xml_base<>* item)
{
    return std::string_view(item->value(), item->value_size());
}

rapidxml::xml_attribute<>* StepControllerFindAttribute(rapidxml::xml_node<>* node, std::string_view name)
{
    for (auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        if (NameIs(attribute, name))
            return attribute;
    return nullptr;
}

// Decimal integer as the files hold them: leading blanks and a sign, trailing text ignored.
int ReadZoneNumber(rapidxml::xml_attribute<>* attribute)
{
    // std::stoi reads " 12px" as 12, but throws std::invalid_argument when there is no number and
    // std::out_of_range when it does not fit an int. Either exception leaves the constructor that
    // is reading the zone.
    return std::stoi(std::string(StepControllerValueOf(attribute)));
}

const char* Copy(rapidxml::xml_document<>& document, std::string_view text)
{
    // Given a size, allocate_string copies just that many characters and adds no terminating zero,
    // so callers must pass the size on with the pointer. For size 0 it measures the source
    // instead, so even an empty text must point at a terminated string.
    return document.allocate_string(text.data(), text.size());
}

rapidxml::xml_attribute<>* MakeAttribute(rapidxml::xml_document<>& document, std::string_view name,
                                         std::string_view value)
{
    return document.allocate_attribute(Copy(document, name), Copy(document, value), name.size(), value.size());
}

void SetValue(rapidxml::xml_document<>& document, rapidxml::xml_attribute<>* attribute, std::string_view value)
{
    // The former value stays in the pool until the document is cleared, so repeated writes make
    // the document's memory grow.
    attribute->value(Copy(document, value), value.size());
}

void RemoveChildren(rapidxml::xml_node<>* node, std::string_view name)
{
    for (auto* child = node->first_node(); child != nullptr;)
    {
        // The sibling is fetched first because remove_node unlinks the child from its neighbours.
        auto* next = child->next_sibling();
        if (child->type() == rapidxml::node_element && NameIs(child, name))
            node->remove_node(child);
        child = next;
    }
}

rapidxml::xml_node<>* AppendChild(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node, std::string_view name)
{
    auto* child = document.allocate_node(rapidxml::node_element, Copy(document, name), nullptr, name.size());
    node->append_node(child);
    return child;
}

// Writes the joined names into the named attribute: an existing one takes the text even when it
// is empty; a new one is made only for a non-empty text, before "text" when there is one.
void WriteNames(rapidxml::xml_document<>& document, rapidxml::xml_node<>* node, std::string_view name,
                const std::string& joined)
{
    if (auto* attribute = StepControllerFindAttribute(node, name))
    {
        SetValue(document, attribute, joined);
        return;
    }
    if (joined.empty())
        return;
    auto* attribute = MakeAttribute(document, name, joined);
    if (auto* text = StepControllerFindAttribute(node, "text"))
        node->insert_attribute(text, attribute);
    else
        node->append_attribute(attribute);
}

} // namespace

// A document with a single untouched step. rapidxml parses in a writable buffer, so this literal
// has to be copied before it is parsed.
const char* const EmptyTutorialTemplate =
    "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>";

namespace StepTables
{

// The match is exact. StyleValues serves reading and StyleNames serves writing, so a style must be
// in both tables to survive a load and a save.
std::optional<int32_t> StyleFromName(std::string_view name)
{
    const auto& values = TutorialTables::StyleValues();
    if (auto found = values.find(std::string(name)); found != values.end())
        return found->second;
    return std::nullopt;
}

std::optional<std::string> StyleName(int32_t style)
{
    const auto& names = TutorialTables::StyleNames();
    if (auto found = names.find(style); found != names.end())
        return found->second;
    return std::nullopt;
}

// Must cover the same slots as SlotName, or a signal that can be read would be dropped when
// written.
std::optional<int32_t> SlotFromName(std::string_view name)
{
    if (name == "SwitchOn")
        return SwitchOn;
    if (name == "SwitchOff")
        return SwitchOff;
    return std::nullopt;
}

std::optional<std::string> SlotName(int32_t slot)
{
    if (slot == SwitchOn)
        return std::string("SwitchOn");
    if (slot == SwitchOff)
        return std::string("SwitchOff");
    return std::nullopt;
}

} // namespace StepTables

std::vector<std::string> SplitNames(std::string_view value)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true)
    {
        // Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty value gives one empty
        // name, so the result has at least one entry.
        const size_t end = value.find(';', start);
        names.emplace_back(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return names;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const auto& name : names)
    {
        // Skipping empty names undoes what SplitNames keeps: "a", "" and "b" become "a;b", and a
        // list with just one empty name becomes an empty text.
        if (name.empty())
            continue;
        if (!joined.empty())
            joined += ';';
        joined += name;
    }
    return joined;
}

TutoRect DesignRectToWrite(const TutoZone& zone, float scale)
{
    // A zone that was not moved keeps its design numbers, because scaling and dividing back can
    // lose a pixel: at scale 0.5 a design x of 101 scales to 50.5, and either rounding returns as
    // 100 or 102. The comparison relies on scaledRect having been made with this same scale. A
    // scale of zero or less also ends here, before the division.
    if (scale <= 0.0f || zone.scaledRect == TutoFocusGeometry::ScaleRect(zone.designRect, scale))
        return zone.designRect;
    // Rounds to the nearest integer: a zone dragged to x 100 at scale 1.5 is written as 67
    // (66.67).
    const auto back = [scale](int value) { return static_cast<int>(std::lround(value / static_cast<double>(scale))); };
    return {back(zone.scaledRect.x), back(zone.scaledRect.y), back(zone.scaledRect.w), back(zone.scaledRect.h)};
}

StepController::StepController(int stepId, rapidxml::xml_node<>* screen, TutoZoneSelection* overlay)
    : id(stepId)
    , node(screen)
    , zoneSelection(overlay)
{
    auto* listenersAttribute = StepControllerFindAttribute(node, "listeners");
    auto* componentsAttribute = StepControllerFindAttribute(node, "components");
    auto* focusAttribute = StepControllerFindAttribute(node, "focus");
    auto* condAttribute = StepControllerFindAttribute(node, "cond");
    if (listenersAttribute != nullptr)
        listeners = SplitNames(StepControllerValueOf(listenersAttribute));
    if (componentsAttribute != nullptr)
        components = SplitNames(StepControllerValueOf(componentsAttribute));
    // Handled after the two newer attributes, so its names replace theirs. With focus="a;b" and
    // cond="next" the listeners become "a" and "b"; without cond the components do. A cond that is
    // present but empty leaves both lists alone.
    if (focusAttribute != nullptr)
    {
        // The older "focus" names the components, or the listeners of a step that waits for a
        // condition.
        if (condAttribute == nullptr)
            components = SplitNames(StepControllerValueOf(focusAttribute));
        else if (condAttribute->value_size() > 0)
            listeners = SplitNames(StepControllerValueOf(focusAttribute));
    }
    auto* textAttribute = StepControllerFindAttribute(node, "text");
    // The attribute text becomes the first entry, ahead of the body children, and is later written
    // as a body child itself. The attribute is removed at the end of the constructor, so from then
    // on the text lives only in this list until it is written.
    if (textAttribute != nullptr)
        texts.push_back({std::string(StepControllerValueOf(textAttribute)), StyleBody});
    if (auto* attribute = StepControllerFindAttribute(node, "title"))
        title = StepControllerValueOf(attribute);
    if (auto* attribute = StepControllerFindAttribute(node, "preset"))
        preset = StepControllerValueOf(attribute);

    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || !NameIs(child, "body"))
            continue;
        auto* styleAttribute = StepControllerFindAttribute(child, "style");
        if (styleAttribute == nullptr)
            continue;
        const auto style = StepTables::StyleFromName(StepControllerValueOf(styleAttribute));
        if (!style)
        {
            TLOG("gui", CLog::Warning,
                 "[StepController::StepController] Style not found : " << StepControllerValueOf(styleAttribute));
            continue;
        }
        // An image entry keeps its file path in the same text field that other styles use for
        // words; the style decides which attribute it is read from and written to.
        auto* textOf = StepControllerFindAttribute(child, *style == StyleImage ? "path" : "text");
        if (textOf != nullptr)
            texts.push_back({std::string(StepControllerValueOf(textOf)), *style});
    }

    const float scale = RenderScale();
    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || !NameIs(child, "zone"))
            continue;
        auto* x = StepControllerFindAttribute(child, "x");
        auto* y = StepControllerFindAttribute(child, "y");
        auto* w = StepControllerFindAttribute(child, "w");
        auto* h = StepControllerFindAttribute(child, "h");
        // A zone needs all four numbers. One that lacks any is skipped, whereas one that is
        // present but unreadable throws.
        if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            continue;
        TutoZone zone;
        zone.designRect = {ReadZoneNumber(x), ReadZoneNumber(y), ReadZoneNumber(w), ReadZoneNumber(h)};
        if (auto* zoneId = StepControllerFindAttribute(child, "id"))
            zone.id = StepControllerValueOf(zoneId);
        if (auto* parent = StepControllerFindAttribute(child, "parent"))
        {
            // The offset counts only together with a parent; without one it is not read, nor
            // written later.
            zone.parentName = StepControllerValueOf(parent);
            if (auto* offset = StepControllerFindAttribute(child, "offset-y"))
                zone.offsetY = ReadZoneNumber(offset);
        }
        zone.scaledRect = TutoFocusGeometry::ScaleRect(zone.designRect, scale);
        zones.push_back(std::move(zone));
    }

    signals.clear();
    for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || !NameIs(child, "signal"))
            continue;
        auto* dest = StepControllerFindAttribute(child, "dest");
        auto* slotAttribute = StepControllerFindAttribute(child, "slot");
        if (dest == nullptr || slotAttribute == nullptr)
            continue;
        const auto slot = StepTables::SlotFromName(StepControllerValueOf(slotAttribute));
        if (!slot)
        {
            TLOG("gui", CLog::Warning,
                 "[StepController::StepController] slot not found : " << StepControllerValueOf(slotAttribute));
            continue;
        }
        // Signals are keyed by their destination, so when two children name the same dest the
        // later one wins.
        signals[std::string(StepControllerValueOf(dest))] = *slot;
    }

    // Only now that nothing can throw: a step dropped for a bad zone keeps its element as it was.
    if (textAttribute != nullptr)
        node->remove_attribute(textAttribute);
}

StepController::StepController(int stepId, rapidxml::xml_document<>& document, TutoZoneSelection* overlay)
    : id(stepId)
    , zoneSelection(overlay)
    , title("No Title")
{
    // The 6 is the length of "screen", a literal that needs no copy in the pool. The element has
    // no parent yet, so it becomes part of the document only once it is inserted into the tree.
    node = document.allocate_node(rapidxml::node_element, "screen", nullptr, 6);
    node->append_attribute(MakeAttribute(document, "cond", "next"));
    // The empty attribute is made up front so that WriteNames later fills it in place, which keeps
    // the attribute order.
    node->append_attribute(MakeAttribute(document, "components", ""));
    node->append_attribute(MakeAttribute(document, "title", "No Title"));
}

float StepController::RenderScale() const
{
    // Without an overlay the scale is 1, so scaled and design coordinates coincide.
    return zoneSelection != nullptr ? zoneSelection->GetRenderScale() : 1.0f;
}

void StepController::SetPreset(const std::string& presetPath, rapidxml::xml_document<>& document)
{
    if (node == nullptr)
        return;
    preset = presetPath;
    // An empty preset makes no new attribute, but an existing one is emptied below, not removed.
    if (StepControllerFindAttribute(node, "preset") == nullptr && !preset.empty())
        node->append_attribute(MakeAttribute(document, "preset", preset));
    if (auto* attribute = StepControllerFindAttribute(node, "preset"))
        SetValue(document, attribute, preset);
}

void StepController::WriteComponentsAndListeners(rapidxml::xml_document<>& document)
{
    if (node == nullptr)
        return;
    const std::string joinedComponents = JoinNames(components);
    const std::string joinedListeners = JoinNames(listeners);
    // The constructor has already moved these names into the components or listeners. If the
    // attribute stayed, the next load would let it override the lists written here.
    if (auto* focus = StepControllerFindAttribute(node, "focus"))
        node->remove_attribute(focus);
    WriteNames(document, node, "components", joinedComponents);
    WriteNames(document, node, "listeners", joinedListeners);

    // Each kind of child is removed and rebuilt from its list, so writing twice does not duplicate
    // anything. The new children go to the end of the element, signals first, then bodies, then
    // zones; children of other names stay in place.
    RemoveChildren(node, "signal");
    for (const auto& [dest, slot] : signals)
    {
        const auto slotName = StepTables::SlotName(slot);
        if (!slotName)
        {
            TLOG("gui", CLog::Warning, "[StepController::WriteComponentsAndListeners] Slot not found : " << slot);
            continue;
        }
        auto* child = AppendChild(document, node, "signal");
        child->append_attribute(MakeAttribute(document, "dest", dest));
        child->append_attribute(MakeAttribute(document, "slot", *slotName));
        // The constructor reads only dest and slot, so this value is the same for every signal and
        // is not kept in the list.
        child->append_attribute(MakeAttribute(document, "value", "1"));
    }

    RemoveChildren(node, "body");
    for (const auto& text : texts)
    {
        // List order is document order, so the texts come back in the same sequence on the next
        // load.
        const auto styleName = StepTables::StyleName(text.style);
        if (!styleName)
        {
            TLOG("gui", CLog::Warning,
                 "[StepController::WriteComponentsAndListeners] Style not found : " << text.style);
            continue;
        }
        auto* child = AppendChild(document, node, "body");
        child->append_attribute(MakeAttribute(document, text.style == StyleImage ? "path" : "text", text.text));
        child->append_attribute(MakeAttribute(document, "style", *styleName));
    }

    RemoveChildren(node, "zone");
    const float scale = RenderScale();
    for (const auto& zone : zones)
    {
        // The file holds design coordinates, independent of the render scale at which the zone was
        // edited.
        const TutoRect rect = DesignRectToWrite(zone, scale);
        auto* child = AppendChild(document, node, "zone");
        child->append_attribute(MakeAttribute(document, "x", std::to_string(rect.x)));
        child->append_attribute(MakeAttribute(document, "y", std::to_string(rect.y)));
        child->append_attribute(MakeAttribute(document, "w", std::to_string(rect.w)));
        child->append_attribute(MakeAttribute(document, "h", std::to_string(rect.h)));
        child->append_attribute(MakeAttribute(document, "id", zone.id));
        // An attached component takes precedence and its current name is written; the name read
        // from the file serves while no component is attached, so the parent is not lost on
        // saving.
        if (zone.parentComponent != nullptr || !zone.parentName.empty())
        {
            const std::string parent =
                zone.parentComponent != nullptr ? zone.parentComponent->getName().toStdString() : zone.parentName;
            child->append_attribute(MakeAttribute(document, "parent", parent));
            child->append_attribute(MakeAttribute(document, "offset-y", std::to_string(zone.offsetY)));
        }
    }
}

} // namespace Tarvel::JuceTarvelLib::TutoEditor
