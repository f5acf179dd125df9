#include "ProductDescription.h"

#include "CatalogueText.h"
#include "VersionNumber.h"

#include "CLog.h"
#include "Resources.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"

#include <boost/property_tree/exceptions.hpp>

#include <filesystem>
#include <limits>
#include <tuple>

namespace Tarvel::UpdateManager
{

namespace pt = boost::property_tree;
using Detail::OptionalText;
using Detail::RequiredText;

namespace
{

constexpr const char* kReaderName = "Tarvel::UpdateManager::ProductDescription::AddResourceServerInfo";

constexpr const char* kNotesStyle = "<style type=\"text/css\"> \n"
                                    "h1, h2, h3, ul, li,html,p{font-family:Arial, Helvetica, sans-serif; } \n"
                                    "li{font-size:18px;} \n"
                                    "h3{font-size:20px;}\n"
                                    "html{background-color:#f7f7f7;}\n"
                                    "p{font-size:18px;}\n"
                                    "</style>";

// A file name piece that cannot leave the notes folder.
std::string SafeNamePiece(std::string text)
{
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '_';
    if (text == "." || text == "..")
        text = "_";
    return text;
}

// Writes the notes; the "file://" URL of the written file, or empty (logged) on failure.
std::string WriteReleaseNotes(const std::string& folder, const std::string& type, const std::string& sku,
                              const std::string& notes)
{
    if (folder.empty())
        return std::string();
    try
    {
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = std::filesystem::absolute(
            std::filesystem::path(folder) / (SafeNamePiece(type) + "_" + SafeNamePiece(sku) + ".html"));
        std::string error;
        if (!Platform::WriteFileAtomically(file.string(), std::string(kNotesStyle) + "\n\n" + PlainQuotes(notes),
                                           &error))
        {
            TLOG("description", CLog::Error, kReaderName << error << "\n[LOG] ## dest_dir = " << folder);
            return std::string();
        }
        return "file://" + file.string();
    }
    catch (const std::filesystem::filesystem_error& e)
    {
        TLOG("description", CLog::Error, kReaderName << e.what() << "\n[LOG] ## dest_dir = " << folder);
    }
    return std::string();
}

bool ReadsTrue(const pt::ptree& properties, const std::string& name)
{
    const pt::ptree* child = Detail::FindChild(properties, name);
    return child != nullptr && (child->data() == "true" || child->data() == "1");
}

// First three parts of a platform version; false when a given part is not a decimal number
// within 32 bits. Parts are used as 16-bit values.
bool ReadPlatformParts(const std::string& text, uint32_t (&parts)[3], size_t& count)
{
    count = 0;
    size_t start = 0;
    while (count < 3 && start <= text.size())
    {
        const size_t dot = text.find('.', start);
        const std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        uint64_t value = 0;
        if (!Detail::ParseUnsigned(piece, value) || value > 0xFFFFFFFFull)
            return false;
        parts[count++] = static_cast<uint16_t>(value);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return true;
}

} // namespace

bool ComponentDescription::IsValid() const
{
    return !permalink.empty() && !checksum.empty() && !hash.empty() && !kind.empty() && kind != "vrn";
}

std::string PlainQuotes(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xE2 &&
            static_cast<unsigned char>(utf8[i + 1]) == 0x80)
        {
            const auto third = static_cast<unsigned char>(utf8[i + 2]);
            if (third == 0x98 || third == 0x99 || third == 0x9C || third == 0x9D)
            {
                out.push_back(third >= 0x9C ? '"' : '\'');
                i += 2;
                continue;
            }
        }
        out.push_back(utf8[i]);
    }
    return out;
}

std::string ReleaseNotesFolder()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return std::string();
    return configHome + "/Tarvel/" + Resources::GetInstance()->GetProductName() + "/temp";
}

bool ProductDescription::AddResourceServerInfo(const pt::ptree& element)
{
    return AddResourceServerInfo(element, ReleaseNotesFolder());
}

bool ProductDescription::AddResourceServerInfo(const pt::ptree& element, const std::string& notesFolder)
{
    try
    {
        const std::string productSku = RequiredText(element, "product_sku");
        const std::string productId = OptionalText(element, "product_id");
        if (productSku != sku && productId != sku)
            return false;

        const std::string newName = name.empty() ? RequiredText(element, "name") : name;
        const std::string newPermalink = RequiredText(element, "permalink");
        const std::string newVersion = RequiredText(element, "version");
        std::string newProductPage = OptionalText(element, "links.product_page.href");
        const std::string newFaqPage = OptionalText(element, "links.faq_page.href");
        const std::string newBuyPage = OptionalText(element, "links.buy.href");
        const std::string newResources = OptionalText(element, "links.product_resources.href");
        if (newProductPage.empty())
            newProductPage = RequiredText(element, "resources_site_link");

        std::string notesUrl;
        const std::string notes = OptionalText(element, "release_notes_html");
        if (!notes.empty())
            notesUrl = WriteReleaseNotes(notesFolder, type, sku, notes);

        platformMinVersion = OptionalText(element, "platform_min_version");
        platformMaxVersion = OptionalText(element, "platform_max_version");
        platformDisplayVersion = OptionalText(element, "platform_display_version");

        const std::string first64 = properties.get<std::string>("first_64bit_only", "");
        only64Bit = ReadsTrue(properties, "64bit_only") ||
                    (!first64.empty() && VersionToNumber(first64) <= VersionToNumber(newVersion));
        if (only64Bit && platformDisplayVersion.find("64") == std::string::npos)
            platformDisplayVersion += " 64 bit";

        uint64_t newSize = 0;
        const std::string sizeGiven = OptionalText(element, "size");
        if (!Detail::ParseUnsigned(sizeGiven, newSize))
        {
            // No byte count (a negative one, a word): the download is bounded by its disk alone.
            if (!sizeGiven.empty())
                TLOG("description", CLog::Warning,
                     "Product " << sku << ": size " << sizeGiven << " is not a byte count; ignored");
            newSize = 0;
        }
        // A size past what a file can have is no smaller a size: kept as the largest one, which
        // no disk has room for, so that the download is refused before its first byte rather
        // than taken for a file of no known size.
        if (newSize > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            TLOG("description", CLog::Warning,
                 "Product " << sku << ": size " << sizeGiven
                            << " is past what a file can have; its download is refused");
        size = std::min<uint64_t>(newSize, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
        checksum = OptionalText(element, "checksum");
        const std::string sha = OptionalText(element, "sha256");
        sha256 = Detail::NormalisedSha256(sha);
        if (!sha.empty() && sha256.empty())
            TLOG("description", CLog::Warning, "Product " << sku << ": sha256 is not 64 hexadecimal digits; ignored");

        name = newName;
        permalink = newPermalink;
        version = newVersion;
        productPage = newProductPage;
        buyPage = newBuyPage;
        releaseNotesUrl = notesUrl;
        productResources = newResources;
        faqPage = newFaqPage;

        const auto newParams = element.get_child_optional("params");
        params = newParams ? *newParams : pt::ptree();
        components.clear();
        if (const auto list = element.get_child_optional("components"))
        {
            for (const auto& [ignored, item] : *list)
            {
                ComponentDescription component;
                component.name = RequiredText(item, "name");
                component.permalink = RequiredText(item, "permalink");
                component.checksum = RequiredText(item, "checksum");
                component.kind = RequiredText(item, "kind");
                component.hash = RequiredText(item, "hash");
                const std::string sizeText = RequiredText(item, "size");
                if (!Detail::ParseUnsigned(sizeText, component.size))
                    throw pt::ptree_bad_data("conversion of data to type \"unsigned long\" failed", sizeText);
                component.size =
                    std::min<uint64_t>(component.size, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
                component.version = OptionalText(item, "version");
                const std::string componentSha = OptionalText(item, "sha256");
                component.sha256 = Detail::NormalisedSha256(componentSha);
                if (!componentSha.empty() && component.sha256.empty())
                    TLOG("description", CLog::Warning,
                         "Component " << component.name << ": sha256 is not 64 hexadecimal digits; ignored");
                if (component.IsValid())
                    components.push_back(std::move(component));
            }
        }
        return true;
    }
    catch (const pt::ptree_error& e)
    {
        TLOG("description", CLog::Error, kReaderName << "Parse error: " << e.what());
    }
    return false;
}

bool ProductDescription::IsPlatformCompatible(const Platform::OsVersion& system) const
{
    const auto systemVersion = std::make_tuple(system.major, system.minor, system.servicePack);
    bool compatible = true;
    if (!platformMinVersion.empty())
    {
        uint32_t parts[3] = {0, 0, 0};
        size_t count = 0;
        if (!ReadPlatformParts(platformMinVersion, parts, count))
            return false;
        compatible = systemVersion >= std::make_tuple(parts[0], parts[1], parts[2]);
    }
    if (!platformMaxVersion.empty())
    {
        uint32_t parts[3] = {0, 65535, 65535};
        size_t count = 0;
        if (!ReadPlatformParts(platformMaxVersion, parts, count))
            return false;
        if (count == 0)
            return compatible;
        if (count == 3)
            parts[2] += 1;
        compatible = compatible && !(systemVersion >= std::make_tuple(parts[0], parts[1], parts[2]));
    }
    return compatible;
}

bool ProductDescription::IsPlatformCompatible() const
{
    Platform::OsVersion system;
    Platform::GetOsVersion(system);
    return IsPlatformCompatible(system);
}

} // namespace Tarvel::UpdateManager
