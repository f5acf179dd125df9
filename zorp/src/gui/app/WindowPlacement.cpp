/*
 * Turns the window position into a small JSON file and back. Load checks the size, shape and range
 * of what it reads before handing out a Position, while Save creates the folder and replaces the
 * file. Both take the path from the caller and treat an empty one, as FilePath gives without a
 * configuration folder, as nothing to do.
 */
#include "gui/app/WindowPlacement.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "CLog.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformFolders.h"
#include "platform/RegularFile.h"

namespace Tarvel::Baltaro::WindowPlacement
{

namespace
{

constexpr const char* kWindowPlacementCategory = "gui";
constexpr size_t kWindowPlacementMaxBytes = 4096;

} // namespace

std::string FilePath()
{
    std::string configHome;
    if (!Platform::GetConfigHome(configHome))
        return {};
    return configHome + "/Tarvel/Quillet Console/window.json";
}

std::optional<Position> Load(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::string text;
    if (Platform::ReadRegularFile(path, kWindowPlacementMaxBytes, text) != Platform::RegularFileRead::Read)
        return std::nullopt;
    // With exceptions off, malformed text yields a discarded value that fails is_object() below.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    // contains() must come before the const operator[], which may not be used with a missing key.
    if (!document.is_object() || !document.contains("x") || !document.contains("y") ||
        !document["x"].is_number_integer() || !document["y"].is_number_integer())
    {
        CLog::Log(kWindowPlacementCategory, CLog::Warning, "Window position ignored, not understood: ", path);
        return std::nullopt;
    }
    const auto x = document["x"].get<long long>();
    const auto y = document["y"].get<long long>();
    // 1048576 either way; checked as long long so that the casts to int cannot overflow.
    constexpr long long kFar = 1 << 20;
    if (x < -kFar || x > kFar || y < -kFar || y > kFar)
        return std::nullopt;
    return Position{static_cast<int>(x), static_cast<int>(y)};
}

bool Save(const std::string& path, Position position)
{
    if (path.empty())
        return false;
    // A failure here is not reported on its own; the write's result decides what Save returns.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    const nlohmann::json document = {{"x", position.x}, {"y", position.y}};
    std::string error;
    if (!Platform::WriteFileAtomically(path, document.dump() + "\n", &error))
    {
        CLog::Log(kWindowPlacementCategory, CLog::Warning, "Window position not saved: ", error);
        return false;
    }
    return true;
}

} // namespace Tarvel::Baltaro::WindowPlacement
