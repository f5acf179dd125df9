#pragma once

namespace Tarvel::JuceTarvelLib
{

// Registers the sound store's tags: "soundstore", "purchasablepacksfilter", "pack-info-viewer",
// "storeresultlist" and "storeresultlistheader". The first three need a store controller.
void RegisterSoundStoreCreators();

} // namespace Tarvel::JuceTarvelLib
