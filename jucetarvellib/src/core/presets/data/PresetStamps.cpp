/*
 * Stamps the player version into preset identities, orders version texts and refreshes the stored
 * variation indices from a preset's parameters. Both comparisons turn their texts into three
 * numbers first, so they rank by value and not by character. The stamping and the index update
 * write straight into the identity they work on.
 */
#include "core/presets/data/PresetStamps.h"

#include "core/presets/data/PresetData.h"
#include "core/presets/taxonomy/InstrumentVariations.h"
#include "core/presets/taxonomy/ProductCatalogue.h"

#include <array>
#include <limits>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// "1.3.1.1122" gives {1, 3, 1}; "2.x" gives {2, 0, 0}.
std::array<uint64_t, 3> VersionNumbers(std::string_view text)
{
    std::array<uint64_t, 3> numbers{};
    for (auto& number : numbers)
    {
        size_t i = 0;
        // Saturates: a longer run of digits than fits still orders above every shorter one.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        {
            const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
            number = number > (std::numeric_limits<uint64_t>::max() - digit) / 10 ? std::numeric_limits<uint64_t>::max()
                                                                                  : number * 10 + digit;
            ++i;
        }
        const auto dot = text.find('.');
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return numbers;
}

} // namespace

void StampSorvanelVersion(uint32_t instrumentIdx, PresetDataId& id, bool alsoLast)
{
    if (instrumentIdx != PresetTaxonomy::kMultiProduct)
        return;
    if (id.mIsFactory && id.mSVVersionFirst.empty())
        id.mSVVersionFirst = SorvanelPlayerVersion;
    if (alsoLast)
        id.mSVVersionLast = SorvanelPlayerVersion;
}

bool IsVersionLower(std::string_view a, std::string_view b)
{
    // Arrays compare element by element from the front, so 1.10.0 ranks above 1.9.5.
    return VersionNumbers(a) < VersionNumbers(b);
}

bool IsVersionLowerOrEqual(std::string_view a, std::string_view b)
{
    return VersionNumbers(a) <= VersionNumbers(b);
}

bool PresetData::UpdateVariationIndexFromParameter(int which)
{
    if (which < 0 || which > 2)
        return true;
    const uint32_t instrument =
        which == 0 ? mId.mInstrumentIdx : (which == 1 ? mId.mInstrumentPart1 : mId.mInstrumentPart2);
    const std::optional<int32_t> index = PresetTaxonomy::GetVariationIndex(instrument, mParameters, which);
    // False means no index could be read; nothing has been written by then.
    if (!index)
        return false;
    // An instrument without a variation list counts as done, and its stored index stays as it was.
    if (PresetTaxonomy::InstrumentVariations().count(instrument) == 0)
        return true;
    if (which == 0)
    {
        mId.mVariationIdx = *index;
        return true;
    }
    (which == 1 ? mId.mInstrumentPart1VariationIdx : mId.mInstrumentPart2VariationIdx) = *index;
    // Part 1 is child 0 and part 2 is child 1. The index kept in mId is written even when that
    // child does not exist.
    const size_t child = static_cast<size_t>(which - 1);
    if (child < mChildren.size())
        mChildren[child].mVariationIdx = *index;
    return true;
}

} // namespace Tarvel::JuceTarvelLib
