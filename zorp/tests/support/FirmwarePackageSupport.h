// Firmware packages for the virtual units: an image whose header sets the revision the unit
// reports once it is back, a package holding it, and the revision a unit reports now.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <qcsim_control.h>

#include "ZipFile.h"

namespace FirmwarePackage
{

// The simulated firmware takes its revision from the "QCFW" header (bcdDevice form).
inline std::string Image(uint16_t revision, size_t size)
{
    std::string image(size, '\x5A');
    image.replace(0, 4, "QCFW");
    image[4] = static_cast<char>(revision & 0xFF);
    image[5] = static_cast<char>(revision >> 8);
    return image;
}

// Writes a one-image package for the product ("0xAF70", ...) at path; returns path.
inline std::string Write(const std::string& path, const std::string& productId, const std::string& version,
                         uint16_t revision)
{
    Tarvel::zip::ZipFile zip;
    std::istringstream info(R"({"version_number": ")" + version + R"(", "productid": ")" + productId +
                            R"(", "images": [{"image_num": 0, "file_name": "app.bin", "kind": "FW"}]})");
    std::istringstream image(Image(revision, 6000));
    EXPECT_TRUE(zip.AddFile("info.json", info));
    EXPECT_TRUE(zip.AddFile("app.bin", image));
    EXPECT_TRUE(zip.WriteToFile(path));
    return path;
}

inline uint16_t Revision(const char* serial)
{
    qcsim_device_info info{};
    EXPECT_EQ(qcsim_device_find(serial, &info), QCSIM_OK);
    return info.revision;
}

} // namespace FirmwarePackage
