#pragma once

// The texts that the sample browsers, their lists, the folder explorer and the interface
// descriptions share: folder names, attribute names, signal and slot names, the default
// wildcard and the folder-list file name. Every unit of this folder takes them from here.

namespace Tarvel::JuceTarvelLib::SampleBrowserNames
{

// Areas under the sample root.
inline constexpr const char* kFactoryFolder = "Factory";
inline constexpr const char* kUserFolder = "User";

// Attributes.
inline constexpr const char* kIgnoreBanks = "ignore-banks";
inline constexpr const char* kDefaultBank = "default-bank";
inline constexpr const char* kDefaultSample = "default-sample";
inline constexpr const char* kDefaultUserBank = "default-user-bank";
inline constexpr const char* kBankSubfolder = "bank-subfolder";
inline constexpr const char* kAdditionalParameters = "additional-parameters";
inline constexpr const char* kSampleType = "sample-type";
inline constexpr const char* kAdditionalElementName = "additional-element-name";
inline constexpr const char* kTextColorSelected = "text-color-selected";
inline constexpr const char* kBorderColorSelected = "border-color-selected";

inline constexpr const char* kDefaultWildcard = "*.wav";
// The user's added folders, in the sample root.
inline constexpr const char* kFolderListFile = "folder_explorer_path.xml";

// Signals of the sample browsers.
inline constexpr const char* kFileNameChanged = "FileNameChanged";
inline constexpr const char* kFileNameChangedOnIdx = "FileNameChangedOnIdx";
inline constexpr const char* kOpenFolderNavigator = "OpenFolderNavigator";
inline constexpr const char* kOpenFileNavigator = "OpenFileNavigator";
inline constexpr const char* kRemovedSample = "RemovedSample";
inline constexpr const char* kRemovedFolder = "RemovedFolder";
inline constexpr const char* kSwitchedToFactoryBankList = "SwitchedToFactoryBankList";
inline constexpr const char* kAdditionalDisplaySelected = "AdditionalDisplaySelected";

// Slots of the sample browsers.
inline constexpr const char* kAddFolder = "AddFolder";
inline constexpr const char* kAddSample = "AddSample";
inline constexpr const char* kAddSamples = "AddSamples";
inline constexpr const char* kAddMultipleSamples = "AddMultipleSamples";
inline constexpr const char* kLoadPrevious = "LoadPrevious";
inline constexpr const char* kLoadNext = "LoadNext";
inline constexpr const char* kLoadingFailed = "LoadingFailed";
inline constexpr const char* kLoadInSampleRoot = "LoadInSampleRoot";
inline constexpr const char* kViewFactoryBankList = "ViewFactoryBankList";
inline constexpr const char* kFactoryButtonClicked = "FactoryButtonClicked";
inline constexpr const char* kAdditionalParamTrigger = "AdditionalParamTrigger";

// Signal of the sample lists.
inline constexpr const char* kIsAdditionalElementClick = "IsAdditionalElementClick";

} // namespace Tarvel::JuceTarvelLib::SampleBrowserNames
