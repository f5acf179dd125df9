#include "PresetConstants.h"

#include "NameCharacterSets.h"
#include "language/description/BuilderConstants.h"

namespace Tarvel::JuceTarvelLib
{

// References, so that the preset layer and the builder's text boxes share one definition.
const char* const& PresetNameAllowedCharacters = AllowedNameCharacters;
const char* const& PresetTextExtraCharacters = AdditionalTextCharacters;
const std::unordered_set<std::string>& ReservedSystemNames = DeclarativeUI::kReservedFileNames;

bool IsReservedSystemName(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return ReservedSystemNames.count(upper) != 0;
}

} // namespace Tarvel::JuceTarvelLib
