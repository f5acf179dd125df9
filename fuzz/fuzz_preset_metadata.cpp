// Decodes arbitrary text as every metadata value a preset archive may carry. A value either
// decodes or fails with the standard conversion errors; what decodes writes back into a map
// that decodes again, and from then on every write and read keeps the fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/presets/data/PresetDataId.h"
#include "core/presets/data/PresetMetadataKeys.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameFields(const PresetDataId& a, const PresetDataId& b)
{
    return a.mPlaylistPreset == b.mPlaylistPreset &&
           a.mPlaylistPresetMappingInitialized == b.mPlaylistPresetMappingInitialized &&
           a.mInstrumentPart1 == b.mInstrumentPart1 && a.mInstrumentPart2 == b.mInstrumentPart2 &&
           a.mInstrumentPart1VariationIdx == b.mInstrumentPart1VariationIdx &&
           a.mInstrumentPart2VariationIdx == b.mInstrumentPart2VariationIdx &&
           a.mInstVersionPart1 == b.mInstVersionPart1 && a.mInstVersionPart2 == b.mInstVersionPart2 &&
           a.mSVVersionFirst == b.mSVVersionFirst && a.mSVVersionLast == b.mSVVersionLast &&
           a.mOriginalPackName == b.mOriginalPackName && a.mOriginalPresetName == b.mOriginalPresetName &&
           a.mOriginalFactory == b.mOriginalFactory && a.mArtist == b.mArtist && a.mSubtype == b.mSubtype &&
           a.mType == b.mType && a.mCharacteristics == b.mCharacteristics && a.mHardwareVersion == b.mHardwareVersion &&
           a.mIsInitPreset == b.mIsInitPreset;
}

// A value the writer drops (a part version without its part) is gone after the first trip.
PresetDataId RoundTrip(const PresetDataId& id)
{
    PresetDataId copy = id;
    copy.WriteMetadataFields();
    PresetDataId back;
    back.mMetadata = copy.mMetadata;
    back.ReadMetadataFields();
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    namespace Keys = PresetMetadataKeys;
    for (const std::string_view key :
         {Keys::PlaylistPreset, Keys::PlaylistPresetMappingInitialized, Keys::InstrumentPart1, Keys::InstVersionPart1,
          Keys::InstrumentPart2VariationIdx, Keys::SVVersionFirst, Keys::OriginalFactory, Keys::Characteristics,
          Keys::HardwareVersion, Keys::IsInitPreset, Keys::Tags, Keys::SampleDuration})
    {
        PresetDataId id;
        id.mMetadata[std::string(key)] = value;
        try
        {
            id.ReadMetadataFields();
        }
        catch (const std::invalid_argument& error)
        {
            Check(std::string(error.what()) == "invalid stoi argument");
            continue;
        }
        catch (const std::out_of_range& error)
        {
            Check(std::string(error.what()) == "stoi argument out of range");
            continue;
        }
        const PresetDataId once = RoundTrip(id);
        Check(once.mMetadata.count(std::string(Keys::Tags)) == 0);
        Check(SameFields(once, RoundTrip(once)));
    }
    return 0;
}
