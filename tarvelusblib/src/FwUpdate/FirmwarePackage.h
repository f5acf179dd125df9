#pragma once

#include "FwUpdate/PackageArchive.h"
#include "FwUpdate/TemporaryFolder.h"
#include "FwUpdate/UpdateResult.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvel::FwUpdate
{

// A value of "info.json" with its whole subtree; scalars are kept as their text.
using JsonValue = boost::property_tree::ptree;
using ImageAttributes = std::unordered_map<std::string, JsonValue>;

enum class UpdateMethod : int32_t
{
    None = 0,
    Dfu = 1,
    Bulk = 2,
    RkUpdate = 3,
};

enum class ImageKind : int32_t
{
    Unspecified = 0,
    Os = 1,
    OsV2 = 2,
    Sw = 3,
    Fw = 4,
};

// The largest image number a transfer can carry (a 16-bit request field).
inline constexpr int32_t MaxImageNumber = 0xFFFF;

// Threads: values, used by the one updating thread that reads the package.
struct FirmwareImage
{
    int32_t imageNumber = 1;
    std::string fileName;
    int64_t offset = 0;
    UpdateMethod method = UpdateMethod::None;
    ImageKind kind = ImageKind::Unspecified;
    ImageAttributes attributes;
};

// A firmware package unpacked into its own temporary folder, which goes with the package
// (or earlier, through storage.Remove). Move-only.
struct FirmwarePackage
{
    UpdateMethod method = UpdateMethod::None;
    std::filesystem::path folder;
    std::vector<FirmwareImage> images;
    std::string version;
    uint16_t productId = 0;

    // Owns folder.
    TemporaryFolder storage;
    // Set only by a successful LoadPackage: the archive and every image name passed the
    // safety checks and every image file is in folder. Nothing else may be flashed.
    bool checked = false;
};

// A check of the package's bytes (its checksum from the catalogue), given the open file
// from its start. A failed check refuses the package with its message.
using PackageCheck = std::function<UpdateResult(std::istream&)>;

// Unpacks the images of the package at packagePath that apply to productId into a fresh
// temporary folder and describes them; other entries stay in the archive. The file is opened
// once: check (when set) and unpacking read the same bytes, whatever happens to the path
// meanwhile. On failure the folder is already removed.
UpdateResult LoadPackage(int32_t productId, FirmwarePackage& package, const std::string& packagePath,
                         const PackageLimits& limits = {}, const PackageCheck& check = {});

// Parses "info.json" and fills the package from it. Throws for values that do not convert
// (LoadPackage turns that into its exception message).
UpdateResult ReadPackageInfo(int32_t productId, const std::string& jsonText, FirmwarePackage& package);
UpdateResult FillPackageInfoFromJson(int32_t productId, const JsonValue& tree, FirmwarePackage& package);

// "0x..." is hexadecimal, anything else decimal, read as std::stoi reads it. Throws
// std::invalid_argument or std::out_of_range.
int32_t ParseProductId(const std::string& text);

// Where an image's file was unpacked. Backslashes in the name count as separators. Throws
// PackageError when the name would lead outside the package's folder.
std::filesystem::path ImageFilePath(const FirmwarePackage& package, const FirmwareImage& image);

} // namespace Tarvel::FwUpdate
