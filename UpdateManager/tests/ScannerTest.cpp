/*
 * Feeds JSON definitions to a Scanner and checks the products, finder sets and log lines that come
 * out. The fixture is built anew for each test, so a test starts with an empty scanner, an empty
 * log and its own temporary folder. Definitions mostly go in as text through Load, and products
 * are read back by index in key order or looked up by key. The last test also runs the finders
 * against real files and a JSON file that serves as the registry.
 */
#include "Scanner.h"

#include "BasicTools.h"
#include "CException.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using namespace Tarvel::UpdateManager;
using UpdateTest::WriteFile;

class ScannerTest : public ::testing::Test
{
protected:
    // Declared before the scanner, so the capture is in place when the scanner is built and is
    // removed only after the scanner is gone.
    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    // The platform name picks the platform members of an entry: with "linux", "rules_linux" is
    // read and "rules_windows" is passed over.
    Scanner scanner{"linux"};

    // Parses the text through a stream, so no file is needed; "definition.json" is only a label
    // here. An unknown macro leaves as an exception, not as false.
    bool Load(const std::string& json)
    {
        std::istringstream in(json);
        return scanner.LoadDefinition(in, "definition.json");
    }
    // The index follows key order, not the order in the definition. at() throws when a product is
    // missing, which fails the test instead of reading past the end.
    const ProductInfo& Product(size_t index) const { return scanner.GetProducts().at(index); }
    // The result is pasted between JSON quotes without escaping, so the name must hold no quote or
    // backslash.
    std::string Path(const std::string& name) const { return (folder / name).string(); }
};

TEST_F(ScannerTest, EntriesTakeWhatTheyLackFromTheirMacro)
{
    ASSERT_TRUE(Load(R"({
        "version": "3", "self": {"sku": "SELF", "type": "soft"},
        "macros": {"plugin": {"type": "plugin", "name": "Macro name", "get_resources": "false",
                              "properties": {"a": "macro-a", "b": "macro-b"},
                              "rules": [{"file": "/macro/rule"}], "prefs_path": "/prefs/<sku>"}},
        "scanner": [
            {"macro": "plugin", "sku": "P1", "properties": {"b": "own-b", "c": "own-c"},
             "rules": [{"file": "/own/rule"}, {"json": "/own/<name>.json"}]},
            {"macro": "plugin", "product_id": "42", "name": "Second"}
        ]})"));
    EXPECT_EQ(scanner.GetDefinitionVersion(), "3");
    EXPECT_EQ(scanner.GetSelfKey(), (ProductKey{"SELF", "soft"}));
    ASSERT_EQ(scanner.GetProducts().size(), 2u);
    // Sorted by key: "42" before "P1".
    const ProductInfo& second = Product(0);
    // The entry has no sku, so its product_id becomes the sku of the key; the type comes from the
    // macro.
    EXPECT_EQ(second.Key(), (ProductKey{"42", "plugin"}));
    EXPECT_EQ(second.name, "Second");
    // Tokens in a macro's text are filled in per product: "/prefs/<sku>" becomes "/prefs/42" here.
    EXPECT_EQ(second.prefsPath, "/prefs/42");
    const ProductInfo& first = Product(1);
    EXPECT_EQ(first.Key(), (ProductKey{"P1", "plugin"}));
    EXPECT_EQ(first.name, "Macro name");
    // The macro gives the text "false", not a JSON boolean; both count as a bool.
    EXPECT_FALSE(first.getResources);
    EXPECT_EQ(first.localVersion, "not_installed");
    // Properties merge member by member: "a" comes from the macro, "b" is in both and the entry
    // wins, "c" is the entry's alone.
    EXPECT_EQ(first.properties.get<std::string>("a"), "macro-a");
    EXPECT_EQ(first.properties.get<std::string>("b"), "own-b");
    EXPECT_EQ(first.properties.get<std::string>("c"), "own-c");
    // Its own rules replace the macro's list whole.
    const VersionFinderSet* set = scanner.GetFinderSet(first.Key());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Size(), 2u);
    // A dynamic_cast to a reference throws on the wrong type, so this checks the kind of finder as
    // well as its path.
    EXPECT_EQ(dynamic_cast<const FileVersionFinder&>(set->At(0)).GetPath(), "/own/rule");
    // The name in the path was itself taken from the macro, so merging has to come before the
    // tokens are expanded.
    EXPECT_EQ(dynamic_cast<const JsonVersionFinder&>(set->At(1)).GetPath(), "/own/Macro name.json");
    // Without rules of its own the second entry keeps the macro's single rule.
    ASSERT_EQ(scanner.GetFinderSet(second.Key())->Size(), 1u);
    EXPECT_TRUE(scanner.HasProduct(first.Key()));
    // The type is part of the key: the same sku under another type is another product.
    EXPECT_FALSE(scanner.HasProduct(ProductKey{"P1", "soft"}));
}

TEST_F(ScannerTest, IdentityRulesAndBadEntries)
{
    // Four of the eight entries survive: 42, S and both D's. A bad entry is logged and dropped on
    // its own, and the load still returns true.
    ASSERT_TRUE(Load(R"({"scanner": [
        {"product_id": 42, "name": "by id"},
        {"product_id": "4x2", "sku": "S", "name": "id not a number counts as absent"},
        {"product_id": 7, "sku": "S2", "name": "both"},
        {"name": "neither"},
        {"sku": "NONAME"},
        {"sku": "BADBOOL", "name": "b", "get_resources": "maybe"},
        {"sku": "D", "name": "dup1", "rules": [{"file": "/a"}]},
        {"sku": "D", "name": "dup2", "rules": [{"file": "/b"}]}
    ]})"));
    std::vector<std::string> skus;
    for (const auto& product : scanner.GetProducts())
        skus.push_back(product.sku + "/" + product.type);
    // Order is by key text, so "42" precedes "D" and "S". "soft" is the type of an entry that
    // names none, and a duplicate stays in the list.
    EXPECT_EQ(skus, (std::vector<std::string>{"42/soft", "D/soft", "D/soft", "S/soft"}));
    // One line is for "both" and one for "neither": two identities are refused just like none.
    // "4x2" counts as absent, so that entry passes on its sku.
    EXPECT_EQ(log.Count("product requires product_id (int) OR sku (string)."), 2u);
    EXPECT_TRUE(log.Contains("Bad scanner definition for product 'both': "));
    // This is the NONAME entry: it has no name to put between the quotes.
    EXPECT_TRUE(log.Contains("Bad scanner definition for product '': "));
    EXPECT_TRUE(log.Contains("Bad scanner definition for product 'b': "));
    // The pair gives one line, not one for each entry.
    EXPECT_EQ(log.Count("Duplicate product in scanner file! sku: D type: soft"), 1u);
    EXPECT_EQ(scanner.GetFinderSet(ProductKey{"D", "soft"})->Size(), 2u); // pooled
}

TEST_F(ScannerTest, FileLevelFailures)
{
    EXPECT_FALSE(scanner.LoadDefinitionFile(folder / "absent.json"));
    EXPECT_TRUE(log.Contains("Could not find scanner definition file: "));
    EXPECT_FALSE(scanner.LoadDefinitionFile(""));
    EXPECT_TRUE(log.Contains(" Caught exception while parsing json file "));
    EXPECT_FALSE(Load("{ not json"));

    // A definition without products is still a success; only the log tells that the node was
    // absent.
    EXPECT_TRUE(Load(R"({"version": "1"})"));
    EXPECT_TRUE(log.Contains("'scanner' node not found in scanner definition file: "));
    EXPECT_TRUE(scanner.GetProducts().empty());

    // An unknown macro ends the load; the entries before it stay.
    EXPECT_THROW(Load(R"({"scanner": [{"sku": "A", "name": "a"}, {"macro": "nope", "sku": "B", "name": "b"}]})"),
                 Tarvel::CException);
    EXPECT_TRUE(log.Contains("Scanner definition file: Unknown macro nope"));
    // The list was empty before this load, so the one product is "A", added before the lookup of
    // "nope" threw.
    EXPECT_EQ(scanner.GetProducts().size(), 1u);
}

TEST_F(ScannerTest, PlatformRulesComeFirstAndRuleKinds)
{
    // Of the six generic rules only the file and the last regkey give finders. With the one from
    // "rules_linux" that makes three.
    ASSERT_TRUE(Load(R"({"scanner": [{"sku": "A", "name": "a",
        "rules": [{"file": "/generic"}, {}, {"zip": "/x"}, {"regkey": ["only one"]}, {"regkey": ["a", "b", "c", "d"]},
                  {"regkey": ["HKEY_CURRENT_USER\\Software\\Maker\\Path", "app.bin"]}],
        "rules_linux": [{"file": "/linux"}],
        "rules_windows": [{"file": "C:/windows"}],
        "uninstaller": {"linux": "/u1;;/u2;", "windows": "C:/u.exe"},
        "uninstaller_min_version": {"windows": "1.0"}}]})"));
    const VersionFinderSet* set = scanner.GetFinderSet(ProductKey{"A", "soft"});
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Size(), 3u);
    // The platform's rule takes index 0 although it is written after the generic ones in the JSON.
    EXPECT_EQ(dynamic_cast<const FileVersionFinder&>(set->At(0)).GetPath(), "/linux");
    EXPECT_EQ(dynamic_cast<const FileVersionFinder&>(set->At(1)).GetPath(), "/generic");
    const auto& regkey = dynamic_cast<const RegKeyVersionFinder&>(set->At(2));
    // The text is split at its last backslash: what stands before is the key, "Path" is the value
    // name.
    EXPECT_EQ(regkey.GetKeyPath(), "HKEY_CURRENT_USER\\Software\\Maker");
    EXPECT_EQ(regkey.GetValueName(), "Path");
    EXPECT_TRUE(log.Contains("Could not add Unknown Rule 'zip'"));
    // The two lines are for the arrays of one and of four strings; two or three strings are
    // accepted.
    EXPECT_EQ(log.Count("Missing a string in RegkeyVersionFinder definition in json 'regkey'"), 2u);
    // Empty pieces are dropped, so the doubled and the trailing semicolon add no empty path.
    EXPECT_EQ(Product(0).uninstallerPaths, (std::vector<std::string>{"/u1", "/u2"}));
    EXPECT_EQ(Product(0).uninstallerMinVersion, ""); // an object without this platform's member

    // With an empty platform the member name would shrink to "rules_". The size of 1 below shows
    // that such a member is not read.
    Scanner noPlatform("");
    std::istringstream in(R"({"scanner": [{"sku": "A", "name": "a", "rules": [{"file": "/generic"}],
                                           "rules_": [{"file": "/never"}]}]})");
    ASSERT_TRUE(noPlatform.LoadDefinition(in, "x"));
    EXPECT_EQ(noPlatform.GetFinderSet(ProductKey{"A", "soft"})->Size(), 1u);
}

TEST_F(ScannerTest, Tokens)
{
    std::string programFiles;
    std::string data;
    ASSERT_TRUE(GetKnownFolderPath(KnownFolder::ProgramFiles, programFiles));
    ASSERT_TRUE(GetKnownFolderPath(KnownFolder::ProgramData, data));
    // Both program folder tokens lead to the same folder on this platform.
    EXPECT_EQ(Scanner::ExpandPathMacros("<pf64>/App/<pf86>"), programFiles + "/App/" + programFiles);
    EXPECT_EQ(Scanner::ExpandPathMacros("<data>/x"), data + "/x");
    // Tokens are case-sensitive, and an unknown or unclosed one stays in the text as it is.
    EXPECT_EQ(Scanner::ExpandPathMacros("<PF64>/<pf32>/<user"), "<PF64>/<pf32>/<user");

    ProductInfo product;
    product.name = "N";
    product.sku = "42";
    product.type = "soft";
    product.properties.put("vendor", "<name>");
    // push_back adds a second child of the same name where put would replace the first. A property
    // that occurs twice is left unexpanded, like a missing one.
    product.properties.push_back({"twice", {}});
    product.properties.push_back({"twice", {}});
    EXPECT_EQ(Scanner::ExpandProductMacros("<name>-<sku>-<product_id>-<type>-<vendor>-<missing>-<twice>", product),
              "N-42-42-soft-<name>-<missing>-<twice>"); // inserted text is not expanded again
}

TEST_F(ScannerTest, FindInstalledVersion)
{
    // The ".version" file beside a binary holds the version reported for it. noversion.bin has
    // none, which gives "unknown" rather than "not_installed".
    WriteFile(folder / "app.bin", "binary");
    WriteFile(folder / "app.bin.version", "1.2.3.4");
    WriteFile(folder / "noversion.bin", "binary");
    WriteFile(folder / "info.json", R"({"version": "2.5"})");
    WriteFile(folder / "bad.json", "{");
    WriteFile(folder / "reg" / "sub" / "app.bin", "binary");
    WriteFile(folder / "reg" / "sub" / "app.bin.version", "3.0.0.0");
    WriteFile(folder / "uninstall", "");
    // The case of this key differs from that in the rules below, so the REG entry also checks that
    // the lookup ignores case.
    WriteFile(folder / "user-registry.json",
              R"({"software\\maker\\APP\\InstallDir": ")" + (folder / "reg").string() + R"("})");
    const Tarvel::Platform::RegistryStoreLocations locations{(folder / "user-registry.json").string(), ""};
    // The setting is static and so shared by the whole process. It is reset after the lookups, or
    // later tests would search a file that goes away with this folder.
    RegKeyVersionFinder::SetStoreLocationsForTesting(&locations);

    ASSERT_TRUE(Load(R"({"scanner": [
        {"sku": "FILE", "name": "f", "rules": [{"file": ")" +
                     Path("absent") + R"("}, {"file": ")" + Path("app.bin") + R"("}],
         "uninstaller": ")" +
                     Path("uninstall") + R"(", "uninstaller_min_version": "1.0"},
        {"sku": "UNKNOWN", "name": "u", "rules": [{"file": ")" +
                     Path("noversion.bin") + R"("}]},
        {"sku": "NONE", "name": "n", "rules": [{"file": ")" +
                     Path("absent") + R"("}]},
        {"sku": "JSON", "name": "j", "rules": [{"json": ")" +
                     Path("bad.json") + R"("}, {"json": ")" + Path("info.json") + R"("}]},
        {"sku": "REG", "name": "r", "rules": [{"regkey": ["hkey_current_user\\Software\\Maker\\App\\InstallDir", "app.bin", "sub"]}]},
        {"sku": "ABBR", "name": "a", "rules": [{"regkey": ["HKCU\\Software\\Maker\\App\\InstallDir", "app.bin"]}]}
    ]})"));
    // FILE passes over an absent file and JSON over a malformed one to reach their second rule.
    // REG joins the registry's folder, "sub" and "app.bin" into reg/sub/app.bin. "HKCU" is not an
    // accepted root name, so ABBR finds nothing.
    const struct
    {
        const char* sku;
        const char* version;
    } cases[] = {
        {"FILE", "1.2.3.4"}, {"UNKNOWN", "unknown"}, {"NONE", "not_installed"},
        {"JSON", "2.5"},     {"REG", "3.0.0.0"},     {"ABBR", "not_installed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scanner.FindInstalledVersion(ProductKey{c.sku, "soft"}).localVersion, c.version) << c.sku;
    RegKeyVersionFinder::SetStoreLocationsForTesting(nullptr);

    const ProductInfo installed = scanner.FindInstalledVersion(ProductKey{"FILE", "soft"});
    EXPECT_TRUE(installed.uninstallerFound);
    EXPECT_TRUE(log.Contains("Bad json syntax in file '" + Path("bad.json") + "': "));
    EXPECT_TRUE(log.Contains("Reg Key is none of {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}\n The "
                             "registrykey could not be resolved."));
    EXPECT_TRUE(log.Contains("Searching for FILE, Found f/1.2.3.4"));

    // A key that was never defined gives a product with that key and default values, not an error.
    const ProductInfo never = scanner.FindInstalledVersion(ProductKey{"NEVER", "soft"});
    EXPECT_EQ(never.Key(), (ProductKey{"NEVER", "soft"}));
    EXPECT_TRUE(never.name.empty());
    EXPECT_EQ(never.localVersion, "not_installed");
    EXPECT_TRUE(never.getResources);
}

} // namespace
