#pragma once

// The developer aid that copies edited description files back to their places before a
// rebuild: the list "xml_files.txt" (one "source;destination" a line) from the per-user "tmp"
// folder, and the copy itself. Destinations stay inside the description folder: absolute
// destinations and destinations with ".." are refused. Each copy goes through a temporary
// file and a rename, so that a missing source never loses its destination.
//
// Thread: any; the view calls it on the message thread.

#include <istream>
#include <set>
#include <string>
#include <unordered_map>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

// Source path to its destinations, in order; duplicates collapse.
using XmlFileCopyList = std::unordered_map<std::string, std::set<std::string>>;

inline constexpr const char* kXmlFileCopiesName = "xml_files.txt";

// Adds the lines' entries to list. Lines without ";", with an empty side, or with a refused
// destination are skipped (refusals are logged). "\" reads as "/".
void ParseXmlFileCopies(std::istream& in, XmlFileCopyList& list);
// "<config home>/Tarvel/<product>/tmp/xml_files.txt"; empty without a configuration folder.
std::string GetXmlFileCopiesPath();
// The list in the file; empty, silently, when it does not exist. A read error is logged and
// keeps the entries read so far.
XmlFileCopyList ReadXmlFileCopies(const std::string& path);
// Copies every source onto its destinations; relative paths are taken from baseFolder.
// Returns the number of copies that failed (each logged; the destination keeps its content).
int CopyXmlFileList(const XmlFileCopyList& list, const std::string& baseFolder);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
