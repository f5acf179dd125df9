/*
 * Turns error codes into report texts with two constant tables and a lookup over each. A table is
 * built at its first use and only read afterwards; the lookup searches it by code and returns a
 * copy of the text. An unknown code is not an error but gives an empty string, so callers test for
 * emptiness. The code ties the tables together: 12 has a text in both, while 5 has a message and
 * no fix.
 */
#include "core/presets/taxonomy/ValidationMessages.h"

namespace Tarvel::JuceTarvelLib::PresetTaxonomy
{

// Texts as reports have always shown them, misspellings and trailing blank included.
const std::map<int32_t, std::string>& ValidationMessages()
{
    // Codes are keys, not positions: the gap between 39 and 41 leaves the later numbers unchanged,
    // so a new message needs a number not yet used. A repeated code still compiles, but the map
    // keeps just one of the two entries.
    static const std::map<int32_t, std::string> messages{
        {0, "Comment shoud start with a capital letter "},
        {1, "Comment shoud finish with '.'"},
        {2, "[Preset] invalid [( ] instead of [(]"},
        {3, "[Preset] invalid [ )] instead of [)]"},
        {4, "[Preset] name should not contain _"},
        {5, "[Preset] All word should start with a capital letter"},
        {6, "Pack name should not contain _"},
        {7, "Invalid Instrument Variation"},
        {8, "Invalid Factory for file"},
        {9, "Invalid Favorite for file"},
        {10, "Invalid Styles"},
        {11, "Invalid Subtype"},
        {12, "Macro - invalid min or max value"},
        {13, "Macro - corrupted macro on main slot"},
        {14, "Sorvanel - All parts should be ON in the studio"},
        {15, "Invalid param __STATE__RESERVED__ on the preset"},
        {16, "Guideline"},
        {17, "All pack word should start with a capital letter"},
        {18, "Comment must have at least 20 characters"},
        {19, "No comments"},
        {20, "Pack name length should be"},
        {21, "Invalid Type"},
        {22, "Invalid Sound Designer"},
        {23, "Invalid Tribute Artist"},
        {24, "Invalid Pack"},
        {25, "Invalid PackName for file"},
        {26, "Invalid PresetName for file (does not match the filesystem)"},
        {27, "The sample used by the preset cannot be found on the filesystem"},
        {28, "The preset name shouldn't contain the word \"Dravik\""},
        {29, "Invalid char in preset name"},
        {30, "Filename Check not passed"},
        {31, "Preset name is too long"},
        {32, "Invalid char in sample name"},
        {33, "Invalid file"},
        {34, "Invalid Mode for Sorvanel preset file"},
        {35, "Invalid PresetData Version for file"},
        {36, "Invalid PresetDataVersion for file"},
        {37, "Invalid Header Boost for file"},
        {38, "Invalid Metadata PlaylistPreset for file"},
        {39, "Invalid Instrument ID"},
        {41, "Error in algorithm"},
        {42, "Invalid Preset Data for file"},
        {43, "Preset's comment may contain spell errors"},
        {44, "Preset's name may contain spell errors"},
        {45, "Missing or Invalid instrument version"},
        {46, "Preset contains negative parameter values"},
    };
    return messages;
}

const std::map<int32_t, std::string>& ValidationFixes()
{
    // Each code here also has an entry in ValidationMessages. An entry is wording alone: adding
    // one performs no repair.
    static const std::map<int32_t, std::string> fixes{
        {10, "Remove characteristics not authorized."},
        {11, "Force the type according to the subtype."},
        {12, "Reset Min-Max to 0-1 and change macro value while keeping the parameter value when it's possible"},
        {13, "Reset invalid (invisible) macro on slot 0, keep existing macros on slot 1."},
        {14, "Set Parts to Active."},
    };
    return fixes;
}

std::string GetValidationMessage(int32_t code)
{
    const auto& messages = ValidationMessages();
    // A search with find copes with any number: for 40 or -1 it returns end(), where at() would
    // throw.
    const auto found = messages.find(code);
    return found != messages.end() ? found->second : std::string();
}

std::string GetValidationFix(int32_t code)
{
    const auto& fixes = ValidationFixes();
    const auto found = fixes.find(code);
    // Empty is the usual answer here: 12 finds its text, while 21 has a message but no fix and
    // ends at end().
    return found != fixes.end() ? found->second : std::string();
}

} // namespace Tarvel::JuceTarvelLib::PresetTaxonomy
