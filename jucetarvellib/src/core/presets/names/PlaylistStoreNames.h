/*
 * Holds the strings by which the live playlist, the sound store, the pack viewer and the
 * purchasable-packs filter name their attributes, signals and slots. Each view has its own
 * namespace, in which single constants are gathered into Signals and Slots arrays where it has
 * them. The constants are views of string literals, so they cost no allocation and stay valid for
 * the whole run.
 */
#pragma once

// Names of the live playlist views and of the sound store's views.

#include <array>
#include <string_view>

namespace Tarvel::JuceTarvelLib
{

// Item style of the live playlist panel and component, in the order of the style record.
namespace PlaylistLiveNames
{
// These strings are matched as text, so renaming a constant is harmless while changing its value
// also requires changing whatever spells the attribute out.
inline constexpr std::string_view AttrItemTextColorActive = "item-text-color-active";
inline constexpr std::string_view AttrItemTextColorInactive = "item-text-color-inactive";
inline constexpr std::string_view AttrItemBgColorActive = "item-bg-color-active";
inline constexpr std::string_view AttrItemHoverColor = "item-hover-color";
inline constexpr std::string_view AttrItemHeight = "item-height";
inline constexpr std::string_view AttrItemTextXPos = "item-text-x-pos";
// A plain number, unlike its neighbours, which are attribute names; it is the default that goes
// with "item-height".
inline constexpr int DefaultItemHeight = 60;

inline constexpr std::string_view SongNameChanged = "song-name-changed";
inline constexpr std::string_view PresetNameChanged = "preset-name-changed";
inline constexpr std::string_view PresetCommentsChanged = "preset-comments-changed";
inline constexpr std::string_view SongPresetNameChanged = "song-preset-name-changed";
inline constexpr std::string_view PreviousPreset = "previous-preset";
inline constexpr std::string_view NextPreset = "next-preset";
inline constexpr std::string_view PreviousSong = "previous-song";
inline constexpr std::string_view NextSong = "next-song";
// The size is written by hand. One name too many does not compile, but one too few leaves an empty
// name at the end without a complaint, so adjust the number together with the list.
inline constexpr std::array<std::string_view, 4> Signals{SongNameChanged, PresetNameChanged, PresetCommentsChanged,
                                                         SongPresetNameChanged};
// The four navigation requests come in as slots, whereas the name and comment changes above go out
// as signals.
inline constexpr std::array<std::string_view, 4> Slots{PreviousPreset, NextPreset, PreviousSong, NextSong};
} // namespace PlaylistLiveNames

namespace SoundStoreNames
{
// Signals.
inline constexpr std::string_view PackDownloading = "PackDownloading";
// The store's names are capitalised without hyphens, unlike the playlist's. Comparing string views
// is case-sensitive, so the two styles cannot be interchanged.
inline constexpr std::string_view StoreInitializing = "StoreInitializing";
inline constexpr std::string_view EmailChanged = "EmailChanged";
inline constexpr std::string_view ShowPackPage = "ShowPackPage";
inline constexpr std::string_view ClosePackPage = "ClosePackPage";
inline constexpr std::string_view ShowPromos = "ShowPromos";
inline constexpr std::string_view ShowCollection = "ShowCollection";
inline constexpr std::string_view CollectionTitle = "CollectionTitle";
inline constexpr std::string_view CartCount = "CartCount";
inline constexpr std::string_view OpenStore = "OpenStore";
inline constexpr std::string_view CloseStore = "CloseStore";
inline constexpr std::string_view ShowNoResults = "ShowNoResults";
inline constexpr std::string_view NoResultsMessage = "NoResultsMessage";
// Slots.
inline constexpr std::string_view SoundStoreOpened = "SoundStoreOpened";
inline constexpr std::string_view SoundStoreFreeTabOpened = "SoundStoreFreeTabOpened";
inline constexpr std::string_view Buy = "Buy";
inline constexpr std::string_view FilterBanks = "FilterBanks";
inline constexpr std::string_view OpenPackPage = "OpenPackPage";
inline constexpr std::string_view StopPlayingAudioDemo = "StopPlayingAudioDemo";
// A new signal needs both its constant above and an entry here; the constant alone does not add it
// to the list.
inline constexpr std::array<std::string_view, 13> Signals{
    PackDownloading, StoreInitializing, EmailChanged, ShowPackPage, ClosePackPage, ShowPromos,      ShowCollection,
    CollectionTitle, CartCount,         OpenStore,    CloseStore,   ShowNoResults, NoResultsMessage};
inline constexpr std::array<std::string_view, 6> Slots{SoundStoreOpened, SoundStoreFreeTabOpened, Buy, FilterBanks,
                                                       OpenPackPage,     StopPlayingAudioDemo};

// Content kinds passed with a pack download.
inline constexpr std::string_view ContentPresets = "presets";
// Lower-case values passed as data, not names of signals or slots, so they appear in neither
// array.
inline constexpr std::string_view ContentSamples = "samples";
} // namespace SoundStoreNames

namespace PackInfoViewerNames
{
inline constexpr std::string_view UpdatePackInfo = "UpdatePackInfo";
inline constexpr std::string_view PackStateChanged = "PackStateChanged";
// Both names are slots; this view declares no signals here.
inline constexpr std::array<std::string_view, 2> Slots{UpdatePackInfo, PackStateChanged};
} // namespace PackInfoViewerNames

namespace PurchasablePacksFilterNames
{
inline constexpr std::string_view AttrNotificationColor = "notification-color";
inline constexpr std::string_view AttrPresetCountColorAsBaseline = "preset-count-color-as-baseline";
// Its own slot, under the same name as the store view's.
inline constexpr std::string_view FilterBanks = SoundStoreNames::FilterBanks;
// Refers to the store's constant instead of repeating the text, so the two slots cannot drift
// apart. SoundStoreNames must therefore stay above this namespace.
inline constexpr std::array<std::string_view, 1> Slots{FilterBanks};
inline constexpr std::string_view NoStoreControllerError =
    "Can't use PurchasablePacksFilter if there's no SoundStoreController !";
} // namespace PurchasablePacksFilterNames

} // namespace Tarvel::JuceTarvelLib
