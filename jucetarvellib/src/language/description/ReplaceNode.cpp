/*
 * Turns "replace" elements into a flat list of alias maps, then replays a node's children once per
 * map. ReplaceNodeGetListOfAliasMap collects the groups, and AddReplaceDuplicates multiplies each
 * index range by its "item" children. ExpandReplaceNode writes each map into the context's
 * constants just before it hands over the children, so a callback must read the constants while it
 * runs. The list is complete before the first callback, so range expressions cannot depend on
 * constants published during the replay.
 */
#include "language/description/ReplaceNode.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "ConstantExpansion.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

enum class AliasMode
{
    Numeric,
    LowerLetters,
    UpperLetters,
};

// A "srcN" alias that runs alongside the primary one, held as a distance from the range index
// rather than as a start value.
struct FurtherAlias
{
    // Added to the range index. With from 1 and from2 10 it is 9, so the indices 1, 2, 3 give 10,
    // 11, 12.
    int64_t offset = 0;
    AliasMode mode = AliasMode::Numeric;
};

// Takes ASCII letters only; a missing attribute or a longer value is simply not a letter.
bool IsSingleLetter(const XmlAttribute* attribute)
{
    if (attribute == nullptr || attribute->value_size() != 1)
        return false;
    const char c = attribute->value()[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Both cases map to 0 to 25, so "c" and "C" are both 2; LetterMode keeps the case separately. The
// argument must have passed IsSingleLetter.
int64_t LetterIndex(char letter)
{
    return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : letter - 'a';
}

AliasMode LetterMode(char letter)
{
    return (letter >= 'A' && letter <= 'Z') ? AliasMode::UpperLetters : AliasMode::LowerLetters;
}

// An index of the range: the expression truncated toward zero, 0 when absent.
int64_t IndexValue(const XmlAttribute* attribute, const DoubleConstantMap& constants)
{
    if (attribute == nullptr)
        return 0;
    const double value = std::trunc(ArithmeticExpression::Evaluate(ValueOf(*attribute), constants));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The 32-bit limit also keeps the later 64-bit differences and sums of indices from
    // overflowing.
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
        THROW_TARVEL_EXCEPTION("<replace>: " + std::string(NameOf(*attribute)) +
                               " is out of range: " + std::string(ValueOf(*attribute)));
    return static_cast<int64_t>(value);
}

std::string AliasText(int64_t value, AliasMode mode)
{
    if (mode == AliasMode::Numeric)
        return std::to_string(value);
    // A primary letter range stays within 0 to 25 by construction, so these two checks matter for
    // further aliases, whose offset can carry them outside the alphabet.
    if (value > 25)
        THROW_TARVEL_EXCEPTION("Can't use letters in array node because it would go after Z.");
    // A descending range can move a further letter alias below the first letter.
    if (value < 0)
        THROW_TARVEL_EXCEPTION("Can't use letters in array node because it would go before A.");
    return std::string(1, static_cast<char>((mode == AliasMode::UpperLetters ? 'A' : 'a') + value));
}

std::string RequiredValue(const XmlNode& node, const std::string& name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, "", TARVEL_SOURCE_FILE_NAME, __LINE__);
    return std::string(ValueOf(*attribute));
}

// Duplicates of one "replace" child of a group, appended to list.
void AddReplaceDuplicates(const XmlNode& replace, const XmlNode& group, DeclarativeUI::SShared& context,
                          std::vector<AliasDuplicate>& list)
{
    const XmlAttribute* srcAttribute = FindAttribute(replace, "src");
    const std::string src = srcAttribute != nullptr ? std::string(ValueOf(*srcAttribute)) : std::string();
    const XmlAttribute* from = FindAttribute(replace, "from");
    const XmlAttribute* to = FindAttribute(replace, "to");

    int64_t fromIndex = 0;
    int64_t toIndex = 0;
    AliasMode primaryMode = AliasMode::Numeric;
    // Letters are used only when both ends are single letters. With from "a" and to "5", both go
    // to the expression evaluator instead, where "a" is no longer a letter index. The case of from
    // decides the output: "a" to "C" gives a, b, c.
    if (IsSingleLetter(from) && IsSingleLetter(to))
    {
        fromIndex = LetterIndex(from->value()[0]);
        toIndex = LetterIndex(to->value()[0]);
        primaryMode = LetterMode(from->value()[0]);
    }
    else
    {
        // A missing end counts as 0, so a "replace" with neither attribute makes a single pass at
        // index 0.
        fromIndex = IndexValue(from, context.doubleConstants);
        toIndex = IndexValue(to, context.doubleConstants);
    }

    std::map<std::string, FurtherAlias> furtherAliases;
    // Numbering starts at 2 and must have no gaps: without "src2", a "src3" is not looked at.
    for (int number = 2;; ++number)
    {
        const XmlAttribute* further = FindAttribute(replace, "src" + std::to_string(number));
        if (further == nullptr)
            break;
        const XmlAttribute* start = FindAttribute(replace, "from" + std::to_string(number));
        FurtherAlias alias;
        if (IsSingleLetter(start))
        {
            const int64_t letterIndex = LetterIndex(start->value()[0]);
            // The span plus the start letter is the last letter reached. From 1 to 3 with from2
            // "x" ends at 2 + 23 = 25, which is z; with "y" it would be 26 and is refused before
            // any budget is spent.
            if ((toIndex - fromIndex) + letterIndex >= 26)
                THROW_TARVEL_EXCEPTION("Can't use letters in array node because it would go after Z.");
            alias.offset = letterIndex - fromIndex;
            alias.mode = LetterMode(start->value()[0]);
        }
        else
        {
            alias.offset = IndexValue(start, context.doubleConstants) - fromIndex;
        }
        furtherAliases[std::string(ValueOf(*further))] = alias;
    }

    std::vector<const XmlNode*> items;
    for (const XmlNode* child = replace.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_element && NameOf(*child) == "item")
            items.push_back(child);
    }

    // The loop below always counts upward from low to high, whichever way the range was written.
    const bool descending = toIndex < fromIndex;
    const int64_t low = descending ? toIndex : fromIndex;
    const int64_t high = descending ? fromIndex : toIndex;
    // Counted before the list is built, so that a huge range fails before it takes memory.
    context.SpendExpansionBudget(static_cast<uint64_t>(high - low + 1) * (items.empty() ? 1 : items.size()));

    for (int64_t i = low; i <= high; ++i)
    {
        std::map<std::string, std::string> aliases;
        // Mirrors the index for a descending range. From 5 to 2, i runs 2, 3, 4, 5 and the alias
        // takes 5, 4, 3, 2.
        if (!src.empty())
            aliases[src] = AliasText(descending ? toIndex - i + fromIndex : i, primaryMode);
        for (const auto& [name, alias] : furtherAliases)
            aliases[name] = AliasText(alias.offset + i, alias.mode);

        if (items.empty())
        {
            TLOG("gui", CLog::Notice,
                 "[XML] Array - Duplicate node - No item - Add one duplicate. Src = " << src << " Dest = " << i);
            list.push_back({aliases, &group});
            continue;
        }
        for (const XmlNode* item : items)
        {
            // Both attributes are required on each item; a missing one throws and the list built
            // so far is abandoned.
            const std::string itemSrc = RequiredValue(*item, "src");
            const std::string itemDest = RequiredValue(*item, "dest");
            // Expands against the aliases of this duplicate rather than the context's constants,
            // so a "dest" can use the current index and the pairs set before it.
            const auto expand = [&](const std::string& text) {
                return context.dollarSyntax ? ExpandConstants(text, aliases) : ExpandConstantsByName(text, aliases);
            };
            aliases[itemSrc] = expand(itemDest);
            for (int number = 2;; ++number)
            {
                const XmlAttribute* pairSrc = FindAttribute(*item, "src" + std::to_string(number));
                if (pairSrc == nullptr)
                    break;
                const std::string pairDest = RequiredValue(*item, "dest" + std::to_string(number));
                aliases[std::string(ValueOf(*pairSrc))] = expand(pairDest);
            }
            TLOG("gui", CLog::Notice,
                 "[XML] Array - Duplicate node - Item - Add one duplicate. Src = " << itemSrc
                                                                                   << " Dest = " << itemDest);
            // The map is copied into the list, so pairs written by the next item leave this entry
            // unchanged.
            list.push_back({aliases, &group});
        }
    }
}

} // namespace

std::vector<AliasDuplicate> ReplaceNodeGetListOfAliasMap(const rapidxml::xml_node<>& node,
                                                         DeclarativeUI::SShared& context)
{
    // The node itself is the first group, which lets "replace" children work without a "group"
    // around them. The list stores pointers to these nodes, so the source tree must outlive the
    // result.
    std::vector<const XmlNode*> groups{&node};
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        // The size exceeds 1 once a "group" has been met. From then on other elements are refused,
        // while those before the first group are accepted.
        if (NameOf(*child) == "group")
            groups.push_back(child);
        else if (groups.size() > 1)
            throw CException("Group failed in " + std::string(NameOf(node)) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             "Tarvel::JuceTarvelLib::ReplaceNodeGetListOfAliasMap", __LINE__);
    }

    std::vector<AliasDuplicate> list;
    for (const XmlNode* group : groups)
    {
        bool hasReplace = false;
        for (const XmlNode* child = group->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() == rapidxml::node_element && NameOf(*child) == "replace")
            {
                hasReplace = true;
                AddReplaceDuplicates(*child, *group, context, list);
            }
        }
        // A group without "replace" is still emitted once, with no aliases, and costs one unit of
        // the budget.
        if (!hasReplace)
        {
            context.SpendExpansionBudget();
            list.push_back({{}, group});
        }
    }
    TLOG("gui", CLog::Notice, "[XML] Array - Duplicate node " << list.size() << " times.");
    return list;
}

void ExpandReplaceNode(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, std::string_view filter,
                       std::function<void(const rapidxml::xml_node<>&)> callback, bool publishDoubles)
{
    const std::vector<AliasDuplicate> list = ReplaceNodeGetListOfAliasMap(node, context);
    for (const AliasDuplicate& duplicate : list)
    {
        context.OverrideStringConstants(duplicate.aliases, context.dollarSyntax);
        if (publishDoubles)
        {
            for (const auto& [name, text] : duplicate.aliases)
            {
                double value = 0.0;
                const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
                // The whole text must be a number: "12" is published, while "12px" and "b" leave
                // the double constant as it was. An earlier duplicate's number can therefore
                // remain under that name.
                if (result.ec == std::errc() && result.ptr == text.data() + text.size())
                    context.doubleConstants[name] = value;
            }
        }
        for (const XmlNode* child = duplicate.node->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string_view tag = NameOf(*child);
            // "replace" elements are instructions already consumed above, so they are skipped even
            // when the filter names them.
            if (tag == "replace" || (!filter.empty() && tag != filter))
                continue;
            callback(*child);
        }
    }
}

} // namespace Tarvel::JuceTarvelLib
