#pragma once

// What both sample browsers do on disk: free names for imported banks and samples, copies
// that appear whole (a temporary name, then a rename), removal of a user bank that stays
// inside the user area, and the quoted paths of their log lines. Paths are UTF-8 with "/".
//
// Any thread; no state.

#include <filesystem>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib::SampleImports
{

// A UTF-8 path text as a path, "\" read as "/".
std::filesystem::path PathOf(const std::string& text);
// Whether the path's first characters, as many as the root has, name the root folder itself
// (false when either is missing).
bool StartsInRoot(const std::string& path, const std::string& root);

// The path between double quotes, "&" escaping quotes and itself.
std::string Quoted(const std::string& path);

// folder, else folder + "(1)", "(2)", ...: the first that does not exist.
std::filesystem::path FreeFolderName(const std::filesystem::path& folder);
// folder / name, else stem + "(1)" + extension, ...: the first that does not exist.
std::filesystem::path FreeFileName(const std::filesystem::path& folder, const std::filesystem::path& name);

// Copies into a temporary name beside the target, then renames it over the target, so that a
// failed copy never leaves a partial sample. False with the reason on failure.
bool CopyFileWhole(const std::filesystem::path& source, const std::filesystem::path& target, std::string& error);

// Whether a bank name is one plain path component: not empty, no "/", "\" or NUL, not "." or
// "..".
bool IsPlainName(const std::string& name);

// Deletes the bank folder userArea / name with its content. The name must be one plain
// component and the folder must lie directly in the user area; a linked bank is removed as a
// link, its target left alone. False (nothing deleted) otherwise, or when it does not exist.
bool RemoveUserBank(const std::filesystem::path& userArea, const std::string& name, std::filesystem::path& removed);

// The accepted files of the folder (regular files directly in it whose lower-cased extension,
// with its dot, is listed), as full paths in directory order.
std::vector<std::filesystem::path> AcceptedFilesIn(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& extensions);

} // namespace Tarvel::JuceTarvelLib::SampleImports
