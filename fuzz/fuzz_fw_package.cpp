// Firmware packages come from outside. Input starting with "PK" is read as a package
// archive (directory, names, limits, every entry's content); anything else as "info.json".
// Every input must be refused cleanly or described, never crash or over-read.
#include "FwUpdate/FirmwarePackage.h"
#include "FwUpdate/PackageArchive.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace Tarvel::FwUpdate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("PK", 0) == 0)
    {
        std::istringstream input(bytes);
        try
        {
            PackageLimits limits;
            limits.maxTotalSize = 1 << 20;
            PackageArchive archive(input, limits);
            for (const PackageEntry& entry : archive.Entries())
            {
                if (!IsSafeEntryName(entry.name))
                    __builtin_trap();
                const std::string content = archive.Read(entry);
                if (content.size() != entry.size)
                    __builtin_trap();
            }
        }
        catch (const PackageError&)
        {
        }
        return 0;
    }

    for (const int32_t productId : {536, 1})
    {
        FirmwarePackage package;
        try
        {
            const UpdateResult result = ReadPackageInfo(productId, bytes, package);
            if (result.success)
            {
                if (package.images.empty())
                    __builtin_trap();
                for (const FirmwareImage& image : package.images)
                {
                    if (image.fileName.empty() || image.imageNumber < 0)
                        __builtin_trap();
                    try
                    {
                        ImageFilePath(package, image);
                    }
                    catch (const PackageError&)
                    {
                    }
                }
            }
        }
        catch (const std::exception&)
        {
            // Values that do not convert: the loader reports these as its exception message.
        }
    }
    return 0;
}
