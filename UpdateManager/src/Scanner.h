#pragma once

#include "ProductInfo.h"
#include "VersionFinder.h"

#include <boost/property_tree/ptree.hpp>

#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// Finds which products are installed and at which version, by the rules of a scanner
// definition (JSON). No lock: it runs on the thread of the update manager that owns it.
class Scanner
{
public:
    explicit Scanner(std::string platform);

    // Reads a definition file; false when it is missing or not JSON. An unknown macro
    // throws Tarvel::CException (the entries read before it stay).
    bool LoadDefinitionFile(const std::filesystem::path& path);
    // The same from a stream; name stands for the file in messages.
    bool LoadDefinition(std::istream& in, const std::string& name);

    bool HasProduct(const ProductKey& key) const;
    ProductInfo FindInstalledVersion(const ProductKey& key);

    // The owner's record of the last load.
    bool IsLoaded() const { return mLoaded; }
    void SetLoaded(bool loaded) { mLoaded = loaded; }

    const std::vector<ProductInfo>& GetProducts() const { return mProducts; }
    const VersionFinderSet* GetFinderSet(const ProductKey& key) const;
    const ProductKey& GetSelfKey() const { return mSelfKey; }
    const std::string& GetDefinitionVersion() const { return mDefinitionVersion; }
    const std::map<std::string, boost::property_tree::ptree>& GetMacros() const { return mMacros; }
    const std::string& GetPlatform() const { return mPlatform; }

    // Replaces the six-character folder tokens "<pf86>", "<pf64>", "<data>" and "<user>".
    static std::string ExpandPathMacros(const std::string& text);
    // Replaces "<name>", "<sku>", "<product_id>", "<type>" and "<property>" tokens.
    static std::string ExpandProductMacros(const std::string& text, const ProductInfo& product);

private:
    void Clear();
    void ParseProduct(const boost::property_tree::ptree& entry);
    ProductKey ReadProductIdentity(const boost::property_tree::ptree& entry,
                                   const boost::property_tree::ptree& macro) const;
    std::string ReadPathValue(const boost::property_tree::ptree& entry, const boost::property_tree::ptree& macro,
                              const std::string& member, const ProductInfo& product) const;
    void AddRule(const boost::property_tree::ptree& rule, VersionFinderSet& set, const ProductInfo& product);

    std::string mPlatform;
    std::vector<ProductInfo> mProducts;
    std::map<ProductKey, VersionFinderSet> mFinderSets;
    bool mLoaded = false;
    ProductKey mSelfKey;
    std::string mDefinitionVersion;
    std::map<std::string, boost::property_tree::ptree> mMacros;
};

} // namespace Tarvel::UpdateManager
