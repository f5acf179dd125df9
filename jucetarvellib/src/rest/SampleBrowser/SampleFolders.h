#pragma once

// What the sample lists read of the disk and of their entries' names: bank folders, accepted
// audio files, the wildcard's extensions and the text a row shows. Names are UTF-8 with "/".
// Any thread; no state.

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::SampleFolders
{

// Every "*" removed, lower-cased, cut at ";" keeping empty pieces (an empty piece accepts
// files without extension).
std::vector<std::string> ParseWildcard(const std::string& wildcard);

// The path as UTF-8 with "\" turned into "/".
std::string SlashPath(const std::filesystem::path& path);

// The lower-cased extension with its dot ("" for none).
std::string LowerExtension(const std::filesystem::path& path);

// The folder's subfolders (links followed), names only, without the ignored names (exact),
// sorted byte-wise. Errors throw std::filesystem::filesystem_error.
std::vector<std::string> ListSubfolders(const std::filesystem::path& folder, const std::vector<std::string>& ignored);

// The regular files of the folder whose extension is accepted, as full paths, sorted
// byte-wise. Errors throw std::filesystem::filesystem_error.
std::vector<std::string> ListAcceptedFiles(const std::filesystem::path& folder,
                                           const std::vector<std::string>& extensions);

// The user banks' folder (root / "User" [/ bank subfolder]) and the default user bank in it,
// created with their parents when missing. A subfolder or bank name that leads out of the
// root's "User" folder creates nothing. Errors throw std::filesystem::filesystem_error.
std::filesystem::path CreateUserBankFolders(const std::filesystem::path& root, const std::string& bankSubfolder,
                                            const std::string& defaultUserBank);

// The last component of a name; without its extension unless withExtension.
std::string ShownName(const std::string& name, bool withExtension);

} // namespace Tarvel::JuceTarvelLib::SampleFolders
