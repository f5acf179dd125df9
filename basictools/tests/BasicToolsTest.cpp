/*
 * Pins down the behaviour of the general helpers: paths and known folders, text splitting and
 * replacing, version parsing and ordering, shared libraries, and number reading. Most tests walk a
 * table of inputs and print the failing input. Some change state of the whole process, namely
 * environment variables, the global locale, the current folder or a log level, so the order of
 * changing, calling and restoring matters there. The expected values record edge cases that
 * callers may depend on, so a changed row means changed behaviour.
 */
#include "BasicTools.h"
#include "DecimalText.h"
#include "CLog.h"
#include "BasicToolsTestSupport.h"

#include <gtest/gtest.h>

#include <locale>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace
{

using TestSupport::LogCapture;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;

struct TextCase
{
    const char* input;
    const char* expected;
};

void WriteFile(const std::string& path, const std::string& content)
{
    // Binary mode keeps "\r\n" as written on every platform. Existing content is replaced, and the
    // stream closes on return, so the helper under test can read the file at once.
    std::ofstream file(path, std::ios::binary);
    file << content;
}

// Backslashes come back as "/", and a trailing separator does not count as a level: "C:/a/b/"
// gives "C:/a". A path with nothing above it gives an empty text, "/usr" included.
TEST(BasicToolsPaths, GetParentFolder)
{
    const TextCase cases[] = {
        {"C:/a/b/file.txt", "C:/a/b"},
        {"C:\\a\\b\\", "C:/a"},
        {"C:/a/b/", "C:/a"},
        {"file.txt", ""},
        {"C:\\file", "C:"},
        {"/", ""},
        {"/usr/bin", "/usr"},
        {"/usr", ""},
        {"a\\b/c", "a/b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolder(c.input), c.expected) << c.input;
}

// Unlike GetParentFolder, a trailing separator counts here: "/a/b/" has an empty name. Parent and
// name of such a path therefore do not add up to the path again.
TEST(BasicToolsPaths, GetFileNameTakesEitherSeparator)
{
    const TextCase cases[] = {
        {"/a/b/file.txt", "file.txt"},
        {"C:\\a\\file", "file"},
        {"a\\b/c.d", "c.d"},
        {"file", "file"},
        {"/a/b/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileName(c.input), c.expected) << c.input;
}

// Only a dot after the last separator counts. Without one GetExtension returns the whole path and
// not an empty text, so callers cannot test for "no extension" with empty(). A leading dot counts
// too: ".hidden" is all extension.
TEST(BasicToolsPaths, RemoveExtensionAndGetExtension)
{
    struct Case
    {
        const char* path;
        const char* withoutExtension;
        const char* extension;
    };
    const Case cases[] = {
        {"/a/file.txt", "/a/file", ".txt"},
        {"file.tar.gz", "file.tar", ".gz"},
        {"C:\\a.b\\file", "C:\\a.b\\file", "C:\\a.b\\file"}, // the dot belongs to a folder
        {"/a.b/file", "/a.b/file", "/a.b/file"},
        {"/a/file", "/a/file", "/a/file"}, // no dot at all: the whole path
        {"/a/.hidden", "/a/", ".hidden"},
        {"name.", "name", "."},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    }
}

// The letter changes only at the start of the path and only when a colon and a separator follow;
// "c:x" stays as it is.
TEST(BasicToolsPaths, UpperCaseDriveLetterAndSeparator)
{
    const TextCase cases[] = {
        {"c:/x", "C:/x"}, {"c:\\x", "C:\\x"}, {"c:x", "c:x"}, {"ab", "ab"}, {"/usr/c:", "/usr/c:"}, {"", ""},
    };
    for (const auto& c : cases)
    {
        std::string path = c.input;
        UpperCaseDriveLetter(path);
        EXPECT_EQ(path, c.expected) << c.input;
    }
    EXPECT_EQ(PathSeparator(), "/");
}

TEST(BasicToolsPaths, ModuleFilePathIsThisExecutable)
{
    const std::string path = GetModuleFilePath();
    // Fatal on failure, because front() on an empty string is undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Ties the test to the name of the test program; renaming the build target means changing it
    // here.
    EXPECT_EQ(GetFileName(path), "basictools_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(BasicToolsPaths, KnownFoldersFollowTheEnvironment)
{
    TempFolder temp("basictools");
    const std::string root = temp.Path().string();
    const std::string home = root + "/home";
    std::filesystem::create_directories(home + "/.config");
    // Only the documents folder is configured, so Documents must come from this file while
    // Downloads must fall back to a folder under HOME.
    WriteFile(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
    // The trailing slash is deliberate: the returned folder must come without it.
    const ScopedEnv dataEnv("XDG_DATA_HOME", root + "/data/");

    std::string out;
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::ProgramData, out));
    EXPECT_EQ(out, root + "/data");
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::Profile, out));
    EXPECT_EQ(out, home);
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::Documents, out));
    EXPECT_EQ(out, home + "/Docs");
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::Downloads, out));
    EXPECT_EQ(out, home + "/Downloads");
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::ProgramFiles, out));
    // The program folder is expected two levels above the executable, so for /x/bin/app it is /x.
    EXPECT_EQ(out, GetParentFolder(GetParentFolder(GetModuleFilePath())));
}

TEST(BasicToolsTexts, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
        bool replaced;
    };
    const Case cases[] = {
        {"a.b.c", ".", "/", "a/b/c", true}, {"aaa", "a", "aa", "aaaaaa", true}, // inserted text is not searched again
        {"abab", "ab", "", "", true},       {"xyz", "q", "r", "xyz", false},
        {"xyz", "", "r", "xyz", false},     {"", "a", "b", "", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
        // Works on a copy, since this form changes its argument and reports through its result
        // whether anything was replaced. An empty search text replaces nothing.
        std::string text = c.text;
        EXPECT_EQ(ReplaceAllInPlace(text, c.from, c.to), c.replaced) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

// With whole false, each character of the delimiters separates and empty pieces vanish. With whole
// true, the delimiters form one separator and empty pieces stay, except one at the very start:
// ",a,,b," gives "a", "", "b", "". An empty text gives no piece in the first mode and one empty
// piece in the second.
TEST(BasicToolsTexts, SplitString)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        bool whole;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"  one   two ", " ", false, {"one", "two"}},
        {"a,b;;c", ",;", false, {"a", "b", "c"}},
        {"", ",", false, {}},
        {",,,", ",", false, {}},
        {",a,,b,", ",", true, {"a", "", "b", ""}},
        {"a::b", "::", true, {"a", "b"}},
        {"", ",", true, {""}},
        {",", ",", true, {""}},
        {"a,b", "", true, {"a,b"}},
    };
    for (const auto& c : cases)
    {
        // The existing element shows that pieces are appended and the vector is not cleared first.
        std::vector<std::string> out{"kept"};
        SplitString(std::string(c.text), out, std::string(c.delimiters), c.whole);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.text << " / " << c.delimiters;

        std::vector<std::string> fromViews;
        SplitString(std::string_view(c.text), fromViews, std::string_view(c.delimiters), c.whole);
        EXPECT_EQ(fromViews, c.expected) << c.text;

        // SplitStringViews is called without a mode flag and matches the results for whole false.
        if (!c.whole)
        {
            std::vector<std::string_view> views;
            SplitStringViews(c.text, views, c.delimiters);
            EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.expected) << c.text;
        }
    }
    std::vector<std::string> literals;
    // Literals convert to both std::string and std::string_view, so this also checks that such a
    // call compiles, with the last argument left out.
    SplitString("x y", literals, " ");
    EXPECT_EQ(literals, (std::vector<std::string>{"x", "y"}));
}

// The entire text must be a number: blanks at either end, trailing letters, an incomplete
// exponent, hexadecimal and a value beyond double such as 1e999 are refused.
TEST(BasicToolsTexts, IsNumber)
{
    for (const char* yes : {"1.5", "-3", "2e4", "+7", ".5", "0", "1E-3"})
        EXPECT_TRUE(IsNumber(yes)) << yes;
    for (const char* no : {"", " 1", "1 ", "1.5x", "1,5", "abc", "-", "1e", "1e999", "0x10"})
        EXPECT_FALSE(IsNumber(no)) << no;
}

// A user locale with a decimal comma, as a program would get from std::locale("").
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits; a stream using this locale would write 1234.5 as "1.234,5".
    std::string do_grouping() const override { return "\3"; }
};

TEST(BasicToolsTexts, NumbersIgnoreTheGlobalLocale)
{
    // The new locale owns the facet and deletes it, so there is no matching delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    const bool dot = IsNumber("1.5");
    const bool comma = IsNumber("1,5");
    const std::string replaced = ReplaceConstants("K", ConstantMap{{"K", 1234.5}}, {});
    // Restored before the checks, so that neither their output nor later tests run under the comma
    // locale.
    std::locale::global(previous);
    EXPECT_TRUE(dot);
    EXPECT_FALSE(comma);
    EXPECT_EQ(replaced, "1234.5");
}

TEST(BasicToolsTexts, ReplaceConstants)
{
    ConstantMap constants{{"WIDTH", 12.5}, {"PW", 3.0}, {"THIRD", 1.0 / 3.0}, {"BIG", 1234567.0}};
    // The last argument names constants to leave alone, which is why PW survives although it has a
    // value.
    EXPECT_EQ(ReplaceConstants("WIDTH*2+PW", constants, {"PW"}), "12.5*2+PW");
    // Values are inserted with six significant digits, so large or long ones lose precision on the
    // way into the text.
    EXPECT_EQ(ReplaceConstants("THIRD BIG", constants, {}), "0.333333 1.23457e+06");
    EXPECT_EQ(ReplaceConstants("XWIDTHX", constants, {}), "X12.5X"); // no word boundaries
    EXPECT_EQ(ReplaceConstants("none here", ConstantMap{}, {}), "none here");
}

TEST(BasicToolsTexts, RandomHexString)
{
    const std::string model = "id-%%%%-x%y-%%%%%%%%";
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i)
    {
        const std::string text = RandomHexString(model);
        // Fatal on failure, because the loop below indexes text by the length of model.
        ASSERT_EQ(text.size(), model.size());
        for (size_t k = 0; k < model.size(); ++k)
        {
            if (model[k] == '%')
                EXPECT_NE(std::string("0123456789abcdef").find(text[k]), std::string::npos) << text;
            else
                EXPECT_EQ(text[k], model[k]) << text;
        }
        seen.insert(text);
    }
    // Asks only that the results vary. With 13 random digits, twenty equal texts are practically
    // impossible, and a rare repeat does no harm.
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(RandomHexString("no marks"), "no marks");
}

// A part counts up to its first non-digit after an optional sign, so "2.5rc1.7" is 2, 5, 7 and
// letters alone give 0. Empty parts are skipped, missing ones are 0, and a number too large for 32
// bits is capped at INT32_MAX. A fourth number is ignored with a warning.
TEST(BasicToolsVersions, ParseVersion)
{
    struct Case
    {
        const char* text;
        VersionTriple expected;
        bool warns;
    };
    const Case cases[] = {
        {"1.2", {1, 2, 0}, false},      {"1.2.3.4", {1, 2, 3}, true},
        {"a.b.c", {0, 0, 0}, false},    {"10..20.3", {10, 20, 3}, false},
        {"2.5rc1.7", {2, 5, 7}, false}, {"", {0, 0, 0}, false},
        {"-1.+2.3", {-1, 2, 3}, false}, {"99999999999.1", {INT32_MAX, 1, 0}, false},
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop so that each case is checked against its own capture.
        LogCapture capture;
        const VersionTriple version = ParseVersion(c.text);
        EXPECT_EQ(version.major, c.expected.major) << c.text;
        EXPECT_EQ(version.minor, c.expected.minor) << c.text;
        EXPECT_EQ(version.patch, c.expected.patch) << c.text;
        EXPECT_EQ(capture.Contains("common", CLog::Warning,
                                   "Version provided with more than 3 numbers. Be careful, "
                                   "comparison is only performed on the 3 first numbers"),
                  c.warns)
            << c.text;
    }
}

// Parts compare as numbers from major to patch, and the first difference decides: 1.10.0 is above
// 1.9.9, and 2.0.0 is above 1.99.99. Text and parsed forms of the second version must agree.
TEST(BasicToolsVersions, IsVersionLowerOrEqual)
{
    struct Case
    {
        VersionTriple version;
        const char* other;
        bool expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, "1.2.3", true},    {{1, 10, 0}, "1.9.9", false}, {{1, 9, 9}, "1.10.0", true},
        {{2, 0, 0}, "1.99.99", false}, {{1, 2, 4}, "1.2.3", false},  {{1, 2, 0}, "1.2", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsVersionLowerOrEqual(c.version, c.other), c.expected) << c.other;
        EXPECT_EQ(IsVersionLowerOrEqual(c.version, ParseVersion(c.other)), c.expected) << c.other;
    }
}

// Numbers compare as a whole, so "track11" precedes "track100" although the digits first differ as
// 1 against 0. Equal numbers are told apart by their text, "x01" before "x1". The byte 0xC3 sorts
// before "e" here, whereas stlutils::NaturalCompare compares bytes as unsigned, so the two
// functions are not interchangeable.
TEST(BasicToolsVersions, NaturalLess)
{
    struct Case
    {
        const char* a;
        const char* b;
    };
    // Each pair in its sorted order: a < b and not b < a.
    const Case ordered[] = {
        {"", "a"},
        {"track2", "track10"},
        {"a", "ab"},
        {"x01", "x1"},
        {"file12", "file110"},
        {"track11", "track100"},
        {"v59", "v5009"},
        {"A", "a"},
        {"\xC3\xA9", "e"},
        {"a1b", "a1c"},
        {"img9.png", "img10.png"},
    };
    for (const auto& c : ordered)
    {
        EXPECT_TRUE(NaturalLess(c.a, c.b)) << c.a << " < " << c.b;
        // Checking the reverse as well, and equal texts below, keeps the order strict, which
        // std::sort requires of its comparison.
        EXPECT_FALSE(NaturalLess(c.b, c.a)) << c.b << " < " << c.a;
    }
    EXPECT_FALSE(NaturalLess("", ""));
    EXPECT_FALSE(NaturalLess("same10", "same10"));
}

TEST(BasicToolsVersions, NaturalLessHugeNumberCountsAsLargest)
{
    LogCapture capture;
    // Twenty nines exceed the signed 64-bit maximum, which has 19 digits.
    EXPECT_TRUE(NaturalLess("n5", "n99999999999999999999"));
    EXPECT_FALSE(NaturalLess("n99999999999999999999", "n5"));
    EXPECT_TRUE(
        capture.Contains("common", CLog::Error, "Conversion from string to Long Long Int reached out of range."));
}

TEST(BasicToolsModules, DynamicLibraryBySoname)
{
    DynamicLibrary library;
    // Needs zlib installed on the test machine; the remaining checks are pointless without it,
    // hence the fatal form.
    ASSERT_TRUE(library.Load("libz.so.1")) << library.GetLastError();
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_NE(library.GetSymbol("zlibVersion"), nullptr);
    EXPECT_EQ(library.GetSymbol("noSuchSymbolHere"), nullptr);
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    // After Unload a lookup must give null, even for a symbol that was found before.
    EXPECT_EQ(library.GetSymbol("zlibVersion"), nullptr);
}

TEST(BasicToolsModules, DynamicLibraryFailuresKeepTheirText)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("libdoes-not-exist-here.so.7"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(library.GetLastError().find("libdoes-not-exist-here.so.7"), std::string::npos) << library.GetLastError();

    // A copy of a real library in the current folder must not be picked up by a relative path.
    TempFolder temp("basictools");
    DynamicLibrary real;
    ASSERT_TRUE(real.Load("libz.so.1"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    // A backslash counts as a separator as well, and an empty name and "." are refused with the
    // same text.
    for (const char* relative : {"./libz.so.1", "sub/libz.so", "..\\libz.so", "", "."})
    {
        EXPECT_FALSE(library.Load(relative)) << relative;
        EXPECT_NE(library.GetLastError().find("relative path"), std::string::npos) << relative;
    }
    // The current folder belongs to the whole process. The checks above do not leave the function
    // when they fail, so this line still runs.
    std::filesystem::current_path(previous);
}

// The version comes from a file named after the program plus ".version". It must hold exactly four
// numbers from 0 to 65535; surrounding whitespace is dropped and leading zeros vanish, "007"
// becoming "7". On failure the output argument keeps its old value.
TEST(BasicToolsModules, GetFileVersionReadsTheSidecar)
{
    TempFolder temp("basictools");
    const std::string program = temp.File("program");
    WriteFile(program, "binary");
    std::string version = "unchanged";
    EXPECT_FALSE(GetFileVersion(program, version)); // no sidecar
    EXPECT_EQ(version, "unchanged");

    const TextCase valid[] = {
        {"1.2.3.4", "1.2.3.4"}, {"1.2.3.4\n", "1.2.3.4"}, {" 10.0.65535.007 \r\n", "10.0.65535.7"}};
    for (const auto& c : valid)
    {
        WriteFile(program + ".version", c.input);
        EXPECT_TRUE(GetFileVersion(program, version)) << c.input;
        EXPECT_EQ(version, c.expected);
    }
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.x", "1..3.4", "1.2.3.65536", "-1.2.3.4", "1.2.3.4 x"})
    {
        WriteFile(program + ".version", bad);
        // Reset for each case, so that a value written by an earlier one cannot hide or cause a
        // failure.
        version = "unchanged";
        EXPECT_FALSE(GetFileVersion(program, version)) << bad;
        EXPECT_EQ(version, "unchanged");
    }
}

} // namespace

TEST(DecimalText, ReadsLeadingDigitsWithTheRuntimeTexts)
{
    EXPECT_EQ(DecimalToInt32(" -12px"), -12);
    EXPECT_EQ(DecimalToInt32("-2147483648"), INT32_MIN);
    // A negative number wraps around as in unsigned arithmetic: 2^32 - 1 = 4294967295.
    EXPECT_EQ(DecimalToUnsigned32("-1"), 4294967295u);
    // Malformed text and values out of range have separate messages, each naming the signed or
    // unsigned form. A blank between sign and digits, as in "- 1", makes the text malformed.
    const struct
    {
        const char* text;
        bool unsignedForm;
        const char* message;
    } failures[] = {{"x1", false, "invalid stoi argument"},
                    {"2147483648", false, "stoi argument out of range"},
                    {"- 1", true, "invalid stoul argument"},
                    {"99999999999999999999", true, "stoul argument out of range"},
                    {"", true, "invalid stoul argument"}};
    for (const auto& f : failures)
    {
        try
        {
            // Both branches are cast to void because the two functions return different types and
            // the values are not needed.
            f.unsignedForm ? (void)DecimalToUnsigned32(f.text) : (void)DecimalToInt32(f.text);
            ADD_FAILURE() << f.text << " was read";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), f.message) << f.text;
        }
    }
}

TEST(DecimalText, ReadsLeadingFloatsWithTheRuntimeTexts)
{
    // Leading blanks are skipped, the exponent counts and reading stops at the first letter that
    // does not fit: 2.5 * 10^2 = 250.
    EXPECT_FLOAT_EQ(DecimalToFloat(" 2.5e2px"), 250.0f);
    EXPECT_FLOAT_EQ(DecimalToFloat("+0.04"), 0.04f);
    EXPECT_FLOAT_EQ(DecimalToFloat("-3"), -3.0f);
    // 1e99 is well formed but beyond the largest float, about 3.4e38, so it is reported as out of
    // range and not as invalid.
    for (const auto& [text, message] :
         {std::pair{"x1", "invalid stof argument"}, std::pair{"", "invalid stof argument"},
          std::pair{"+-1", "invalid stof argument"}, std::pair{"1e99", "stof argument out of range"}})
    {
        try
        {
            (void)DecimalToFloat(text);
            ADD_FAILURE() << text << " was read";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), message) << text;
        }
    }
}

// ---- NaturalCompare --------------------------------------------------------------------------

#include "stlutils/NaturalCompare.h"

// "x" against "1" has a digit on one side only, so the bytes decide: 120 is not below 49.
TEST(NaturalCompareTest, OrdersDigitRunsByValueAndPrefixesFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool before;
    };
    const Case cases[] = {
        {"item9", "item10", true}, {"item10", "item9", false}, {"Item2", "Item3", true},
        {"abc", "abcd", true},     {"abcd", "abc", false},     {"a", "a", false},
        {"a2b", "a2c", true},      {"x", "1", false},          {"file 2", "file 12", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stlutils::NaturalCompare(c.a, c.b), c.before) << c.a << " vs " << c.b;
}

TEST(NaturalCompareTest, RunBeyondSixtyFourBitsIsLoggedAndCountsAsLargest)
{
    TestSupport::LogCapture log;
    // Sets the level explicitly, so that the log check does not depend on what an earlier test
    // left for this category.
    CLog::GetInstance()->SetCategoryLevel("common", CLog::Debug);
    EXPECT_TRUE(stlutils::NaturalCompare("a5", "a99999999999999999999999"));
    EXPECT_FALSE(stlutils::NaturalCompare("a99999999999999999999999", "a5"));
    EXPECT_TRUE(log.Contains("common", CLog::Error, "Conversion from string to Long Long Int reached out of range."));
}
