/*
 * Turns tutorial XML files into Tutorial objects and looks one up by name. GetTutoFiles gathers
 * names and paths, and GetTutosAndParams sorts them, parses each file and walks the elements below
 * its root. A "set" goes through ParseSetNode and a "screen" through ReadScreen, and both write
 * into the same TutorialStep until a screen is accepted. Content errors raise one flag per file,
 * so reading goes on and logs further problems, but a flagged tutorial is not appended. Parameter
 * ids, the news name and the category flag are outputs shared by the whole run, and a file that is
 * left out can still have changed them.
 */
#include "TutorialAction.h"

#include "CLog.h"
#include "DecimalText.h"
#include "XmlTools.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/data/PresetFiles.h"
#include "language/description/AttributeReadLog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace Tarvel::JuceTarvelLib
{
using DeclarativeUI::GetParamIdFromAttribute;
using DeclarativeUI::ParamReference;

namespace
{

// Takes a whole stream chain as its argument, so callers can join several parts with <<. It is
// undefined again after the helpers that use it.
#define TUTO_ERROR(streamExpr) TLOG("gui", CLog::Error, "Tutorials - " << streamExpr)

using Node = rapidxml::xml_node<>;

// The attribute, its lookup noted for the description checks as XMLUtils' lookups are.
const rapidxml::xml_attribute<>* Attribute(const Node& node, const char* name)
{
    const rapidxml::xml_attribute<>* found = node.first_attribute(name);
    // Noted even when found is null, so lookups of absent attributes are recorded too.
    AttributeReadLog::Note(&node, found);
    return found;
}

// An absent attribute and an empty one both give an empty string, so callers that must tell them
// apart ask Attribute first.
std::string Raw(const Node& node, const char* name)
{
    const auto* attribute = Attribute(node, name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// An expression over the description's constants; 0 when absent.
int32_t Expression(const Node& node, const char* name, const SShared& context)
{
    return GetIntAttribute(name, &node, nullptr, 0, context.doubleConstants, std::numeric_limits<int32_t>::max());
}

// The leading decimal integer; no digits read as 0.
int32_t TutorialActionLeadingInteger(const std::string& text)
{
    try
    {
        return DecimalToInt32(text);
    }
    catch (const std::invalid_argument&)
    {
        return 0;
    }
    catch (const std::out_of_range&)
    {
        // A number too large for 32 bits is clamped by its sign, found after the leading white
        // space: "-99999999999" gives INT32_MIN and "99999999999" gives INT32_MAX.
        const size_t sign = text.find_first_not_of(" \t\n\v\f\r");
        return sign != std::string::npos && text[sign] == '-' ? INT32_MIN : INT32_MAX;
    }
}

// The leading decimal number of the text; 0 when it starts with none.
float LeadingNumber(const std::string& text)
{
    // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped
    // over by hand: " +0.5 dB" is read from the "0" and gives 0.5.
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return 0.0f;
    if (text[start] == '+')
        ++start;
    double value = 0.0;
    // from_chars ignores the locale, so the decimal separator is a point on every system. It stops
    // at the first character that does not fit, and the end pointer is not needed because trailing
    // text is allowed.
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    // A number outside the range of double also reports an error and therefore reads as 0.
    return error == std::errc() ? static_cast<float>(value) : 0.0f;
}

TutorialPreSignal ReadSignal(const Node& node, const SShared& context, std::string_view requiredContext)
{
    TutorialPreSignal signal;
    signal.dest = context.GetRequiredStringAttribute("dest", &node, nullptr, requiredContext);
    signal.slot = context.GetRequiredStringAttribute("slot", &node, nullptr, requiredContext);
    // Without a "value" attribute the signal keeps the default value of TutorialPreSignal.
    if (Attribute(node, "value") != nullptr)
        signal.value = context.ExpandConstants(Raw(node, "value"));
    return signal;
}

bool TutorialActionExists(const std::string& path)
{
    // The error_code overload does not throw on a file system error; such a path simply counts as
    // not existing.
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// Every backslash-n pair becomes a line break.
std::string ReplaceLineBreaks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The bound on i + 1 keeps a lone backslash at the end of the text as it is. The extra
        // step of i below swallows the "n".
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
        {
            result += '\n';
            ++i;
        }
        else
            result += text[i];
    }
    return result;
}

// Reads one "screen" into the step; false when the screen is dropped (unknown condition,
// missing preset). Errors that leave the tutorial out set error.
bool ReadScreen(const Node& element, Tutorial& tutorial, TutorialStep& step, std::string& newsTutoName,
                const SShared& context, bool& error)
{
    // Filled locally and moved into the step at the end. Both returns of false come before the
    // first write to step, so a dropped screen leaves the step as it was.
    TutorialScreen screen;
    if (const auto* cond = Attribute(element, "cond"))
    {
        const std::string text(cond->value(), cond->value_size());
        const auto found = TutorialTables::NextConditions().find(text);
        if (found == TutorialTables::NextConditions().end())
        {
            error = true;
            TUTO_ERROR("The specified condition is unknown" << text << " " << tutorial.name);
            return false;
        }
        screen.nextCondition = found->second;
    }
    // The tutorial's name is the fallback title, which the log lines below also use. Only an
    // explicit "title" attribute adds a title paragraph to the texts.
    screen.title = tutorial.name;
    if (Attribute(element, "title") != nullptr)
    {
        screen.title = context.ExpandConstants(Raw(element, "title"));
        screen.texts.push_back({kTutoTitle, screen.title});
    }
    if (Attribute(element, "is-news-tuto") != nullptr &&
        GetBoolAttribute(Raw(element, "is-news-tuto"), "screen", "is-news-tuto"))
        newsTutoName = tutorial.name;
    if (Attribute(element, "preset") != nullptr)
    {
        // Written with either separator; read with "/".
        std::string preset = context.ExpandConstants(Raw(element, "preset"));
        std::replace(preset.begin(), preset.end(), '\\', '/');
        // The preset is looked for below the presets folder first and then as a path of its own.
        // The step stores the text with "/" separators, not the location that matched.
        if (!TutorialActionExists(GetPresetsFolder() + preset) && !TutorialActionExists(preset))
        {
            error = true;
            TUTO_ERROR("Preset not found  : " << preset << " " << tutorial.name);
            return false;
        }
        step.preset = preset;
    }
    // Paragraphs keep the order in which they are added: the title, this text, then the "body"
    // children in document order.
    if (Attribute(element, "text") != nullptr)
        screen.texts.push_back({kTutoBody, Raw(element, "text")});
    if (Attribute(element, "components") != nullptr)
        screen.components = Raw(element, "components");

    for (const Node* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element || Expression(*child, "hide", context) >= 1)
            continue;
        const std::string_view name = NameOf(*child);
        if (name == "body")
        {
            const std::string styleText = Raw(*child, "style");
            const auto style = TutorialTables::StyleValues().find(styleText);
            if (style == TutorialTables::StyleValues().end())
            {
                error = true;
                TUTO_ERROR("Style doesn't exists  : " << styleText << " " << tutorial.name);
                // The flag already keeps the tutorial out, so reading continues just to log
                // further errors of the file in the same run.
                continue;
            }
            // An image paragraph carries its file path in the place where the other styles carry
            // their text.
            const char* textAttribute = style->second == kTutoImage ? "path" : "text";
            screen.texts.push_back(
                {style->second, context.GetRequiredStringAttribute(textAttribute, child, nullptr, "")});
        }
        else if (name == "signal")
            step.preSignals.push_back(ReadSignal(*child, context, "set"));
    }

    for (const Node* zone = element.first_node("zone"); zone != nullptr; zone = zone->next_sibling("zone"))
    {
        const char* const bounds[] = {"x", "y", "w", "h"};
        // The bounds are checked before "hide", so even a hidden zone must have all four. A
        // missing one ends the reading of zones, but the tooltips below are still read.
        if (std::any_of(std::begin(bounds), std::end(bounds),
                        [&](const char* attribute) { return Attribute(*zone, attribute) == nullptr; }))
        {
            error = true;
            TUTO_ERROR("A zone is missing a mandatory argument for step " << screen.title << " " << tutorial.name);
            break;
        }
        if (Expression(*zone, "hide", context) != 0)
            continue;
        TutoZone read;
        read.designRect = {TutorialActionLeadingInteger(Raw(*zone, "x")), TutorialActionLeadingInteger(Raw(*zone, "y")),
                           TutorialActionLeadingInteger(Raw(*zone, "w")),
                           TutorialActionLeadingInteger(Raw(*zone, "h"))};
        read.id = Raw(*zone, "id");
        read.parentName = Raw(*zone, "parent");
        // An offset counts only together with a parent; on a zone without one, "offset-y" is
        // ignored.
        if (Attribute(*zone, "parent") != nullptr && Attribute(*zone, "offset-y") != nullptr)
            read.offsetY = DecimalToInt32(Raw(*zone, "offset-y"));
        screen.zones.push_back(std::move(read));
    }

    for (const Node* tip = element.first_node("tooltip"); tip != nullptr; tip = tip->next_sibling("tooltip"))
    {
        if (Attribute(*tip, "id") == nullptr || Attribute(*tip, "text") == nullptr)
        {
            error = true;
            TUTO_ERROR("A tooltip is missing a mandatory argument for step " << screen.title << " " << tutorial.name);
            break;
        }
        TutoTooltip tooltip;
        tooltip.id = Raw(*tip, "id");
        tooltip.text = ReplaceLineBreaks(Raw(*tip, "text"));
        // Tooltips are grouped by id, and the reference creates the group on first use. It is the
        // group, not the whole screen, that the check for a second automatic placement looks at.
        std::vector<TutoTooltip>& sameId = screen.tooltips[tooltip.id];
        // A fixed place needs x, y and w together; if one is missing, the others are ignored and
        // the tooltip is placed automatically. No height is read, so the rectangle gets 1.
        if (Attribute(*tip, "x") != nullptr && Attribute(*tip, "y") != nullptr && Attribute(*tip, "w") != nullptr)
            tooltip.designRect = {TutorialActionLeadingInteger(Raw(*tip, "x")),
                                  TutorialActionLeadingInteger(Raw(*tip, "y")),
                                  TutorialActionLeadingInteger(Raw(*tip, "w")), 1};
        else
        {
            // One id can have several tooltips with coordinates but at most one without. A second
            // one is still stored, but the flag keeps the tutorial out.
            if (std::any_of(sameId.begin(), sameId.end(), [](const TutoTooltip& t) { return t.autoPlaced; }))
            {
                error = true;
                TUTO_ERROR("This tooltip already has empty coords " << screen.title << " " << tutorial.name);
            }
            tooltip.autoPlaced = true;
        }
        sameId.push_back(std::move(tooltip));
    }

    if (screen.nextCondition != TutorialNextCondition::Next)
    {
        error = true;
        TUTO_ERROR("No condition has been specified to go to the next step : " << screen.title << " " << tutorial.name);
    }
    step.screen = std::move(screen);
    return true;
}

#undef TUTO_ERROR

} // namespace

void TutorialAction::GetTutoFiles(const std::string& folder, TutoFiles& files)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    // Advancing with increment(error) instead of ++ avoids exceptions. An error ends the walk, and
    // the files found until then stay in the list.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string path = it->path().string();
        // The comparison is case sensitive, and the length test keeps the subtraction from
        // wrapping on very short paths.
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".xml") != 0)
            continue;
        // Duplicates are recognised by path, not by name, so files of the same name in two folders
        // are both listed.
        if (std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.second == path; }))
            continue;
        const std::string name = it->path().filename().string();
        // Drops the four characters of the extension: "2_Routing.xml" becomes "2_Routing".
        files.emplace_back(name.substr(0, name.size() - 4), path);
    }
}

// Works in two passes: the first resolves every "multiple_params" child to a title and a parameter
// id, the second splits the titles into values. The title thus carries the value to set:
// "SetToMapped:0.5" stores 0.5 as a mapped value, while another prefix before the colon stores it
// as not mapped.
bool TutorialAction::ParseSetNode(const rapidxml::xml_node<>& node, std::vector<int32_t>& ids, SShared& context,
                                  TutorialStep& step)
{
    std::vector<std::pair<std::string, int32_t>> values;
    for (const Node* child = node.first_node("multiple_params"); child != nullptr;
         child = child->next_sibling("multiple_params"))
    {
        const ParamReference param = GetParamIdFromAttribute(*child, "tutorial", Attribute(*child, "param"), context);
        const std::string title = context.GetRequiredStringAttribute("title", child, nullptr, "title");
        // Entries whose parameter resolves to -1 are dropped here, so neither the step nor ids
        // receives that value.
        if (param.paramId != -1)
            values.emplace_back(title, param.paramId);
    }
    for (const auto& [title, id] : values)
    {
        const size_t colon = title.find(':');
        // The first colon separates prefix and number. A title without one sets no value, but its
        // parameter is still added to ids. Duplicates are not filtered.
        if (colon != std::string::npos)
            step.paramValues.push_back(
                {id, LeadingNumber(title.substr(colon + 1)), title.substr(0, colon) == "SetToMapped"});
        ids.push_back(id);
    }
    for (const Node* child = node.first_node("signal"); child != nullptr; child = child->next_sibling("signal"))
        step.preSignals.push_back(ReadSignal(*child, context, "set"));
    return false;
}

bool TutorialAction::GetTutosAndParams(TutoFiles& files, std::vector<Tutorial>& tutorials, bool& hasCategories,
                                       std::vector<int32_t>& ids, std::string& newsTutoName, SShared& context)
{
    TLOG("gui", CLog::Notice, "Parsing tutorials");
    hasCategories = false;
    std::string lastCategory;
    // The order matters beyond the list itself, because a file can inherit its category from the
    // one before. Names compare as text, so "10_Mixer" comes before "2_Routing".
    std::sort(files.begin(), files.end());
    for (const auto& [name, path] : files)
    {
        Tutorial tutorial;
        tutorial.name = name;
        tutorial.path = path;
        // rapidxml nodes belong to their document and point into the parsed characters, so
        // document and text are declared outside the try block and must live as long as root is
        // used.
        rapidxml::xml_document<> document;
        std::string text;
        const Node* root = nullptr;
        try
        {
            // Only the parsing is guarded: an unreadable file is logged and skipped, and the
            // remaining files are still read.
            root = GetRootNode(path, document, text);
        }
        catch (const std::exception& e)
        {
            TLOG("gui", CLog::Error, "Tutorials - Error parsing the XML document " << name << "\n" << e.what());
            continue;
        }
        if (root == nullptr)
            continue;

        bool error = false;
        std::string previous;
        size_t index = 0;
        for (const Node* element = root->first_node(); element != nullptr; element = element->next_sibling())
        {
            // A skipped element does not touch previous, so it may stand between a "set" and its
            // "screen".
            if (element->type() != rapidxml::node_element || Expression(*element, "skip", context) >= 1)
                continue;
            const std::string elementName(NameOf(*element));
            // previous stays "set" here, so each following element is reported as well until a
            // "screen" comes.
            if (previous == "set" && elementName != "screen")
            {
                error = true;
                TLOG("gui", CLog::Error, "Tutorials - The node 'Set' isn't followed by a node 'Screen'" << name);
                continue;
            }
            // index moves on only after an accepted screen, so a "set" and the screen after it
            // fill the same step. For set, screen, screen, the first two write steps[0] and the
            // last writes steps[1].
            tutorial.steps.resize(index + 1);
            if (elementName == "set")
                ParseSetNode(*element, ids, context, tutorial.steps[index]);
            else if (elementName == "category")
            {
                tutorial.category = Raw(*element, "title");
                hasCategories = true;
            }
            else if (elementName == "screen")
            {
                if (!ReadScreen(*element, tutorial, tutorial.steps[index], newsTutoName, context, error))
                    continue; // dropped: previous stays as it was
                ++index;
            }
            previous = elementName;
        }
        // A file without a category takes that of the file before it in sorted order: after a file
        // in "Mixing", the next one without a category is in "Mixing" too. "Main Panel" is used
        // while there is none to inherit.
        if (tutorial.category.empty())
            tutorial.category = lastCategory.empty() ? "Main Panel" : lastCategory;
        // Updated before the error check, so a tutorial that is left out still passes its category
        // on.
        lastCategory = tutorial.category;
        if (!error)
            tutorials.push_back(std::move(tutorial));
    }
    return true;
}

// The id is the position in tutorials, so it holds only as long as that list is unchanged. Where
// several tutorials share a name, the later ones cannot be reached this way.
int32_t TutorialAction::GetTutoIdFromName(const std::string& name) const
{
    for (size_t i = 0; i < tutorials.size(); ++i)
        if (tutorials[i].name == name)
            return static_cast<int32_t>(i);
    TLOG("gui", CLog::Error, "Tutorials - [GetTutoIdFromName] Couldn't load Tutorial " << name);
    return -1;
}

} // namespace Tarvel::JuceTarvelLib
