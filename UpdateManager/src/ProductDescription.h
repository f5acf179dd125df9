#pragma once

#include "ProductInfo.h"

#include "platform/OsRelease.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// One element of a catalogue product's "components".
// Threads: values, read and copied by whichever thread holds them (the update manager's owner).
struct ComponentDescription
{
    std::string name;
    std::string permalink;
    std::string checksum; // MD5, as the catalogue gives it
    std::string hash;
    std::string version;
    std::string kind;
    uint64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits, or empty when the catalogue gives none

    // Kept only when permalink, checksum, hash and kind are given and kind is not "vrn".
    bool IsValid() const;
};

// A product as the caller knows it, completed by the catalogue's answer.
struct ProductDescription : ProductInfo
{
    std::string version;   // latest version
    std::string permalink; // installer URL
    std::string productPage;
    std::string releaseNotesUrl; // "file://" + the written notes, or empty
    std::string platformMinVersion;
    std::string platformMaxVersion;
    std::string platformDisplayVersion;
    bool only64Bit = false;
    std::string productResources;
    std::string faqPage;
    uint64_t size = 0;
    std::string checksum; // MD5 of the installer
    std::string sha256;   // SHA-256 of the installer; empty: nothing may run it
    std::string buyPage;
    boost::property_tree::ptree params;
    std::vector<ComponentDescription> components;

    // Reads one element of the answer's "resources"; false when it describes another
    // product or is malformed (what was read before the fault stays). Release notes are
    // written into notesFolder (created when missing, one level).
    bool AddResourceServerInfo(const boost::property_tree::ptree& element, const std::string& notesFolder);
    bool AddResourceServerInfo(const boost::property_tree::ptree& element);

    bool IsPlatformCompatible(const Platform::OsVersion& system) const;
    bool IsPlatformCompatible() const;
};

// The per-user folder release notes are written to: "temp" in the program's settings folder.
std::string ReleaseNotesFolder();

// The text with the typographic quotes U+2018, U+2019, U+201C and U+201D made plain.
std::string PlainQuotes(const std::string& utf8);

} // namespace Tarvel::UpdateManager
