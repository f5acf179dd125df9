/*
 * Loads a JSON definition of products and finds which version of each is installed. LoadDefinition
 * clears the old state, reads the macros, and passes each entry to ParseProduct, which stores a
 * ProductInfo in mProducts and its version finders in mFinderSets under the same key. It then
 * sorts mProducts, which the binary search in FindInstalledVersion depends on. A search writes its
 * result back into the stored product and returns a copy. Paths and rules pass through two token
 * expanders, whose order matters.
 */
#include "Scanner.h"

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "JsonNesting.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Tarvel::UpdateManager
{

namespace pt = boost::property_tree;

namespace
{

constexpr const char* kScannerCategory = "update_manager";

// A direct member by its exact name (names may hold dots).
const pt::ptree* Member(const pt::ptree& node, const std::string& name)
{
    const auto found = node.find(name);
    return found == node.not_found() ? nullptr : &found->second;
}

// The entry's member, else the macro's.
const pt::ptree* MemberOrMacro(const pt::ptree& entry, const pt::ptree& macro, const std::string& name)
{
    const pt::ptree* member = Member(entry, name);
    // The entry's member hides the macro's as a whole, even when it is empty; the two are not
    // merged. An entry with its own "rules" therefore gets none of the macro's.
    return member != nullptr ? member : Member(macro, name);
}

bool ReadWholeNumber(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed: "42" passes, while "42a", " 42" and a number too large for
    // long long fail. After "42a" out already holds 42, so callers must ignore it when the result
    // is false.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ReadBool(const pt::ptree& entry, const pt::ptree& macro, const std::string& name, bool fallback)
{
    const pt::ptree* member = MemberOrMacro(entry, macro, name);
    // A value that is not a bool makes get_value throw a ptree_error, which costs the whole entry
    // in LoadDefinition, not just this member.
    return member != nullptr ? member->get_value<bool>() : fallback;
}

// Replaces every "<token>" for which replace gives a value; the search goes on after the
// inserted text, or after a token that stays.
template <typename Replace>
std::string ExpandTokens(const std::string& text, Replace replace)
{
    std::string out = text;
    size_t pos = 0;
    while (true)
    {
        const size_t open = out.find('<', pos);
        if (open == std::string::npos)
            break;
        // The token runs to the first '>', so "<a<sku>" is looked up as one unknown token and
        // stays. Without a closing '>' the rest of the text is kept as it is.
        const size_t close = out.find('>', open + 1);
        if (close == std::string::npos)
            break;
        std::string value;
        if (replace(out.substr(open, close - open + 1), value))
        {
            out.replace(open, close - open + 1, value);
            // With name "Pad", "<name>/x" becomes "Pad/x" and the search resumes at index 3.
            // Skipping the inserted text keeps a value that contains its own token from looping
            // forever.
            pos = open + value.size();
        }
        else
        {
            pos = close + 1;
        }
    }
    return out;
}

} // namespace

Scanner::Scanner(std::string platform)
    : mPlatform(std::move(platform))
{
}

void Scanner::Clear()
{
    // mPlatform is left alone: it belongs to the scanner, not to the definition being replaced.
    mProducts.clear();
    mFinderSets.clear();
    mSelfKey = ProductKey{};
    mDefinitionVersion.clear();
    mMacros.clear();
}

bool Scanner::LoadDefinitionFile(const std::filesystem::path& path)
{
    // A missing file, or one whose existence cannot be determined, returns before Clear, so the
    // previous definition stays in use. An empty path skips this check and fails at the open
    // below, which does clear.
    if (!path.empty())
    {
        std::error_code error;
        const bool exists = std::filesystem::exists(path, error);
        if (error)
            return false;
        if (!exists)
        {
            TLOG(kScannerCategory, CLog::Warning, "Could not find scanner definition file: " << path.string());
            return false;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        Clear();
        TLOG(kScannerCategory, CLog::Error,
             " Caught exception while parsing json file " << path.string() << ": " << path.string()
                                                          << ": cannot open file");
        return false;
    }
    return LoadDefinition(in, path.string());
}

bool Scanner::LoadDefinition(std::istream& in, const std::string& name)
{
    // Cleared before parsing, so text that cannot be parsed leaves an empty scanner, not the
    // previous definition.
    Clear();
    pt::ptree root;
    try
    {
        // The reader recurses once per level: a deep file is refused before it.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Thrown as a ptree_error so that it is reported by the same handler as a syntax error.
        if (!JsonNestingWithin(text, kJsonReadersMaxNesting))
            throw pt::ptree_error("nested deeper than " + std::to_string(kJsonReadersMaxNesting) + " levels");
        std::istringstream parsed(text);
        pt::read_json(parsed, root);
    }
    catch (const pt::ptree_error& e)
    {
        TLOG(kScannerCategory, CLog::Error, " Caught exception while parsing json file " << name << ": " << e.what());
        return false;
    }

    // A ptree_error outside a single entry, such as an absent "scanner" node or a "self" without a
    // usable identity, ends the reading here. It is logged, and the call still returns true with
    // no products.
    try
    {
        mDefinitionVersion = root.get<std::string>("version", "");
        if (const pt::ptree* self = Member(root, "self"))
            mSelfKey = ReadProductIdentity(*self, pt::ptree());
        // Macros must be read before the entries, which look them up by name. A repeated macro
        // name keeps the last definition.
        if (const pt::ptree* macros = Member(root, "macros"))
            for (const auto& [macroName, macro] : *macros)
                mMacros[macroName] = macro;
        for (const auto& [ignored, entry] : root.get_child("scanner"))
        {
            // Each entry has its own try, so one with a missing name or a bad value is dropped and
            // the rest still load.
            try
            {
                ParseProduct(entry);
            }
            catch (const pt::ptree_error& e)
            {
                TLOG(kScannerCategory, CLog::Warning,
                     "Bad scanner definition for product '" << entry.get<std::string>("name", "") << "': " << e.what());
            }
        }
    }
    catch (const pt::ptree_error& e)
    {
        TLOG(kScannerCategory, CLog::Error, "'scanner' node not found in scanner definition file: " << e.what());
    }

    // Must use the same order as the lower_bound in FindInstalledVersion. Being stable, the sort
    // keeps products with equal keys in file order, so a lookup gets the first one listed.
    std::stable_sort(mProducts.begin(), mProducts.end(),
                     [](const ProductInfo& a, const ProductInfo& b) { return a.Key() < b.Key(); });
    for (size_t i = 1; i < mProducts.size(); ++i)
    {
        // Sorting has put equal keys side by side, so comparing neighbours is enough. Duplicates
        // are reported, for the first pair, but stay in the list.
        if (mProducts[i - 1].Key() == mProducts[i].Key())
        {
            TLOG(kScannerCategory, CLog::Error,
                 "Duplicate product in scanner file! sku: " << mProducts[i].sku << " type: " << mProducts[i].type);
            break;
        }
    }
    return true;
}

ProductKey Scanner::ReadProductIdentity(const pt::ptree& entry, const pt::ptree& macro) const
{
    long long productId = 0;
    bool hasId = false;
    for (const pt::ptree* source : {Member(entry, "product_id"), Member(macro, "product_id")})
    {
        // An entry's product_id that is not a whole number is passed over, and the macro's is
        // tried next.
        if (source != nullptr && ReadWholeNumber(source->data(), productId))
        {
            hasId = true;
            break;
        }
    }
    const pt::ptree* sku = MemberOrMacro(entry, macro, "sku");
    // True when both or neither are present. Entry and macro count together, so an entry with a
    // sku whose macro gives a product_id is refused.
    if (hasId == (sku != nullptr))
        throw pt::ptree_error("product requires product_id (int) OR sku (string).");
    const pt::ptree* type = MemberOrMacro(entry, macro, "type");
    // The id is rebuilt from the number, so "0042" and "42" give the same sku, "42".
    return ProductKey{hasId ? std::to_string(productId) : sku->data(),
                      type != nullptr ? type->data() : kProductTypeSoft};
}

std::string Scanner::ReadPathValue(const pt::ptree& entry, const pt::ptree& macro, const std::string& member,
                                   const ProductInfo& product) const
{
    const pt::ptree* node = MemberOrMacro(entry, macro, member);
    if (node == nullptr)
        return std::string();
    std::string text = node->data();
    // A member may be plain text or an object with one text per platform. In property_tree an
    // object has no text of its own, so {"linux": "/opt/x"} gives "/opt/x" for platform "linux"
    // and an empty string for any other.
    if (!mPlatform.empty())
        if (const pt::ptree* forPlatform = Member(*node, mPlatform);
            forPlatform != nullptr && !forPlatform->data().empty())
            text = forPlatform->data();
    if (text.empty())
        return text;
    // Path tokens are expanded first, so a path token inside a product's property is inserted as
    // it stands. AddRule nests the two calls the other way round, and there it is expanded.
    return ExpandProductMacros(ExpandPathMacros(text), product);
}

void Scanner::ParseProduct(const pt::ptree& entry)
{
    const std::string macroName = entry.get<std::string>("macro", "");
    // Stays empty for an entry without a macro, so the fallback lookups simply find nothing in it.
    pt::ptree macro;
    if (!macroName.empty())
    {
        const auto found = mMacros.find(macroName);
        if (found == mMacros.end())
        {
            const std::string message = "Scanner definition file: Unknown macro " + macroName;
            TLOG(kScannerCategory, CLog::Error, message);
            THROW_TARVEL_EXCEPTION(message);
        }
        macro = found->second;
    }

    const ProductKey key = ReadProductIdentity(entry, macro);
    ProductInfo product;
    product.sku = key.sku;
    product.type = key.type;
    const pt::ptree* name = MemberOrMacro(entry, macro, "name");
    if (name == nullptr)
        throw pt::ptree_bad_path("No such node", pt::ptree::path_type("name"));
    product.name = name->data();
    product.localVersion = kNotInstalled;
    product.getResources = ReadBool(entry, macro, "get_resources", true);
    product.macArmPatchNeeded = ReadBool(entry, macro, "macARM_patch_needed", false);
    if (const pt::ptree* macroProperties = Member(macro, "properties"))
        product.properties = *macroProperties;
    if (const pt::ptree* ownProperties = Member(entry, "properties"))
    {
        // The entry's properties are laid over the macro's: a=1, b=2 in the macro and b=3, c=4 in
        // the entry give a=1, b=3, c=4. This has to be finished before the paths below are read,
        // since their tokens may name a property.
        for (const auto& [propertyName, value] : *ownProperties)
        {
            const auto existing = product.properties.find(propertyName);
            if (existing != product.properties.not_found())
                product.properties.to_iterator(existing)->second = value;
            else
                product.properties.push_back({propertyName, value});
        }
    }
    std::vector<std::string> uninstallers;
    // One text can list several candidates separated by ";". Empty pieces are dropped, so a
    // trailing ";" adds nothing.
    SplitString(ReadPathValue(entry, macro, "uninstaller", product), uninstallers, ";");
    for (auto& path : uninstallers)
        if (!path.empty())
            product.uninstallerPaths.push_back(std::move(path));
    // Read like a path, so the minimum version can also differ by platform or come from a
    // property.
    product.uninstallerMinVersion = ReadPathValue(entry, macro, "uninstaller_min_version", product);
    product.prefsPath = ReadPathValue(entry, macro, "prefs_path", product);

    // localVersion is still "not_installed", so this just puts the uninstaller fields in their
    // not-found state; FindInstalledVersion repeats the call once a version is known.
    product.FindUninstaller();
    // Stored after the reads that can throw, so a bad entry leaves neither a product nor a finder
    // set behind.
    mProducts.push_back(product);

    // Creates the set even when no rule follows, which is what makes HasProduct true for the
    // product. Entries with the same key add their rules to one shared set.
    VersionFinderSet& set = mFinderSets[key];
    // Platform rules, such as "rules_linux", are added before the general "rules"; both lists
    // apply.
    if (!mPlatform.empty())
        if (const pt::ptree* rules = MemberOrMacro(entry, macro, "rules_" + mPlatform))
            for (const auto& [ignored, rule] : *rules)
                AddRule(rule, set, product);
    if (const pt::ptree* rules = MemberOrMacro(entry, macro, "rules"))
        for (const auto& [ignored, rule] : *rules)
            AddRule(rule, set, product);
    TLOG(kScannerCategory, CLog::Info, set.Size() << " scan rules to find (" << key.sku << "," << key.type << ")");
}

void Scanner::AddRule(const pt::ptree& rule, VersionFinderSet& set, const ProductInfo& product)
{
    if (rule.empty())
        return;
    // A rule is an object whose first member names its kind and holds its argument; further
    // members are ignored.
    const auto& [kind, argument] = rule.front();
    if (kind == "file" || kind == "json")
    {
        // Product tokens are expanded first, so a property value may itself contain a path token
        // such as <data>.
        const std::filesystem::path path = ExpandPathMacros(ExpandProductMacros(argument.data(), product));
        if (kind == "file")
            set.Add(std::make_unique<FileVersionFinder>(path));
        else
            set.Add(std::make_unique<JsonVersionFinder>(path));
    }
    else if (kind == "regkey")
    {
        std::vector<std::string> texts;
        for (const auto& [ignored, text] : argument)
            texts.push_back(text.data());
        // The third string is optional and passed as empty when absent. These texts are used as
        // written, without token expansion.
        if (texts.size() == 2 || texts.size() == 3)
            set.Add(std::make_unique<RegKeyVersionFinder>(texts[0], texts[1], texts.size() == 3 ? texts[2] : ""));
        else
            TLOG(kScannerCategory, CLog::Warning,
                 "Missing a string in RegkeyVersionFinder definition in json '" << kind << "'");
    }
    else
    {
        TLOG(kScannerCategory, CLog::Warning, "Could not add Unknown Rule '" << kind << "'");
    }
}

bool Scanner::HasProduct(const ProductKey& key) const
{
    // Tells whether the definition lists the product, not whether it is installed.
    return mFinderSets.count(key) != 0;
}

const VersionFinderSet* Scanner::GetFinderSet(const ProductKey& key) const
{
    const auto found = mFinderSets.find(key);
    // Points into mFinderSets, so it must not be kept across a load, which clears the map.
    return found == mFinderSets.end() ? nullptr : &found->second;
}

ProductInfo Scanner::FindInstalledVersion(const ProductKey& key)
{
    TLOG(kScannerCategory, CLog::Info, "Searching for (" << key.sku << ", " << key.type << ")");
    const auto found =
        std::lower_bound(mProducts.begin(), mProducts.end(), key,
                         [](const ProductInfo& product, const ProductKey& k) { return product.Key() < k; });
    // lower_bound returns the first product not below the key, which may be a different one. An
    // unlisted product gets a fresh, unstored answer with getResources set, so the catalogue can
    // still be asked for it.
    if (found == mProducts.end() || found->Key() != key)
    {
        ProductInfo missing;
        missing.sku = key.sku;
        missing.type = key.type;
        missing.localVersion = kNotInstalled;
        missing.getResources = true;
        return missing;
    }
    // Drops the result of an earlier search, so a product removed since then does not keep its old
    // version.
    found->localVersion = kNotInstalled;
    const auto set = mFinderSets.find(key);
    if (set != mFinderSets.end())
    {
        bool anything = false;
        set->second.FindVersion(found->localVersion, anything);
        TLOG(kScannerCategory, CLog::Info,
             "Searching for " << key.sku << ", Found " << found->name << "/" << found->localVersion);
    }
    // Has to follow the version search, because it depends on localVersion.
    found->FindUninstaller();
    return *found;
}

std::string Scanner::ExpandPathMacros(const std::string& text)
{
    return ExpandTokens(text, [](const std::string& token, std::string& value) {
        // Every token known here is six characters long with its brackets. Others, including
        // <name> and <type>, are left in the text for ExpandProductMacros.
        if (token.size() != 6)
            return false;
        if (token == "<pf86>" || token == "<pf64>")
        {
            if (GetKnownFolderPath(KnownFolder::ProgramFiles, value))
                return true;
            // Only <pf64> has a fallback: with SystemDrive set to "C:" it becomes "C:/Program
            // Files". An unresolved <pf86> stays in the path as literal text.
            if (token == "<pf64>")
                if (const char* drive = std::getenv("SystemDrive"); drive != nullptr)
                {
                    value = std::string(drive) + "/Program Files";
                    return true;
                }
            return false;
        }
        if (token == "<data>")
            return GetKnownFolderPath(KnownFolder::ProgramData, value);
        if (token == "<user>")
            return GetKnownFolderPath(KnownFolder::Profile, value);
        return false;
    });
}

std::string Scanner::ExpandProductMacros(const std::string& text, const ProductInfo& product)
{
    return ExpandTokens(text, [&product](const std::string& token, std::string& value) {
        // Strips the brackets, so "<sku>" is looked up as "sku". The fixed names are tried before
        // the properties, so a property called "name" cannot be reached. A property that occurs
        // twice is ambiguous and its token stays.
        const std::string name = token.substr(1, token.size() - 2);
        if (name == "name")
            value = product.name;
        else if (name == "sku" || name == "product_id")
            value = product.sku;
        else if (name == "type")
            value = product.type;
        else if (product.properties.count(name) == 1)
            value = product.properties.find(name)->second.data();
        else
            return false;
        return true;
    });
}

} // namespace Tarvel::UpdateManager
