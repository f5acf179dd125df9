/*
 * Binds each tutorial name table as a reference to the message popup's own table, so no entries
 * are held here and both sides always read the same data.
 */
#include "TutorialNames.h"

#include "language/description/BuilderConstants.h"

namespace Tarvel::JuceTarvelLib
{

namespace TutorialTextKinds
{
// The size is part of the array type that Names refers to, so a popup field added or removed must
// be matched in Count.
static_assert(Count == std::tuple_size_v<decltype(DeclarativeUI::kMessagePopupFieldNames)>);
const std::unordered_map<int, std::string>& NameByNumber = DeclarativeUI::kMessagePopupFieldNameByValue;
const std::unordered_map<std::string, int>& NumberByName = DeclarativeUI::kMessagePopupFieldValueByName;
const std::unordered_map<int, int>& NumberByNumber = DeclarativeUI::kMessagePopupFieldValueByValue;
const std::array<std::string, Count>& Names = DeclarativeUI::kMessagePopupFieldNames;
} // namespace TutorialTextKinds

namespace TutorialSwitchNames
{
const std::unordered_map<int, std::string>& NameByNumber = DeclarativeUI::kSwitchStateNameByValue;
const std::unordered_map<std::string, int>& NumberByName = DeclarativeUI::kSwitchStateValueByName;
} // namespace TutorialSwitchNames

} // namespace Tarvel::JuceTarvelLib
