/*
 * Checks how a firmware package is loaded. The FwPackage tests build real zip archives, pass them
 * to LoadPackage and compare the message, the image fields and what is left in the runtime folder.
 * The FwPackageInfo tests skip the archive and hand text straight to ParseProductId and
 * ReadPackageInfo. Many messages are compared word for word, so rewording one in the library
 * breaks a test here.
 */
#include "FwUpdateTestSupport.h"

#include "FwUpdate/FirmwarePackage.h"

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

using namespace Tarvel::FwUpdate;
using FwTest::ZipEntry;

namespace
{

// Odd on purpose: the images are listed out of order, one number is a string, one offset has
// spaces around it, "kind" appears twice in one image, and the third image names another product.
const std::string TwoImageInfo = R"({
    "version_number": "2.1.0",
    "productid": "0x0218",
    "images": [
        {"image_num": 2, "file_name": "fw/app.bin", "kind": "FW", "tasks": ["erase", {"wait": 3}], "kind": "SW"},
        {"image_num": "1", "file_name": "os.bin", "kind": "OS", "method": "dfu", "offset": " 16 "},
        {"image_num": 3, "file_name": "other.bin", "productid": "0x0406"}
    ]
})";

// Long enough, and of one repeated letter, for the deflated entry to be much smaller than its
// content.
const std::string AppImage(5000, 'A');
const std::string OsImage = "operating system image";

using FwPackage = FwTest::TempBase;

} // namespace

TEST_F(FwPackage, GoodTwoImagePackageIsDescribedAndUnpackedPrivately)
{
    const std::string path = Package({
        {"info.json", TwoImageInfo, true},
        {"fw/", ""},
        {"fw/app.bin", AppImage, true},
        {"os.bin", OsImage},
        {"other.bin", "another product's image"},
        {"docs/notes.bin", std::string(100000, 'n'), true},
    });
    FirmwarePackage package;
    // 536 is 0x0218, the root product id, which the first two images take over as they name none.
    // The third asks for 0x0406, or 1030, and is dropped.
    const UpdateResult result = LoadPackage(536, package, path);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "Unzip and load images OK.");
    EXPECT_TRUE(package.checked);
    EXPECT_EQ(package.version, "2.1.0");
    // The JSON has no root method, so this is the default.
    EXPECT_EQ(package.method, UpdateMethod::Dfu);

    // The image of another product is left out; the rest in installation order.
    ASSERT_EQ(package.images.size(), 2u);
    const FirmwareImage& os = package.images[0];
    EXPECT_EQ(os.imageNumber, 1);
    EXPECT_EQ(os.fileName, "os.bin");
    // Read from " 16 ", so the spaces around a number are accepted.
    EXPECT_EQ(os.offset, 16);
    EXPECT_EQ(os.kind, ImageKind::Os);
    EXPECT_EQ(os.method, UpdateMethod::Dfu);
    const FirmwareImage& app = package.images[1];
    EXPECT_EQ(app.imageNumber, 2);
    EXPECT_EQ(app.kind, ImageKind::Fw) << "the first of a repeated key counts";
    EXPECT_EQ(app.method, UpdateMethod::Dfu) << "the package's method";
    ASSERT_EQ(app.attributes.count("tasks"), 1u);
    // The list is kept as a tree with one child per element: the string "erase" and the object
    // with "wait".
    EXPECT_EQ(app.attributes.at("tasks").size(), 2u);
    EXPECT_EQ(app.attributes.at("kind").data(), "FW");
    // The image number has a field of its own and is not repeated among the attributes, whereas
    // "kind" is found in both places.
    EXPECT_EQ(app.attributes.count("image_num"), 0u);

    // Unpacked into one fresh private folder under the runtime folder.
    EXPECT_EQ(package.folder.parent_path(), runtime);
    // The struct keyword is required because stat also names the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(package.folder.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(FwTest::ReadFile(ImageFilePath(package, app)), AppImage);
    EXPECT_EQ(FwTest::ReadFile(ImageFilePath(package, os)), OsImage);
    // Only the images this product takes are written out, nothing else of the archive.
    std::vector<std::string> unpacked;
    // The walk reports folders as well as files, so "fw" is expected next to "fw/app.bin". The
    // docs entry and the other product's image must not appear.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package.folder))
        unpacked.push_back(entry.path().lexically_relative(package.folder).generic_string());
    // Directory iteration has no fixed order.
    std::sort(unpacked.begin(), unpacked.end());
    EXPECT_EQ(unpacked, (std::vector<std::string>{"fw", "fw/app.bin", "os.bin"}));

    std::error_code error;
    // Removed through the package's own storage, while the package is still in scope, so the empty
    // folder below is due to this call and not to a destructor.
    EXPECT_TRUE(package.storage.Remove(error));
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
}

TEST_F(FwPackage, FolderGoesWithThePackage)
{
    const std::string path = Package({{"info.json", R"({"images":[{"file_name":"a.bin"}]})"}, {"a.bin", "x"}});
    {
        // The inner block ends the package's life before the last count, which therefore checks
        // the cleanup done by its destructor.
        FirmwarePackage package;
        ASSERT_TRUE(LoadPackage(1, package, path).success);
        EXPECT_EQ(FwTest::CountEntries(runtime), 1u);
        // Loading again replaces the folder rather than leaving the first one behind.
        ASSERT_TRUE(LoadPackage(1, package, path).success);
        EXPECT_EQ(FwTest::CountEntries(runtime), 1u);
    }
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
}

// Each case breaks one rule and must end in the same state: failure with the exact message,
// checked still false, no temporary folder. Messages with the exception prefix come from errors
// raised while reading; the others are plain refusals.
TEST_F(FwPackage, RejectedPackagesLeaveNothingBehind)
{
    const std::string info = R"({"images":[{"file_name":"a.bin"}]})";
    const std::string exception = "Package reading, exception occurred: ";
    struct Case
    {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string message;
        // Limits on the entry count and on the unpacked bytes, in that order. Only the two "too
        // many" and "too large" cases replace the defaults.
        PackageLimits limits = {};
    };
    // 0120777 is the Unix mode of a symbolic link with full permissions. Zip tools on Unix keep
    // the mode in the upper 16 bits of an entry's external attributes, hence the shift.
    const uint32_t link = 0120777u << 16;
    // In the unsafe name cases info.json lists only a.bin, so one bad entry condemns the archive
    // even though no image refers to it. The "image named" cases are the reverse: the entries are
    // fine and the name inside info.json is not.
    const std::vector<Case> cases = {
        {"parent folder",
         {{"info.json", info}, {"a.bin", "x"}, {"../evil.bin", "x"}},
         exception + "the firmware package holds an entry with an unsafe name: ../evil.bin"},
        {"nested parent",
         {{"info.json", info}, {"a/../../evil.bin", "x"}},
         exception + "the firmware package holds an entry with an unsafe name: a/../../evil.bin"},
        {"absolute",
         {{"/tmp/evil.bin", "x"}, {"info.json", info}},
         exception + "the firmware package holds an entry with an unsafe name: /tmp/evil.bin"},
        {"backslash",
         {{"info.json", info}, {"..\\evil.bin", "x"}},
         exception + "the firmware package holds an entry with an unsafe name: ..\\evil.bin"},
        {"link",
         {{"info.json", info}, {"a.bin", "/etc/passwd", false, link}},
         exception + "the firmware package holds a link: a.bin"},
        {"twice",
         {{"info.json", info}, {"a.bin", "x"}, {"a.bin", "y"}},
         exception + "the firmware package holds a.bin twice"},
        {"no info.json", {{"a.bin", "x"}}, "Invalid Firmware file."},
        {"info.json in a folder", {{"pkg/info.json", info}, {"a.bin", "x"}}, "Invalid Firmware file."},
        {"wrong product",
         {{"info.json", R"({"images":[{"file_name":"a.bin","productid":"77"}]})"}, {"a.bin", "x"}},
         "There is not images that match the device PID in the FW file."},
        {"missing image",
         {{"info.json", R"({"images":[{"file_name":"a.bin","image_num":0},{"file_name":"b.bin"}]})"}, {"a.bin", "x"}},
         "Missing update image file: b.bin"},
        {"image named outside",
         {{"info.json", R"({"images":[{"file_name":"../../etc/passwd"}]})"}, {"a.bin", "x"}},
         exception + "the firmware package names an unsafe image file: ../../etc/passwd"},
        {"image named absolute",
         {{"info.json", R"({"images":[{"file_name":"/etc/passwd"}]})"}, {"a.bin", "x"}},
         exception + "the firmware package names an unsafe image file: /etc/passwd"},
        {"too many entries",
         {{"info.json", info}, {"a.bin", "x"}, {"b.bin", "x"}},
         exception + "the firmware package holds 3 entries, more than the 2 allowed",
         {2, 1000}},
        {"too large",
         {{"info.json", info}, {"a.bin", std::string(2000, 'z'), true}},
         exception + "the firmware package unpacks to more than the 1000 bytes allowed",
         {10, 1000}},
        {"bad number",
         {{"info.json", R"({"images":[{"file_name":"a.bin","image_num":"two"}]})"}, {"a.bin", "x"}},
         exception + "conversion of data to type \"int\" failed"},
        {"no images key", {{"info.json", R"({"version_number":"1"})"}}, exception + "No such node (images)"},
        {"unknown image product",
         {{"info.json", R"({"images":[{"file_name":"a.bin","productid":-1}]})"}, {"a.bin", "x"}},
         "Invalid FW File"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FirmwarePackage package;
        // The device id is 1. Images that name no product fit any device, so these cases get past
        // the product match and fail on their own rule; "wrong product" asks for 77 and stops
        // there.
        const UpdateResult result = LoadPackage(1, package, Package(c.entries), c.limits);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(package.checked);
        EXPECT_EQ(FwTest::CountEntries(runtime), 0u) << "the temporary folder must be gone";
        // Unpacked relative to a folder inside runtime, "../evil.bin" would land here.
        EXPECT_FALSE(std::filesystem::exists(runtime / "evil.bin"));
        EXPECT_FALSE(std::filesystem::exists(root / "evil.bin"));
    }
}

TEST_F(FwPackage, TheCheckedBytesAreTheUnpackedOnes)
{
    const std::string info = R"({"images":[{"file_name":"a.bin"}]})";
    const std::string path = Package({{"info.json", info}, {"a.bin", "checked image"}});
    const std::string swap = Package({{"info.json", info}, {"a.bin", "swapped image"}}, "swap.zip");

    // The path is replaced while the check reads the file: what is unpacked is still what
    // the check saw.
    std::string seen;
    // Reads the stream to its end, then renames the second archive over the path. On POSIX systems
    // the open file keeps its old content while the path leads to the new one, so a loader that
    // opened the path again would unpack "swapped image".
    const PackageCheck check = [&](std::istream& in) -> UpdateResult {
        seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::rename(swap, path);
        return {true, ""};
    };
    FirmwarePackage package;
    UpdateResult result = LoadPackage(1, package, path, {}, check);
    ASSERT_TRUE(result.success) << result.message;
    // The entry is not deflated, so its text can be found as it stands in the archive's bytes.
    EXPECT_NE(seen.find("checked image"), std::string::npos);
    EXPECT_EQ(FwTest::ReadFile(ImageFilePath(package, package.images.at(0))), "checked image");

    // A refusal is the load's result; nothing is unpacked.
    result = LoadPackage(1, package, path, {}, [](std::istream&) { return UpdateResult{false, "refused"}; });
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "refused");
    EXPECT_FALSE(package.checked);
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
}

TEST_F(FwPackage, UnreadablePackagesFailWithTheirMessage)
{
    FirmwarePackage package;
    const std::string missing = (work / "none.zip").string();
    EXPECT_EQ(LoadPackage(1, package, missing).message, "Firmware file not found: " + missing);

    const std::string text = (work / "text.zip").string();
    FwTest::WriteFile(text, "this is not a zip file at all");
    UpdateResult result = LoadPackage(1, package, text);
    EXPECT_EQ(result.message, "Package reading, exception occurred: the firmware package is not a zip archive");

    // A deflated entry cut short, and one whose content does not match its CRC-32.
    std::string archive = FwTest::BuildZip({{"info.json", R"({"images":[]})", true}});
    std::string damaged = archive;
    // A zip local header takes 30 bytes and the name info.json 9, so without an extra field the
    // data starts at byte 39 and byte 40 lies inside the deflated stream.
    damaged[40] = static_cast<char>(damaged[40] ^ 0x55);
    FwTest::WriteFile(work / "damaged.zip", damaged);
    result = LoadPackage(1, package, (work / "damaged.zip").string());
    EXPECT_FALSE(result.success);
    // rfind with position 0 matches only at the very start. The rest of the message is left open,
    // as the damage may be noticed by the inflater or by the checksum.
    EXPECT_EQ(result.message.rfind("Package reading, exception occurred: the firmware package's entry info.json", 0),
              0u)
        << result.message;

    const std::string invalidJson = Package({{"info.json", "{\"images\": [}"}});
    result = LoadPackage(1, package, invalidJson);
    // Only the prefix is fixed; what follows is the parser's own description.
    EXPECT_EQ(result.message.rfind("Invalid JSON: ", 0), 0u) << result.message;
    EXPECT_EQ(FwTest::CountEntries(runtime), 0u);
}

// Parsing follows std::stoi, which skips leading spaces and stops at the first character that does
// not fit.
TEST(FwPackageInfo, ProductIds)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Only a lower-case 0x selects base 16: "0X0218" is read as decimal and stops at the X, giving
    // 0. "0x0x10" gives 16, as when the first 0x is taken off and "0x10" is then read in base 16.
    for (const Case& c : std::vector<Case>{{"0x0218", 536},
                                           {"536", 536},
                                           {"0X0218", 0},
                                           {" -1", -1},
                                           {"12abc", 12},
                                           {"0x7fffffff", 0x7fffffff},
                                           {"0x0x10", 16}})
        EXPECT_EQ(ParseProductId(c.text), c.value) << c.text;

    // A try block rather than EXPECT_THROW, because the exception's text is compared too.
    // ADD_FAILURE is reached only when nothing was thrown.
    for (const char* bad : {"", "abc", "0x", "0xg"})
    {
        try
        {
            ParseProductId(bad);
            ADD_FAILURE() << bad;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "invalid stoi argument");
        }
    }
    // 2147483648 is one more than an int32_t holds, and 0x80000000 is the same number: hex input
    // does not wrap round to a negative id.
    for (const char* big : {"2147483648", "0x80000000", "-99999999999999999999"})
        EXPECT_THROW(ParseProductId(big), std::out_of_range) << big;
}

TEST(FwPackageInfo, ImageSelectionAndOrder)
{
    // The message doubles as the expected outcome, "Success" meaning that the call must succeed.
    // The default rootMethod covers JSON without a method, and an empty methods list means the
    // images' methods are not compared.
    struct Case
    {
        const char* what;
        int32_t device;
        std::string json;
        std::string message;
        std::vector<std::string> files; // in installation order
        UpdateMethod rootMethod = UpdateMethod::Dfu;
        std::vector<UpdateMethod> methods = {};
    };
    // Product id -1 is accepted for device 1030 but not for 1031, unless the root id equals the
    // device, as with 5. Image number -1 drops just that image, while -5 or 65536 fails the whole
    // package. In "a later number counts" y carries 5 and then 10: had the first counted, y would
    // come before x with its 9. For numbers the last of a repeated key therefore wins, unlike
    // "kind".
    const std::vector<Case> cases = {
        {"no product id applies everywhere", 9, R"({"productid":"5","images":[{"file_name":"a"}]})", "Success", {"a"}},
        {"-1 takes a known device", 1030, R"({"images":[{"file_name":"a","productid":-1}]})", "Success", {"a"}},
        {"-1 takes the root id",
         5,
         R"({"productid":5,"images":[{"file_name":"a","productid":"-1"}]})",
         "Success",
         {"a"}},
        {"-1 on an unknown device", 1031, R"({"images":[{"file_name":"a","productid":-1}]})", "Invalid FW File", {}},
        {"hex and decimal ids agree",
         536,
         R"({"images":[{"file_name":"a","productid":"0x0218"},{"file_name":"b","productid":536}]})",
         "Success",
         {"a", "b"}},
        {"a negative image number", 1, R"({"images":[{"file_name":"a","image_num":-5}]})", "Invalid FW File", {}},
        {"an image number past 16 bits",
         1,
         R"({"images":[{"file_name":"a","image_num":65536}]})",
         "Invalid FW File",
         {}},
        {"the largest image number", 1, R"({"images":[{"file_name":"a","image_num":65535}]})", "Success", {"a"}},
        {"dropped images",
         1,
         R"({"images":[{"file_name":"a","image_num":-1},{"image_num":2},{"file_name":""}]})",
         "There is not images that match the device PID in the FW file.",
         {}},
        {"installed in number order",
         1,
         R"({"images":[{"file_name":"c","image_num":2},{"file_name":"a","image_num":0},{"file_name":"b","image_num":1}]})",
         "Success",
         {"a", "b", "c"}},
        {"a later number counts",
         1,
         R"({"images":[{"file_name":"x","image_num":9},{"file_name":"y","image_num":5,"image_num":10}]})",
         "Success",
         {"x", "y"}},
        {"methods",
         1,
         R"({"method":"collage","images":[{"file_name":"a","image_num":0},{"file_name":"b","method":"bulk","image_num":1},{"file_name":"c","method":"DFU","image_num":2},{"file_name":"d","method":"rkupdate","image_num":3}]})",
         "Success",
         {"a", "b", "c", "d"},
         UpdateMethod::Bulk,
         {UpdateMethod::Bulk, UpdateMethod::Bulk, UpdateMethod::Bulk, UpdateMethod::RkUpdate}},
        {"unknown root method",
         1,
         R"({"method":"Dfu","images":[{"file_name":"a"}]})",
         "Success",
         {"a"},
         UpdateMethod::None,
         {UpdateMethod::None}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FirmwarePackage package;
        const UpdateResult result = ReadPackageInfo(c.device, c.json, package);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.success, c.message == "Success");
        // After a failure the images are not compared, so the file lists of failing cases are
        // empty.
        if (!result.success)
            continue;
        std::vector<std::string> files;
        std::vector<UpdateMethod> methods;
        for (const FirmwareImage& image : package.images)
        {
            // Collected in the package's own order, without sorting, since that order is what is
            // being tested.
            files.push_back(image.fileName);
            methods.push_back(image.method);
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(package.method, c.rootMethod);
        // In "methods" the root's "collage" gives Bulk, and the image with "DFU" gets Bulk as
        // well: an image method that is not recognised falls back to the package's. At the root
        // there is nothing to fall back on, so "Dfu" gives None. Both show that case matters.
        if (!c.methods.empty())
        {
            EXPECT_EQ(methods, c.methods);
        }
    }
}

TEST(FwPackageInfo, DeepNestingIsRefusedBeforeParsing)
{
    FirmwarePackage package;
    // 100000 open brackets could exhaust the stack of a parser that recurses per level, so the
    // depth has to be measured on the text first.
    const std::string deep = "{\"images\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const UpdateResult result = ReadPackageInfo(1, deep, package);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Invalid JSON: nested deeper than 64 levels");
    // Brackets inside strings do not count.
    const std::string quoted = R"({"images":[{"file_name":")" + std::string(1000, '[') + R"("}]})";
    // The file name holds 1000 brackets, far above the limit of 64, yet the real nesting is three
    // levels. No archive is involved, so the named file need not exist.
    EXPECT_TRUE(ReadPackageInfo(1, quoted, package).success);
}

// Made by Info-ZIP with deflate and data descriptors, as packages are usually made.
TEST_F(FwPackage, PackageFromACommonZipTool)
{
    // __FILE__ is relative to the build folder with ccache's base directory; CTest gives the source folder.
    const char* sourceDir = std::getenv("QC_SOURCE_DIR");
    const std::filesystem::path made =
        (sourceDir != nullptr ? std::filesystem::path(sourceDir) / "tarvelusblib" / "tests"
                              : std::filesystem::path(__FILE__).parent_path()) /
        "FwPackageFromZipTool.zip";
    FirmwarePackage package;
    const UpdateResult result = LoadPackage(0x0601, package, made.string());
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(package.version, "1.4.2");
    ASSERT_EQ(package.images.size(), 2u);
    EXPECT_EQ(package.images[0].kind, ImageKind::OsV2);
    EXPECT_EQ(package.images[1].kind, ImageKind::Sw);
    // A list element is a child whose value sits in the second part of the pair, hence
    // front().second.
    EXPECT_EQ(package.images[1].attributes.at("tasks").front().second.data(), "reboot");
    // Compares all 10000 bytes, "OS" repeated 5000 times, which shows that the deflated data was
    // unpacked in full.
    EXPECT_EQ(FwTest::ReadFile(ImageFilePath(package, package.images[0])), [] {
        std::string os;
        for (int i = 0; i < 5000; ++i)
            os += "OS";
        return os;
    }());
    EXPECT_EQ(std::filesystem::file_size(ImageFilePath(package, package.images[1])), 20000u);
}
