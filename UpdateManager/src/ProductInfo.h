#pragma once

#include "ProductKey.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

inline constexpr const char* kNotInstalled = "not_installed";

// What a caller (or the installed-version scanner) knows of a product before the catalogue
// is asked.
// Threads: a value, used by whichever thread holds it (the update manager's owner).
struct ProductInfo
{
    std::string sku;
    std::string type;
    std::string name;         // empty: the catalogue's name is taken
    std::string localVersion; // installed version, or "not_installed"
    std::vector<std::string> uninstallerPaths;
    bool uninstallerFound = false;
    std::string uninstallerMinVersion; // empty: any installed version
    uint64_t uninstallerIndex = 0;
    std::string destinationFolder;          // where an install unpacks a ".zip" by default; empty: beside it
    bool getResources = false;              // the catalogue is asked for this product
    bool macArmPatchNeeded = false;         // carried from the scanner definition only
    boost::property_tree::ptree properties; // "first_64bit_only", "64bit_only", ...
    std::string prefsPath;                  // the product's own data; "Install" below it

    ProductKey Key() const { return ProductKey{sku, type}; }

    // Sets uninstallerFound and uninstallerIndex: the first existing candidate, when the
    // product is installed at a version the uninstaller accepts.
    void FindUninstaller();
};

} // namespace Tarvel::UpdateManager
