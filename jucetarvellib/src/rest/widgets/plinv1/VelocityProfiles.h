#pragma once

// The velocity-curve profiles: small XML files "<name>.vel" listing a curve's points
// ("velocity-curve-point" elements with "x" and "y" in 0 .. 1, y upward). Factory profiles come
// from the resources folder ("vel_profiles/Factory") and are never written; user profiles live
// in "$XDG_DATA_HOME/Tarvel/<product>/vel_profiles/User". Profiles are named by their file name
// without the extension; a name is one plain path component, so that saving and deleting
// never leave the User folder.
//
// Thread: the message thread only.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

struct VelocityPoint
{
    float x = 0.f;
    float y = 0.f;
};

class VelocityProfileStore
{
public:
    static constexpr const char* kExtension = "vel";

    struct Profile
    {
        std::string name;
        bool isUser = false;
    };

    VelocityProfileStore(std::string factoryFolder, std::string userFolder);
    // The installation's factory folder and the user's folder of the running product.
    static VelocityProfileStore ForProduct();

    // Factory profiles first, then user ones, each in directory order; only regular files
    // whose extension is exactly ".vel".
    std::vector<Profile> Scan() const;

    // The points of a profile, clamped to 0 .. 1, or none: an unreadable or malformed file, a
    // point without "x" or "y", a value that is no number, fewer than two points or more than
    // maxPoints are logged (category "midi") and refused.
    std::optional<std::vector<VelocityPoint>> Load(const std::string& name, bool isUser, size_t maxPoints) const;

    // Writes the points as the user profile of that name (replacing one of the same name).
    // False, writing nothing, for a name that is not one plain path component or when the
    // file cannot be written (logged).
    bool Save(const std::string& name, const std::vector<VelocityPoint>& points) const;

    // Removes the user profile of that name: only a regular file of the User folder, never a
    // link, a folder or a factory profile.
    bool Delete(const std::string& name) const;

    // Non-empty, no "/", "\" or NUL, not "." or "..".
    static bool IsValidProfileName(const std::string& name);
    // The file's text as saved.
    static std::string Serialize(const std::vector<VelocityPoint>& points);

    const std::string& GetFactoryFolder() const { return m_factoryFolder; }
    const std::string& GetUserFolder() const { return m_userFolder; }

private:
    std::string m_factoryFolder;
    std::string m_userFolder;
};

} // namespace Tarvel::JuceTarvelLib
