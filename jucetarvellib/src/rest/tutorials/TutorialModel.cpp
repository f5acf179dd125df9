/*
 * Builds each lookup table once, on first use, and derives both style maps from one ordered list
 * of words so that the two directions can't disagree.
 */
#include "TutorialModel.h"

namespace Tarvel::JuceTarvelLib::TutorialTables
{

const std::vector<std::string>& StyleNameList()
{
    // The position of a word is its TutorialTextStyle value, so the order must follow the enum:
    // "image" stands at index 8, which is kTutoImage. A word inserted in the middle would shift
    // the numbers of those after it.
    static const std::vector<std::string> names = {"title", "header", "body",  "header2",   "body2",       "header3",
                                                   "body3", "tips",   "image", "maintitle", "above-header"};
    return names;
}

const std::map<std::string, int32_t>& StyleValues()
{
    static const std::map<std::string, int32_t> values = [] {
        std::map<std::string, int32_t> table;
        for (size_t i = 0; i < StyleNameList().size(); ++i)
            table.emplace(StyleNameList()[i], static_cast<int32_t>(i));
        return table;
    }();
    return values;
}

const std::map<int32_t, std::string>& StyleNames()
{
    static const std::map<int32_t, std::string> names = [] {
        std::map<int32_t, std::string> table;
        for (size_t i = 0; i < StyleNameList().size(); ++i)
            table.emplace(static_cast<int32_t>(i), StyleNameList()[i]);
        return table;
    }();
    return names;
}

const std::map<std::string, TutorialNextCondition>& NextConditions()
{
    static const std::map<std::string, TutorialNextCondition> conditions = {{"next", TutorialNextCondition::Next},
                                                                            {"", TutorialNextCondition::None}};
    return conditions;
}

} // namespace Tarvel::JuceTarvelLib::TutorialTables
