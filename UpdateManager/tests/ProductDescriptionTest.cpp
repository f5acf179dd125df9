#include "ProductDescription.h"

#include "UpdateTestSupport.h"

#include <boost/property_tree/json_parser.hpp>

#include <gtest/gtest.h>

namespace
{

using namespace Tarvel::UpdateManager;
namespace pt = boost::property_tree;

pt::ptree Json(const std::string& text)
{
    pt::ptree tree;
    std::istringstream in(text);
    pt::read_json(in, tree);
    return tree;
}

const char* kSha = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";

ProductDescription Described(const std::string& sku = "QC")
{
    ProductDescription description;
    description.sku = sku;
    description.type = "soft";
    return description;
}

class ProductDescriptionTest : public ::testing::Test
{
protected:
    UpdateTest::LogCapture log;
    UpdateTest::TempFolder folder;
    std::string Notes() const { return (folder / "temp").string(); }
};

TEST_F(ProductDescriptionTest, ReadsAFullElement)
{
    ProductDescription description = Described();
    ASSERT_TRUE(description.AddResourceServerInfo(Json(std::string(R"({
        "product_sku": "QC", "name": "Quillet Console", "permalink": "https://h/dl/setup.exe",
        "version": "1.4.0", "links": {"product_page": {"href": "P"}, "faq_page": {"href": "F"},
        "buy": {"href": "B"}, "product_resources": {"href": "R"}},
        "platform_min_version": "12", "platform_display_version": "Debian 12",
        "size": 1234, "checksum": "0123", "sha256": ")") +
                                                       kSha + R"(",
        "params": {"a": "1"},
        "components": [
            {"name": "c1", "permalink": "https://h/c1.zip", "checksum": "m1", "kind": "k1", "hash": "h1", "size": 10,
             "sha256": ")" + kSha + R"("},
            {"name": "vrn", "permalink": "https://h/v.zip", "checksum": "m2", "kind": "vrn", "hash": "h2", "size": 1},
            {"name": "nohash", "permalink": "https://h/n.zip", "checksum": "m3", "kind": "k3", "hash": "", "size": 1},
            {"name": "c4", "permalink": "https://h/c4.zip", "checksum": "m4", "kind": "k4", "hash": "h4", "size": 4,
             "version": "2.0", "sha256": "short"}
        ]})"),
                                                  Notes()));
    EXPECT_EQ(description.name, "Quillet Console");
    EXPECT_EQ(description.permalink, "https://h/dl/setup.exe");
    EXPECT_EQ(description.version, "1.4.0");
    EXPECT_EQ(description.productPage, "P");
    EXPECT_EQ(description.faqPage, "F");
    EXPECT_EQ(description.buyPage, "B");
    EXPECT_EQ(description.productResources, "R");
    EXPECT_EQ(description.platformMinVersion, "12");
    EXPECT_EQ(description.platformDisplayVersion, "Debian 12");
    EXPECT_EQ(description.size, 1234u);
    EXPECT_EQ(description.checksum, "0123");
    EXPECT_EQ(description.sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    EXPECT_EQ(description.params.get<std::string>("a"), "1");
    EXPECT_TRUE(description.releaseNotesUrl.empty());
    // "vrn" and an empty hash are dropped without an error; a bad sha256 is dropped alone.
    ASSERT_EQ(description.components.size(), 2u);
    EXPECT_EQ(description.components[0].name, "c1");
    EXPECT_EQ(description.components[0].sha256.size(), 64u);
    EXPECT_EQ(description.components[1].version, "2.0");
    EXPECT_TRUE(description.components[1].sha256.empty());
    EXPECT_FALSE(log.Contains("Parse error"));
}

TEST_F(ProductDescriptionTest, RejectsMalformedElements)
{
    const struct
    {
        const char* json;
        bool logsParseError;
    } cases[] = {
        {R"({"product_id": "QC", "name": "n", "permalink": "u", "version": "1.0", "resources_site_link": "s"})", true},
        {R"({"product_sku": "QC", "permalink": "u", "version": "1.0", "resources_site_link": "s"})", true},
        {R"({"product_sku": "QC", "name": "n", "version": "1.0", "resources_site_link": "s"})", true},
        {R"({"product_sku": "QC", "name": "n", "permalink": "u", "version": "1.0"})", true},
        {R"({"product_sku": "QC", "name": "n", "permalink": {"x": "1"}, "version": "1.0", "resources_site_link": "s"})",
         true},
        {R"({"product_sku": "OTHER", "name": "n", "permalink": "u", "version": "1.0", "resources_site_link": "s"})",
         false},
    };
    for (const auto& c : cases)
    {
        ProductDescription description = Described();
        const size_t before = log.Count("Parse error");
        EXPECT_FALSE(description.AddResourceServerInfo(Json(c.json), Notes())) << c.json;
        EXPECT_EQ(log.Count("Parse error") > before, c.logsParseError) << c.json;
        EXPECT_TRUE(description.version.empty()) << c.json;
    }
    EXPECT_TRUE(log.Contains("Tarvel::UpdateManager::ProductDescription::AddResourceServerInfoParse error: "));
}

TEST_F(ProductDescriptionTest, ABadComponentKeepsWhatWasReadBeforeIt)
{
    ProductDescription description = Described();
    EXPECT_FALSE(description.AddResourceServerInfo(Json(R"({
        "product_sku": "QC", "product_id": 42, "name": "n", "permalink": "u", "version": "2.0", "resources_site_link": "s",
        "size": "many",
        "components": [
            {"name": "a", "permalink": "p", "checksum": "m", "kind": "k", "hash": "h", "size": 1},
            {"name": "b", "permalink": "p", "checksum": "m", "kind": "k", "hash": "h", "size": -1}
        ]})"),
                                                   Notes()));
    EXPECT_EQ(description.version, "2.0");
    EXPECT_EQ(description.productPage, "s");
    EXPECT_EQ(description.size, 0u); // not a number counts as 0
    ASSERT_EQ(description.components.size(), 1u);
    EXPECT_EQ(description.components[0].name, "a");

    // The product id alone matches too.
    ProductDescription byId = Described("42");
    EXPECT_FALSE(byId.AddResourceServerInfo(Json(R"({"product_sku": "X", "product_id": 42, "name": "n",
        "permalink": "u", "version": "2.0", "resources_site_link": "s", "components": [{}]})"),
                                            Notes()));
    EXPECT_EQ(byId.version, "2.0");
}

TEST_F(ProductDescriptionTest, SixtyFourBitOnlyReleases)
{
    const struct
    {
        const char* property;
        const char* version;
        const char* display;
        bool only64;
        const char* shownDisplay;
    } cases[] = {
        {R"("first_64bit_only": "2.0")", "2.0", "Linux", true, "Linux 64 bit"},
        {R"("first_64bit_only": "2.0")", "2.1", "Linux", true, "Linux 64 bit"},
        {R"("first_64bit_only": "2.0")", "1.9", "Linux", false, "Linux"},
        {R"("first_64bit_only": "2.0")", "2.0", "x64 systems", true, "x64 systems"},
        {R"("64bit_only": "true")", "1.0", "", true, " 64 bit"},
        {R"("64bit_only": "false")", "1.0", "", false, ""},
    };
    for (const auto& c : cases)
    {
        ProductDescription description = Described();
        description.properties = Json(std::string("{") + c.property + "}");
        ASSERT_TRUE(description.AddResourceServerInfo(
            Json(
                std::string(
                    R"({"product_sku": "QC", "name": "n", "permalink": "u", "resources_site_link": "s", "version": ")") +
                c.version + R"(", "platform_display_version": ")" + c.display + "\"}"),
            Notes()));
        EXPECT_EQ(description.only64Bit, c.only64) << c.property << " " << c.version;
        EXPECT_EQ(description.platformDisplayVersion, c.shownDisplay) << c.property << " " << c.version;
    }
}

TEST_F(ProductDescriptionTest, ReleaseNotesGoToThePerUserTempFolderWithPlainQuotes)
{
    ProductDescription description = Described("QC/../x");
    ASSERT_TRUE(description.AddResourceServerInfo(
        Json("{\"product_id\": \"QC/../x\", \"product_sku\": \"s\", \"name\": \"n\", \"permalink\": \"u\", "
             "\"version\": \"1.0\", \"resources_site_link\": \"s\", "
             "\"release_notes_html\": \"<p>It\xE2\x80\x99s \xE2\x80\x9Cnew\xE2\x80\x9D</p>\"}"),
        Notes()));
    const std::filesystem::path file = folder / "temp" / "soft_QC_.._x.html";
    ASSERT_EQ(description.releaseNotesUrl, "file://" + file.string());
    const std::string content = UpdateTest::ReadFile(file);
    EXPECT_EQ(content.substr(0, 31), "<style type=\"text/css\"> \nh1, h2");
    EXPECT_NE(content.find("</style>\n\n<p>It's \"new\"</p>"), std::string::npos) << content;

    // The default folder lies below the per-user settings folder, never in the resources.
    EXPECT_NE(ReleaseNotesFolder().find("/config/Tarvel/"), std::string::npos);
    EXPECT_EQ(ReleaseNotesFolder().substr(ReleaseNotesFolder().size() - 5), "/temp");
}

} // namespace
