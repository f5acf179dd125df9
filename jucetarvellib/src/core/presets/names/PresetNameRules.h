#pragma once

// Rules for the names users type for presets, banks and playlists, and the key under which the
// browser compares file paths.

#include <filesystem>
#include <string>

namespace Tarvel::JuceTarvelLib
{

// 0 acceptable; 1 empty; 2 starts or ends with a space; 3 starts or ends with a dot; 4 a
// device name the file system reserves (the whole name, letter case aside).
int CheckUserName(const std::string& name);
// The message that tells why a name of that kind ("preset", "bank"...) is refused: empty for 0,
// the rule broken for the codes above (5: the name is taken).
std::string UserNameMessage(int code, const std::string& what);

// The path made canonical (resolve: it must exist, links followed) or weakly canonical, with
// "/" for every backslash. Letter case is kept: "Pad" and "pad" are two files here. When the
// file system cannot tell, the given path itself.
std::string MakePathKey(const std::filesystem::path& path, bool resolve);

} // namespace Tarvel::JuceTarvelLib
