/*
 * Lists, reads, writes and deletes curve profiles in two folders. Scan and Load work on both,
 * while Save and Delete touch only the user folder. ForProduct leaves a folder's path empty when
 * it cannot be worked out, and the other methods take an empty path as no profiles or as a
 * refusal. Failures come back as an empty optional or false, and problems with a file's content or
 * with writing are logged as well.
 */
#include "rest/widgets/plinv1/VelocityProfiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <juce_core/juce_core.h>

#include "platform/AtomicFile.h"
#include "CLog.h"
#include "platform/PlatformFolders.h"
#include "Resources.h"
#include "language/description/UserXml.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;

namespace
{
constexpr const char* kVelocityProfilesLogCategory = "midi";

void LogError(const std::string& message)
{
    if (CLog::GetInstance()->IsEnabled(kVelocityProfilesLogCategory, CLog::Error))
        CLog::GetInstance()->Log(kVelocityProfilesLogCategory, CLog::Error, message);
}

// The last regular file of the folder whose name without extension is the profile's name.
std::optional<fs::path> FindProfileFile(const std::string& folder, const std::string& name)
{
    // With the error_code overloads, a missing or unreadable folder at this step means no profile
    // rather than an exception.
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return std::nullopt;
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        std::error_code statusError;
        // stem() drops only the last extension, so "soft.old.vel" is the profile "soft.old".
        if (entry.is_regular_file(statusError) && entry.path().stem().string() == name)
            found = entry.path();
    }
    return found;
}

// A float of the attribute's text: leading spaces skipped, text after the number ignored.
std::optional<float> ReadFloat(const juce::String& text)
{
    const std::string value = text.toStdString();
    const char* begin = value.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const float number = std::strtof(begin, &end);
    // "0.5abc" gives 0.5, "abc" gives none because nothing was consumed, and "1e99" gives none
    // because it overflows a float.
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    return number;
}
} // namespace

VelocityProfileStore::VelocityProfileStore(std::string factoryFolder, std::string userFolder)
    : m_factoryFolder(std::move(factoryFolder))
    , m_userFolder(std::move(userFolder))
{
}

VelocityProfileStore VelocityProfileStore::ForProduct()
{
    std::string factory;
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (!resources.empty())
        factory = (fs::path(resources) / "vel_profiles" / "Factory").string();
    std::string user;
    std::string dataHome;
    const std::string product = Resources::GetInstance()->GetProductName();
    // The product name becomes a folder name, so it must pass the same test as a profile name;
    // ".." would lead out of the "Tarvel" folder. If either condition fails, the user path stays
    // empty and Save and Delete return false.
    if (Platform::GetDataHome(dataHome) && IsValidProfileName(product))
        user = (fs::path(dataHome) / "Tarvel" / product / "vel_profiles" / "User").string();
    return VelocityProfileStore(factory, user);
}

bool VelocityProfileStore::IsValidProfileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 is given explicitly because the last character is NUL: built from the bare
    // literal, the string would end before it and NUL would not be searched for.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::vector<VelocityProfileStore::Profile> VelocityProfileStore::Scan() const
{
    std::vector<Profile> profiles;
    // A name present in both folders is listed twice, and isUser tells the two entries apart.
    const auto scan = [&profiles](const std::string& folder, bool isUser) {
        std::error_code error;
        if (folder.empty() || !fs::is_directory(folder, error))
            return;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        {
            std::error_code statusError;
            if (entry.is_regular_file(statusError) && entry.path().extension() == std::string(".") + kExtension)
                profiles.push_back({entry.path().stem().string(), isUser});
        }
    };
    scan(m_factoryFolder, false);
    scan(m_userFolder, true);
    return profiles;
}

std::optional<std::vector<VelocityPoint>> VelocityProfileStore::Load(const std::string& name, bool isUser,
                                                                     size_t maxPoints) const
{
    // Only the chosen folder is searched, with no fallback to the other. The name is compared with
    // file names and never joined into a path, so it needs no validity check here. A profile that
    // is not found gives none without a log entry.
    const std::optional<fs::path> file = FindProfileFile(isUser ? m_userFolder : m_factoryFolder, name);
    if (!file)
        return std::nullopt;
    const std::unique_ptr<juce::XmlElement> root = ReadUserXmlFile(*file);
    if (root == nullptr || !root->hasTagName("rootnode"))
    {
        LogError("Velocity curve profile cannot be read: " + file->string());
        return std::nullopt;
    }
    std::vector<VelocityPoint> points;
    // Children with other tags are skipped, but one bad point refuses the whole profile, so a
    // caller never gets part of a curve.
    for (const juce::XmlElement* point : root->getChildWithTagNameIterator("velocity-curve-point"))
    {
        if (!point->hasAttribute("x") || !point->hasAttribute("y"))
        {
            LogError("Velocity curve profile has a point without x or y: " + file->string());
            return std::nullopt;
        }
        const std::optional<float> x = ReadFloat(point->getStringAttribute("x"));
        const std::optional<float> y = ReadFloat(point->getStringAttribute("y"));
        if (!x || !y)
        {
            LogError("Velocity curve profile has a value that is no number: " + file->string());
            return std::nullopt;
        }
        // Numbers out of range are pulled in rather than refused: "1.2" loads as 1.
        points.push_back({std::clamp(*x, 0.f, 1.f), std::clamp(*y, 0.f, 1.f)});
    }
    // A profile with too many points is refused, not cut short, since dropping points would change
    // its shape.
    if (points.size() > maxPoints)
    {
        LogError("Velocity curve editor - Trying to load too many points: " + file->string());
        return std::nullopt;
    }
    // The editor always keeps a first and a last point.
    if (points.size() < 2)
    {
        LogError("Velocity curve editor - Trying to load too few points: " + file->string());
        return std::nullopt;
    }
    return points;
}

std::string VelocityProfileStore::Serialize(const std::vector<VelocityPoint>& points)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    for (const VelocityPoint& point : points)
    {
        // The fixed text takes 36 characters and a value in 0 .. 1 takes 8, as in 0.500000, so a
        // line needs 52 and fits. snprintf would cut a longer one, which would break the XML.
        char line[96];
        std::snprintf(line, sizeof line, "  <velocity-curve-point x=\"%f\" y=\"%f\"/>\n", static_cast<double>(point.x),
                      static_cast<double>(point.y));
        text += line;
    }
    return text + "</rootnode>\n";
}

bool VelocityProfileStore::Save(const std::string& name, const std::vector<VelocityPoint>& points) const
{
    if (!IsValidProfileName(name) || m_userFolder.empty())
        return false;
    std::error_code error;
    // A folder that already exists is not an error, so this can run on every save and makes the
    // missing levels on the first one.
    fs::create_directories(m_userFolder, error);
    if (error)
    {
        LogError("Velocity curve profile folder cannot be made: " + m_userFolder + ": " + error.message());
        return false;
    }
    // The extension is appended, not replaced, so a dot in the name survives: "soft.old" is stored
    // as "soft.old.vel" and is found again under "soft.old".
    const std::string path = (fs::path(m_userFolder) / (name + "." + kExtension)).string();
    std::string reason;
    if (!Platform::WriteFileAtomically(path, Serialize(points), &reason))
    {
        LogError("Velocity curve profile cannot be written: " + path + ": " + reason);
        return false;
    }
    return true;
}

bool VelocityProfileStore::Delete(const std::string& name) const
{
    if (!IsValidProfileName(name) || m_userFolder.empty())
        return false;
    const fs::path path = fs::path(m_userFolder) / (name + "." + kExtension);
    std::error_code error;
    // symlink_status looks at the entry itself, so a link to a regular file is seen as a link and
    // refused. A missing file also ends here.
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        return false;
    // remove returns false without an error when the file has vanished since the check, so both
    // results are tested.
    return fs::remove(path, error) && !error;
}

} // namespace Tarvel::JuceTarvelLib
