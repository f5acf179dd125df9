#include "FwUpdate/FirmwarePackage.h"

#include "FwUpdate/PathText.h"

#include "CLog.h"
#include "JsonNesting.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Tarvel::FwUpdate
{

namespace
{

const char* const FirmwarePackageCategory = "usb";

// Deeper "info.json" nesting than this is refused before parsing: the JSON reader recurses
// once per level.
constexpr size_t MaxJsonDepth = 64;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// std::stoi's reading (leading blanks, a sign, digits up to the first other character; a
// "0x" prefix in base 16) with the 32-bit range and the error texts the packages' tools expect.
int32_t StringToInt32(std::string_view text, int base)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2]) < 16)
        i += 2;
    int64_t value = 0;
    bool overflow = false;
    const size_t first = i;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i)
    {
        value = value * base + DigitValue(text[i]);
        if (value > int64_t{1} << 32)
        {
            overflow = true;
            value = int64_t{1} << 32;
        }
    }
    if (i == first)
        throw std::invalid_argument("invalid stoi argument");
    if (negative)
        value = -value;
    if (overflow || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int32_t>(value);
}

// A whole decimal integer, blanks around it allowed.
int32_t WholeInteger(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const std::string_view core(text.data() + begin, end - begin);
    size_t digitsFrom = !core.empty() && (core[0] == '+' || core[0] == '-') ? 1 : 0;
    const bool digitsOnly =
        core.size() > digitsFrom && std::all_of(core.begin() + static_cast<std::ptrdiff_t>(digitsFrom), core.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
    if (digitsOnly)
    {
        try
        {
            return StringToInt32(core, 10);
        }
        catch (const std::out_of_range&)
        {
        }
    }
    throw std::runtime_error("conversion of data to type \"int\" failed");
}

std::optional<UpdateMethod> MethodFromText(const std::string& text)
{
    if (text == "dfu")
        return UpdateMethod::Dfu;
    if (text == "collage" || text == "bulk")
        return UpdateMethod::Bulk;
    if (text == "rkupdate")
        return UpdateMethod::RkUpdate;
    return std::nullopt;
}

std::optional<ImageKind> KindFromText(const std::string& text)
{
    if (text == "OS")
        return ImageKind::Os;
    if (text == "OSv2")
        return ImageKind::OsV2;
    if (text == "SW")
        return ImageKind::Sw;
    if (text == "FW")
        return ImageKind::Fw;
    return std::nullopt;
}

// The first member named key, compared whole (no path syntax).
const JsonValue* Member(const JsonValue& tree, const std::string& key)
{
    const auto found = tree.find(key);
    return found == tree.not_found() ? nullptr : &found->second;
}

// The entry an image's file comes from, its name read as a path ("./a.bin" is "a.bin").
const PackageEntry* FindImageEntry(const PackageArchive& archive, const std::filesystem::path& name)
{
    const std::string wanted = name.lexically_normal().generic_string();
    for (const PackageEntry& entry : archive.Entries())
    {
        if (!entry.isDirectory && std::filesystem::path(entry.name).lexically_normal().generic_string() == wanted)
            return &entry;
    }
    return nullptr;
}

} // namespace

int32_t ParseProductId(const std::string& text)
{
    if (text.size() >= 2 && text.compare(0, 2, "0x") == 0)
        return StringToInt32(std::string_view(text).substr(2), 16);
    return StringToInt32(text, 10);
}

std::filesystem::path ImageFilePath(const FirmwarePackage& package, const FirmwareImage& image)
{
    std::string name = image.fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!IsSafeEntryName(name) || name.back() == '/')
        throw PackageError("the firmware package names an unsafe image file: " + image.fileName);
    return package.folder / name;
}

UpdateResult FillPackageInfoFromJson(int32_t productId, const JsonValue& tree, FirmwarePackage& package)
{
    if (const JsonValue* version = Member(tree, "version_number"))
        package.version = version->data();

    int32_t defaultProductId = -1;
    if (const JsonValue* root = Member(tree, "productid"))
        defaultProductId = ParseProductId(root->data());
    else if (productId == 536 || productId == 1030 || productId == 1537)
        defaultProductId = productId;

    package.method = UpdateMethod::Dfu;
    if (const JsonValue* method = Member(tree, "method"))
    {
        const auto known = MethodFromText(method->data());
        if (!known)
            TLOG(FirmwarePackageCategory, CLog::Warning, "No known update method could be found in the json.");
        package.method = known.value_or(UpdateMethod::None);
    }

    const JsonValue* images = Member(tree, "images");
    if (images == nullptr)
        throw std::runtime_error("No such node (images)");

    for (const auto& [unusedKey, element] : *images)
    {
        FirmwareImage image;
        if (const JsonValue* pid = Member(element, "productid"))
        {
            int32_t id = ParseProductId(pid->data());
            if (id == -1)
                id = defaultProductId;
            if (id == -1)
            {
                TLOG(FirmwarePackageCategory, CLog::Error,
                     "Invalid info.json in firmware package. Image productid unknown.");
                return {false, "Invalid FW File"};
            }
            if (id != productId)
                continue;
            package.productId = static_cast<uint16_t>(id);
        }

        for (const auto& [key, value] : element)
        {
            if (key == "image_num")
                image.imageNumber = WholeInteger(value.data());
            else if (key == "offset")
                image.offset = WholeInteger(value.data());
            else if (key == "file_name")
                image.fileName = value.data();
            else
                image.attributes.emplace(key, value);
        }

        image.method = package.method;
        if (const JsonValue* method = Member(element, "method"))
        {
            const auto known = MethodFromText(method->data());
            if (known)
                image.method = *known;
            else
                TLOG(FirmwarePackageCategory, CLog::Warning,
                     "FillPackageInfoFromJson: image " << image.fileName << " contains unknown method "
                                                       << method->data() << ". Fallback to global package method.");
        }

        if (const JsonValue* kind = Member(element, "kind"))
        {
            const auto known = KindFromText(kind->data());
            if (!known)
                TLOG(FirmwarePackageCategory, CLog::Warning, "No known update kind could be found in the json.");
            image.kind = known.value_or(ImageKind::Unspecified);
        }

        // -1 marks an image the unit does not take; other negative numbers are no image the
        // driver knows (they would reach it as huge unsigned ones).
        if (image.imageNumber < -1)
        {
            TLOG(FirmwarePackageCategory, CLog::Error,
                 "Invalid info.json in firmware package. Image number " << image.imageNumber << " is negative.");
            return {false, "Invalid FW File"};
        }
        // DFU carries the image number in a 16-bit request field; a larger one would be cut
        // and flash another image.
        if (image.imageNumber > MaxImageNumber)
        {
            TLOG(FirmwarePackageCategory, CLog::Error,
                 "Invalid info.json in firmware package. Image number " << image.imageNumber << " is above "
                                                                        << MaxImageNumber << ".");
            return {false, "Invalid FW File"};
        }
        if (!image.fileName.empty() && image.imageNumber != -1)
            package.images.push_back(std::move(image));
    }

    if (package.images.empty())
        return {false, "There is not images that match the device PID in the FW file."};
    std::stable_sort(package.images.begin(), package.images.end(),
                     [](const FirmwareImage& a, const FirmwareImage& b) { return a.imageNumber < b.imageNumber; });
    return {true, "Unzip and load images OK."};
}

UpdateResult ReadPackageInfo(int32_t productId, const std::string& jsonText, FirmwarePackage& package)
{
    if (!JsonNestingWithin(jsonText, MaxJsonDepth))
        return {false, "Invalid JSON: nested deeper than " + std::to_string(MaxJsonDepth) + " levels"};
    JsonValue tree;
    try
    {
        std::istringstream input(jsonText);
        boost::property_tree::read_json(input, tree);
    }
    catch (const boost::property_tree::json_parser_error& error)
    {
        return {false, std::string("Invalid JSON: ") + error.what()};
    }
    const UpdateResult result = FillPackageInfoFromJson(productId, tree, package);
    if (result.success)
        return {true, "Success"};
    return {false, result.message};
}

UpdateResult LoadPackage(int32_t productId, FirmwarePackage& package, const std::string& packagePath,
                         const PackageLimits& limits, const PackageCheck& check)
{
    package.checked = false;
    std::error_code ignored;
    package.storage.Remove(ignored);

    // Until the package has passed every check the folder is ours and goes on every return.
    TemporaryFolder folder;
    std::string error;
    if (!folder.Create(error))
    {
        TLOG(FirmwarePackageCategory, CLog::Error,
             "The temporary directory to extract the FW cannot be used: " << error);
        return {false, "Error while extracting the firware."};
    }
    package.folder = folder.Path();

    std::error_code status;
    if (!std::filesystem::exists(std::filesystem::path(packagePath), status))
        return {false, "Firmware file not found: " + packagePath};
    std::ifstream input(packagePath, std::ios::binary);
    if (!input)
        return {false, "Cannot open firmware file: " + packagePath};

    try
    {
        if (check)
        {
            const UpdateResult checked = check(input);
            if (!checked.success)
                return checked;
            input.clear();
            input.seekg(0);
            if (!input)
                return {false, "Cannot open firmware file: " + packagePath};
        }

        PackageArchive archive(input, limits);
        const PackageEntry* info = archive.Find("info.json");
        if (info == nullptr)
            return {false, "Invalid Firmware file."};
        const std::string text = archive.Read(*info);

        const UpdateResult result = ReadPackageInfo(productId, text, package);
        if (!result.success)
            return result;

        // Only what will be flashed is written out: the folder is usually in memory.
        const std::filesystem::path target(ToGenericPathText(folder.Path()));
        std::set<const PackageEntry*> extracted;
        for (const FirmwareImage& image : package.images)
        {
            const std::filesystem::path path = ImageFilePath(package, image);
            const PackageEntry* entry = FindImageEntry(archive, path.lexically_relative(package.folder));
            if (entry == nullptr)
                return {false, "Missing update image file: " + image.fileName};
            if (extracted.insert(entry).second)
                archive.Extract(*entry, target);
            std::error_code fileStatus;
            if (!std::filesystem::is_regular_file(path, fileStatus))
                return {false, "Missing update image file: " + image.fileName};
        }
    }
    catch (const std::exception& exception)
    {
        return {false, std::string("Package reading, exception occurred: ") + exception.what()};
    }

    package.storage = std::move(folder);
    package.checked = true;
    return {true, "Unzip and load images OK."};
}

} // namespace Tarvel::FwUpdate
