/*
 * Measures, decodes, caches and looks up small images that the tests write into a temporary
 * resource folder, then checks a few helpers for names, numbers, transparency and path case. The
 * fixture drops the image manager before and after each test, so no cached entry passes from one
 * to the next. Most tests walk a table: Put writes the bytes, the manager reads them by name or a
 * static reader by full path, and the outcome is compared as a size, a centre colour or a captured
 * log line. Image failures are expected as a null image, a false or a null pointer, often with an
 * error in the "gui" log, whereas the path case checker throws.
 */
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include <zlib.h>

#include "GraphicsTestSupport.h"
#include "ImageFixtures.h"
#include "core/graphics/TarvelImageManager.h"

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::Bytes;
using GraphicsTest::Png;
using GraphicsTest::ScopedResources;
using GraphicsTest::StripFile;
using GraphicsTest::WriteFile;
using TestSupport::LogCapture;

namespace
{

class ImageManagerTest : public ::testing::Test
{
protected:
    // Starts from an empty manager even if something earlier in the process created one. The debug
    // level lets low-level "gui" lines through; if they were filtered out, a check that a line is
    // absent would prove nothing.
    void SetUp() override
    {
        TarvelImageManager::DestroyInstance();
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
    }
    void TearDown() override { TarvelImageManager::DestroyInstance(); }

    // Asks for the instance on each call instead of keeping a reference, which would dangle after
    // DestroyInstance.
    TarvelImageManager& Manager() { return *TarvelImageManager::GetInstance(); }
    // Names are relative to the resource folder and may hold subfolders. Writing a name again
    // replaces the file, which the cache tests use to tell a cached answer from a fresh read.
    void Put(const std::string& name, const Bytes& bytes) { WriteFile(resources.Resources() / name, bytes); }
    void Put(const std::string& name, const std::string& text) { WriteFile(resources.Resources() / name, text); }

    // A member, so it is built before SetUp and destroyed after TearDown: the folder exists for as
    // long as the manager of the test does.
    ScopedResources resources{"imagetest"};
};

// Halves are rounded down, so a 4 x 4 image is read at (2, 2) and a 1 x 1 image at (0, 0).
juce::Colour CentreColour(const juce::Image& image)
{
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
}

// A JPEG header: SOI, then the given segments, then whatever tail keeps the file 24 bytes long.
Bytes Jpeg(std::initializer_list<Bytes> segments)
{
    Bytes bytes{0xFF, 0xD8};
    for (const Bytes& segment : segments)
        bytes.insert(bytes.end(), segment.begin(), segment.end());
    // Only ever pads: a longer list of segments keeps its own length.
    if (bytes.size() < 24)
        bytes.resize(24, 0);
    return bytes;
}

// JPEG numbers are big-endian, with the height before the width: 600 x 800 gives 02 58 03 20. The
// declared length of 17 also counts a component table that isn't written here, so a size reader
// must be content with the leading fields.
Bytes StartOfFrame(uint8_t kind, uint16_t height, uint16_t width)
{
    return {0xFF,
            kind,
            0x00,
            0x11,
            0x08,
            static_cast<uint8_t>(height >> 8),
            static_cast<uint8_t>(height),
            static_cast<uint8_t>(width >> 8),
            static_cast<uint8_t>(width)};
}

} // namespace

TEST_F(ImageManagerTest, HeaderSizesWithoutDecoding)
{
    // The length 6 counts its own two bytes and the four letters, so a walk that adds it after the
    // marker lands exactly on the next segment.
    const Bytes application{0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
    // GIF sizes are little-endian with the width first: 40 01 is 0x0140 = 320 and C8 00 is 200.
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00};
    gif.resize(24, 0);
    Bytes truncatedPng = Png(7, 5);
    // A PNG keeps its width in bytes 16 to 19 and its height in bytes 20 to 23, so 23 bytes lack
    // just the last byte of the height.
    truncatedPng.resize(23);

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::optional<std::pair<int, int>> size;
    };
    // The strip reports the 48 x 64 of its own header, not the 1 x 1 of its frame. In the refused
    // JPEGs with a second segment a valid frame header follows the bad one, so a reader that
    // skipped over the damage would wrongly answer 1 x 1. The length 0x7F00 points far beyond the
    // 24 bytes. The SVG row holds a valid PNG: there the file name decides, not the content.
    const std::vector<Case> cases{
        {"png.png", Png(7, 5), std::pair{7, 5}},
        {"encoded.jpg", GraphicsTest::Jpeg(9, 4), std::pair{9, 4}},
        {"progressive.jpg", Jpeg({application, StartOfFrame(0xC2, 600, 800)}), std::pair{800, 600}},
        // C8 is no start of frame: the walk goes on to the real one.
        {"c8.jpg", Jpeg({{0xFF, 0xC8, 0x00, 0x02}, StartOfFrame(0xCB, 3, 2)}), std::pair{2, 3}},
        {"gif.gif", gif, std::pair{320, 200}},
        {"strip.tstr", StripFile{{Png(1, 1)}, 48, 64, std::nullopt}.Build(), std::pair{48, 64}},
        // A segment length below 2 would never move the walk on.
        {"zero-length.jpg", Jpeg({{0xFF, 0xE0, 0x00, 0x00}, StartOfFrame(0xC0, 1, 1)}), std::nullopt},
        {"one-length.jpg", Jpeg({{0xFF, 0xE0, 0x00, 0x01}, StartOfFrame(0xC0, 1, 1)}), std::nullopt},
        {"no-marker.jpg", Jpeg({{0x12, 0xE0, 0x00, 0x04, 0, 0}, StartOfFrame(0xC0, 1, 1)}), std::nullopt},
        {"past-end.jpg", Jpeg({{0xFF, 0xE0, 0x7F, 0x00}}), std::nullopt},
        {"short.png", truncatedPng, std::nullopt},
        {"text.png", Bytes(40, 'x'), std::nullopt},
        {"drawing.svg", Png(7, 5), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put(c.name, c.bytes);
        // The static reader takes a full path and the manager a resource name; both must agree on
        // whether there is a size and what it is.
        const auto size = TarvelImageManager::ReadImageFileSize(resources.Path(c.name));
        ASSERT_EQ(size.has_value(), c.size.has_value());
        // Start values that no image can have, so an output left unwritten shows up in the
        // comparison below.
        int32_t width = -1, height = -1;
        EXPECT_EQ(Manager().GetImageSize(c.name, width, height, false), c.size.has_value());
        if (c.size)
        {
            EXPECT_EQ(std::pair(size->width, size->height), *c.size);
            EXPECT_EQ(std::pair(width, height), *c.size);
        }
    }
}

TEST_F(ImageManagerTest, DamagedImagesGiveTheNullImageAsFilesAndAsStripEntries)
{
    // A 1 x 1 white GIF.
    const Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,  0,
                    0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0,    ';'};
    // Half transparent, so the check of the centre colour also notices a lost alpha channel.
    const Bytes png = Png(16, 16, juce::Colours::red.withAlpha(0.5f));
    const Bytes jpeg = GraphicsTest::Jpeg(16, 16);
    // The size must not exceed that of the bytes, as the end iterator is computed without a check.
    const auto cut = [](const Bytes& bytes, size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
    };
    // A PNG ends with the 4-byte CRC of its image data and the 12-byte end chunk, so the byte 20
    // from the end is still data and not part of a checksum.
    Bytes badCrc = png;
    badCrc[badCrc.size() - 20] ^= 0x55; // inside the image data: its CRC no longer matches
    // An IHDR claiming 100000 x 100000 pixels, with a valid CRC.
    Bytes huge = png;
    // Width and height start at bytes 16 and 20 and are big-endian: 00 01 86 A0 is 100000.
    for (const size_t at : {16u, 20u})
    {
        huge[at] = 0x00, huge[at + 1] = 0x01, huge[at + 2] = 0x86, huge[at + 3] = 0xA0;
    }
    // A PNG chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset
    // 12. It is stored high byte first at offset 29. Without this repair the file could be refused
    // for its checksum, and the claimed size would go untested.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    Bytes gifCodeSize = gif;
    gifCodeSize[29] = 12; // an LZW code size past the largest code table
    // Keeps the start marker and the marker after it, so the content still begins like a JPEG and
    // the decoder has to deal with the noise behind it.
    Bytes jpegGarbage = cut(jpeg, 4);
    jpegGarbage.insert(jpegGarbage.end(), 200, 0xAB);

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::optional<juce::Colour> centre; // none: the null image
    };
    // Each kind has an intact file next to its damaged ones, which shows that a null image comes
    // from the damage and not from an unsupported format. The GIF cut to 24 bytes ends inside the
    // image descriptor, before the frame's width.
    const std::vector<Case> cases{
        {"good.png", png, juce::Colours::red.withAlpha(0.5f)},
        {"good.jpg", jpeg, juce::Colours::blue},
        {"good.gif", gif, juce::Colours::white},
        {"code-size.gif", gifCodeSize, std::nullopt},
        {"truncated.gif", cut(gif, 24), std::nullopt},
        {"truncated.png", cut(png, png.size() / 2), std::nullopt},
        {"bad-crc.png", badCrc, std::nullopt},
        {"huge.png", huge, std::nullopt},
        {"truncated.jpg", cut(jpeg, jpeg.size() / 2), std::nullopt},
        {"garbage.jpg", jpegGarbage, std::nullopt},
        {"text.png", Bytes(64, 'x'), std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put(c.name, c.bytes);
        // The same bytes as the single frame of a strip. The header says 16 x 16 in every row,
        // also for the 1 x 1 GIF, so decoding doesn't depend on that size matching the frame.
        Put(std::string(c.name) + ".tstr", StripFile{{c.bytes}, 16, 16, std::nullopt}.Build());
        for (const juce::Image& image :
             {Manager().LoadImage(c.name),
              TarvelImageManager::ReadImageStripEntry(resources.Path(std::string(c.name) + ".tstr"), 0)})
        {
            // An assertion, so the centre is never read from an image whose validity is not as
            // expected.
            ASSERT_EQ(image.isValid(), c.centre.has_value());
            if (c.centre)
            {
                // The tolerance of 6 leaves room for JPEG loss.
                EXPECT_TRUE(GraphicsTest::Near(CentreColour(image), *c.centre, 6))
                    << CentreColour(image).toDisplayString(true);
            }
        }
    }
}

TEST_F(ImageManagerTest, ImagesTooLargeToDecodeAreRefusedNamingTheFile)
{
    // A small PNG whose header (with a valid CRC) claims 8000 x 8000 pixels.
    Bytes large = Png(16, 16, juce::Colours::red);
    for (const size_t at : {16u, 20u})
    {
        // Big-endian again: 00 00 1F 40 is 8000, for both the width and the height.
        large[at] = 0x00, large[at + 1] = 0x00, large[at + 2] = 0x1F, large[at + 3] = 0x40;
    }
    // The header checksum is made valid again, so the refusal must come from the claimed size. The
    // file itself remains tiny, which means the size has to be judged from the header before any
    // pixels are allocated.
    const uLong crc = crc32(0, large.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        large[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    Put("large.png", large);
    LogCapture log;
    EXPECT_TRUE(Manager().LoadImage("large.png").isNull());
    // The expected text stops before the limit, so the limit can change without touching the test.
    EXPECT_TRUE(log.Contains("gui", CLog::Error,
                             "Image file '" + resources.Path("large.png") + "' is 8000 x 8000 pixels, more than the"));
}

TEST_F(ImageManagerTest, SizeQueriesAreCachedOnRequest)
{
    Put("a.png", Png(7, 5));
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Manager().GetImageSize("a.png", width, height, true));
    // The file now differs from the remembered size: 7 x 5 can come only from the cache, 3 x 3
    // only from a new read. Passing false goes past the cached answer.
    Put("a.png", Png(3, 3));
    ASSERT_TRUE(Manager().GetImageSize("a.png", width, height, true));
    EXPECT_EQ(std::pair(width, height), std::pair(7, 5));
    EXPECT_TRUE(Manager().GetImage("a.png").isNull()); // a size query loads nothing
    ASSERT_TRUE(Manager().GetImageSize("a.png", width, height, false));
    EXPECT_EQ(std::pair(width, height), std::pair(3, 3));
}

TEST_F(ImageManagerTest, StripFileReaderAnswersBadFilesWithTheNullImage)
{
    const Bytes two =
        StripFile{{Png(4, 4, juce::Colours::red), Png(4, 4, juce::Colours::lime)}, 4, 4, std::nullopt}.Build();
    // The header claims 4294967295 frames but none follow. Index 5 is below that count, so a range
    // check alone lets it through, and the read must then stop at the missing table.
    Bytes lyingCount = StripFile{{}, 4, 4, 0xFFFFFFFFu}.Build();
    Bytes offsetPastEnd = StripFile{{Png(4, 4)}, 4, 4, std::nullopt}.Build();
    // Points far beyond the end of this small file. The row expects a null image with no "strip"
    // error in the log.
    GraphicsTest::PutLittle32(offsetPastEnd, 20, 100000);
    Bytes otherMagic = two;
    otherMagic[0] = 'X';

    struct Case
    {
        const char* name;
        Bytes bytes;
        uint32_t index;
        // Empty means that no error mentioning "strip" may be logged, which is the case for the
        // good file and for two of the bad ones.
        std::string logged; // "{}" stands for the file's path
        bool decoded;
    };
    // Indexes count from 0, so 3 is the first one outside a strip of three. 0xFFFFFFFF is what
    // frame number 0 becomes when 1 is subtracted in unsigned arithmetic, and it must be reported
    // as 4294967295 instead of wrapping to some frame.
    const std::vector<Case> cases{
        {"good.tstr", two, 1, "", true},
        {"three.tstr", StripFile{{Png(1, 1), Png(1, 1), Png(1, 1)}, 1, 1, std::nullopt}.Build(), 3,
         "Trying to read bad strip index 3 in file '{}' containing 3 images.", false},
        {"frame0.tstr", two, 0xFFFFFFFFu, "Trying to read bad strip index 4294967295 in file '{}' containing 2 images.",
         false},
        {"ten.tstr", Bytes(two.begin(), two.begin() + 10), 0, "Failed to read image strip file '{}': truncated header",
         false},
        {"three-bytes.tstr", Bytes{'T', 'S', 'T'}, 0, "Failed to read image strip file '{}': truncated header", false},
        {"lying.tstr", lyingCount, 5, "Failed to read image strip file '{}': truncated header", false},
        {"past-end.tstr", offsetPastEnd, 0, "", false},
        {"magic.tstr", otherMagic, 0, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put(c.name, c.bytes);
        const std::string path = resources.Path(c.name);
        // Created anew for each row, so an error from an earlier row can't satisfy or spoil this
        // one.
        LogCapture log;
        const juce::Image image = TarvelImageManager::ReadImageStripEntry(path, c.index);
        EXPECT_EQ(image.isValid(), c.decoded);
        if (c.logged.empty())
            EXPECT_FALSE(log.Contains(CLog::Error, "strip"));
        else
            EXPECT_TRUE(log.Contains("gui", CLog::Error, juce::String(c.logged).replace("{}", path).toStdString()));
    }
    // The table proves only that an image came back. The lime centre proves that index 1 is the
    // second frame.
    EXPECT_EQ(CentreColour(TarvelImageManager::ReadImageStripEntry(resources.Path("good.tstr"), 1)),
              juce::Colours::lime);

    LogCapture log;
    EXPECT_TRUE(TarvelImageManager::ReadImageStripEntry(resources.Path("none.tstr"), 0).isNull());
    // Ends after the colon: the reason that follows isn't pinned down.
    EXPECT_TRUE(
        log.Contains("gui", CLog::Error, "Failed to read image strip file '" + resources.Path("none.tstr") + "': "));
}

TEST_F(ImageManagerTest, StripFramesByNameAndTheCacheOfStripEntries)
{
    Put("dial.tstr",
        StripFile{{Png(4, 4, juce::Colours::red), Png(4, 4, juce::Colours::lime)}, 4, 4, std::nullopt}.Build());
    // Frame numbers in brackets count from 1, so [2] is the lime frame, which LoadImageFromStrip
    // would call index 1.
    EXPECT_EQ(CentreColour(Manager().LoadImage("dial.tstr[2]")), juce::Colours::lime);
    {
        LogCapture log;
        // A closing bracket without an opening one has its own message; a frame that isn't a
        // number gets the general one below.
        EXPECT_TRUE(Manager().LoadImage("dial.tstr2]").isNull());
        EXPECT_TRUE(log.Contains("gui", CLog::Error,
                                 "[TarvelImageManager] Cannot load specific image from strip file defined as "
                                 "\"dial.tstr2]\" : missing [ "));
        EXPECT_TRUE(Manager().LoadImage("dial.tstr[x]").isNull());
        EXPECT_TRUE(
            log.Contains("gui", CLog::Error,
                         "[TarvelImageManager] Cannot load specific image from strip file defined as dial.tstr[x]"));
    }

    // One entry of a strip file is read once: the second request does not see the new content.
    const juce::Image first = Manager().LoadImageFromStrip("dial.tstr", 0);
    Put("dial.tstr", Bytes(40, 'x'));
    const juce::Image second = Manager().LoadImageFromStrip("dial.tstr", 0);
    // Needed before the comparison, since two null images are equal too.
    ASSERT_TRUE(second.isValid());
    // juce::Image compares the shared pixel data, not the pixels, so equality means that the very
    // same image was handed out again.
    EXPECT_EQ(first, second);
}

TEST_F(ImageManagerTest, StripFramesComeFromTheFoldersStripFileElseFromNumberedFiles)
{
    // Two layouts: "knobs" has only numbered files, while "dials" has a ".tstr" and also one
    // numbered file of another size and colour, so the source of a frame can be told from the
    // result.
    Put("knobs/knob1.png", Png(6, 6, juce::Colours::red));
    Put("knobs/knob2.png", Png(6, 6, juce::Colours::lime));
    Put("dials/dial1.png", Png(6, 6, juce::Colours::red));
    Put("dials/.tstr",
        StripFile{{Png(5, 5, juce::Colours::blue), Png(5, 5, juce::Colours::yellow)}, 5, 5, std::nullopt}.Build());

    // Frame numbers count from 1 here. Frame 2 of the first name is the file knob2.png; frame 2 of
    // the second must come from the strip, as there is no dial2.png.
    EXPECT_EQ(CentreColour(Manager().GetImageFromStrip("knobs/knob.png", 2)), juce::Colours::lime);
    EXPECT_EQ(CentreColour(Manager().GetImageFromStrip("dials/dial.png", 2)), juce::Colours::yellow);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Manager().GetStripFrameSize("knobs/knob.png", 1, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(6, 6));
    // dial1.png exists and is 6 x 6, yet the answer is 5 x 5: the folder's strip file goes before
    // a numbered file.
    ASSERT_TRUE(Manager().GetStripFrameSize("dials/dial.png", 1, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(5, 5));

    std::string path;
    // The resolved path keeps the name without a number, although no file of that name exists. For
    // numbered files the third argument decides: true finds them and false reports failure.
    EXPECT_TRUE(Manager().ResolveImageStripPath("dials\\dial.png", path, true, false));
    EXPECT_EQ(path, resources.Path("dials/dial.png"));
    EXPECT_TRUE(Manager().ResolveImageStripPath("knobs/knob.png", path, true, false));
    EXPECT_EQ(path, resources.Path("knobs/knob.png"));
    EXPECT_FALSE(Manager().ResolveImageStripPath("knobs/knob.png", path, false, false));

    LogCapture log;
    // There is no third file. The error names both the numbered file that was tried and the name
    // that was asked for.
    EXPECT_TRUE(Manager().GetImageFromStrip("knobs/knob.png", 3).isNull());
    EXPECT_TRUE(
        log.Contains("gui", CLog::Error, "[GetImageFromStrip] image was not found : knobs/knob3.png(knobs/knob.png)"));
}

TEST_F(ImageManagerTest, NamesResolveInTheResourceFoldersOnlyNeverTheWorkingFolder)
{
    Put("images/a.png", Png(3, 2));
    // Backslashes become slashes, a frame in brackets is dropped and a full path to an existing
    // file comes back as it is. A drive path that can't be found here is returned with just its
    // slashes changed.
    EXPECT_EQ(Manager().ResolveImagePath("images\\a.png"), resources.Path("images/a.png"));
    EXPECT_EQ(Manager().ResolveImagePath("images/a.png[3]"), resources.Path("images/a.png"));
    EXPECT_EQ(Manager().ResolveImagePath(resources.Path("images/a.png")), resources.Path("images/a.png"));
    EXPECT_EQ(Manager().ResolveImagePath("C:\\images\\a.png"), "C:/images/a.png");
    EXPECT_EQ(Manager().ResolveImagePath(""), "");

    // A file beside the working folder is not picked up.
    TestSupport::TempFolder elsewhere("imagecwd");
    WriteFile(elsewhere.Path() / "cwd-only.png", Png(2, 2));
    // The working folder belongs to the whole process, so it is put back below, before the
    // temporary folder goes away. The checks in between are expectations, not assertions: an
    // assertion would leave the test without restoring it.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    // An unresolved name comes back unchanged, so callers can't tell from the text alone that
    // nothing was found.
    EXPECT_EQ(Manager().ResolveImagePath("cwd-only.png"), "cwd-only.png");
    EXPECT_TRUE(Manager().LoadImage("cwd-only.png").isNull());
    int32_t width = 0, height = 0;
    EXPECT_FALSE(Manager().GetImageSize("cwd-only.png", width, height, false));
    std::filesystem::current_path(previous);

    // ReloadImage reads the file and stores the image; GetImage only looks in the cache.
    Manager().ReloadImage("images/a.png");
    EXPECT_EQ(Manager().GetImage("images/a.png").getWidth(), 3);
    Manager().ReloadImage("images/none.png");
    EXPECT_TRUE(Manager().GetImage("images/none.png").isNull());
    // A failed reload still leaves an entry. The cached size query therefore succeeds with 0 x 0,
    // where an uncached query for a file that can't be found gives false.
    ASSERT_TRUE(Manager().GetImageSize("images/none.png", width, height, true));
    EXPECT_EQ(std::pair(width, height), std::pair(0, 0));
}

TEST_F(ImageManagerTest, ScaleAndSharedFolderPlaceholders)
{
    // The same names at two scales, with different sizes, so the width alone shows which folder
    // was used.
    Put("100%/a.png", Png(4, 4, juce::Colours::red));
    Put("200%/a.png", Png(8, 8, juce::Colours::blue));
    Put("100%/k1.png", Png(4, 4, juce::Colours::red));
    Put("200%/k1.png", Png(8, 8, juce::Colours::blue));
    // The shared folder lies beside the resource folder under the common root, not inside it.
    WriteFile(resources.Root() / "Shared" / "s.png", Png(5, 5));

    Manager().InitSharedFolder();
    EXPECT_EQ(Manager().GetSharedFolder(), (resources.Root() / "Shared").string());
    Manager().ReloadImage("__SHARED__/s.png");
    EXPECT_EQ(Manager().GetImage("__SHARED__/s.png").getWidth(), 5);

    Manager().SetScale("100%");
    // __SIZE__ stands for the current scale, so this loads 100%/a.png and gives a width of 4.
    Manager().ReloadImage("__SIZE__/a.png");
    EXPECT_EQ(Manager().GetImage("__SIZE__/a.png").getWidth(), 4);
    EXPECT_EQ(Manager().GetImageFromStrip("__SIZE__/k.png", 1).getWidth(), 4);
    {
        LogCapture log;
        // Setting the scale that is already in force must not read any file again.
        Manager().SetScale("100%");
        EXPECT_FALSE(log.Contains("Load image from file"));
    }
    // A new scale renews the cached images by itself: without another ReloadImage the width goes
    // from 4 to 8, and the cached size and the numbered strip frames follow.
    Manager().SetScale("200%");
    EXPECT_EQ(Manager().GetImage("__SIZE__/a.png").getWidth(), 8);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Manager().GetImageSize("__SIZE__/a.png", width, height, true));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(Manager().GetImageFromStrip("__SIZE__/k.png", 1).getWidth(), 8);
}

TEST_F(ImageManagerTest, ResetAndForgetDropCachedImages)
{
    Put("a/x.png", Png(3, 3));
    Put("b/x.png", Png(3, 3));
    Put("y.png", Png(3, 3));
    for (const char* name : {"a/x.png", "b/x.png", "y.png"})
        Manager().ReloadImage(name);
    // Images are matched by file name alone. The folder given here doesn't exist in the resources,
    // yet both x.png entries go, while y.png stays.
    Manager().ForgetImage("/somewhere/else/x.png");
    EXPECT_TRUE(Manager().GetImage("a/x.png").isNull());
    EXPECT_TRUE(Manager().GetImage("b/x.png").isNull());
    EXPECT_FALSE(Manager().GetImage("y.png").isNull());
    // Empties what is left and also sets the measured load time back to zero.
    Manager().Reset();
    EXPECT_TRUE(Manager().GetImage("y.png").isNull());
    EXPECT_EQ(Manager().GetLoadTimeMicroseconds(), 0);
}

TEST_F(ImageManagerTest, SvgDrawables)
{
    Put("icon.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                                "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>"));
    Put("page.svg", std::string("<html><body/></html>"));
    Put("garbage.svg", std::string("<svg <<< not xml"));

    juce::Drawable* icon = Manager().GetDrawable("icon.svg");
    ASSERT_NE(icon, nullptr);
    // The same pointer, not an equal copy: the drawable is kept after the first request.
    EXPECT_EQ(Manager().GetDrawable("icon.svg"), icon);
    EXPECT_EQ(icon->getDrawableBounds().getWidth(), 10.0f);

    // XML with another root element, text that isn't XML and a missing file all end in the same
    // way, with a null pointer and one kind of message.
    for (const char* name : {"page.svg", "garbage.svg", "missing.svg"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(Manager().GetDrawable(name), nullptr);
        EXPECT_TRUE(log.Contains("gui", CLog::Error, std::string("drawable image was not found : ") + name));
    }
}

TEST(ImageUtilities, ValidateConfigName)
{
    // The quotes belong to the message; the characters between them, the space included, are the
    // permitted ones.
    const std::string alphanumeric = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
    struct Case
    {
        std::string name;
        int32_t maxLength;
        std::string error; // empty: accepted
    };
    // The last name has 10 + 1 + 10 = 21 characters, one above the limit. A leading dot is
    // accepted, but a name of dots alone is refused, whatever their number here. The accented
    // letter is two bytes outside ASCII and counts as not alphanumeric.
    const std::vector<Case> cases{
        {"My Config (2)", 20, ""},  {"it's [A&B] {x}_-.1", 32, ""},
        {".hidden", 20, ""},        {"", 20, "Please enter a name for this config"},
        {"a/b", 20, alphanumeric},  {"caf\xC3\xA9", 20, alphanumeric},
        {".", 20, alphanumeric},    {"..", 20, alphanumeric},
        {"....", 20, alphanumeric}, {"twenty-one characters", 20, "The name's length cannot exceed 20 characters"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A marker that shows the error text is written on refusal only; on success the caller's
        // string stays as it was.
        std::string error = "untouched";
        EXPECT_EQ(ValidateConfigName(c.name, c.maxLength, error), c.error.empty());
        EXPECT_EQ(error, c.error.empty() ? "untouched" : c.error);
    }
}

TEST(ImageUtilities, IsIntegerString)
{
    // One sign at most, and digits must follow it. Spaces, fractions and exponents are refused,
    // and so is a number too large for 32 bits, while 2147483647, the largest that fits, is
    // accepted.
    for (const char* text : {"12", "-3", "+7", "0", "2147483647"})
        EXPECT_TRUE(IsIntegerString(text)) << text;
    for (const char* text : {"", "+", "-", "1.5", "12 ", " 12", "x1", "+-3", "1e3", "99999999999"})
        EXPECT_FALSE(IsIntegerString(text)) << text;
}

TEST(ImageUtilities, IsImageFullyTransparent)
{
    // A null image counts as transparent. In the 5 x 4 image the pixel (4, 3) is the very last
    // one, and an alpha of 1 is enough, so the scan must reach the corner and compare with exactly
    // zero. An RGB image has no alpha and is opaque even when it is cleared to black.
    EXPECT_TRUE(IsImageFullyTransparent(juce::Image()));
    juce::Image image(juce::Image::ARGB, 5, 4, true);
    EXPECT_TRUE(IsImageFullyTransparent(image));
    image.setPixelAt(4, 3, juce::Colour(0x01000000u));
    EXPECT_FALSE(IsImageFullyTransparent(image));
    EXPECT_FALSE(IsImageFullyTransparent(juce::Image(juce::Image::RGB, 2, 2, true)));
}

TEST(CaseCheckerTest, WrongCaseAndMissingEntriesAreReportedOncePerPath)
{
    TestSupport::TempFolder folder("casecheck");
    WriteFile(folder.Path() / "Images" / "Knob.png", Bytes{1});
    const std::string root = folder.Path().string();
    CaseChecker checker;

    // The case is wrong here, but a disabled checker lets it pass; an exception would fail the
    // test.
    checker.CheckPathCase(root + "/images/knob.png"); // off: nothing is verified
    checker.SetEnabled(true);
    checker.CheckPathCase(root + "/Images/Knob.png");
    {
        LogCapture log;
        // rfind with position 0 returns 0 only if the message starts with the text, so whatever
        // follows the opening bracket is left open. The path is reported up to the first folder
        // whose case is wrong.
        EXPECT_EQ(TestSupport::MessageOf([&] {
                      checker.CheckPathCase(root + "/images/Knob.png");
                  }).rfind("Path " + root + "/images doesn't have the right case: expected Images(", 0),
                  0u);
        EXPECT_TRUE(
            log.Contains("gui", CLog::Error, "Path " + root + "/images doesn't have the right case: expected Images"));
    }
    // A missing entry is a different error from a wrong case and names the full path.
    EXPECT_EQ(TestSupport::MessageOf([&] {
                  checker.CheckPathCase(root + "/Images/Other.png");
              }).rfind("Internal error: path doesn't exist: " + root + "/Images/Other.png(", 0),
              0u);

    // Verified paths are not walked again until Reset.
    std::filesystem::remove(folder.Path() / "Images" / "Knob.png");
    checker.CheckPathCase(root + "/Images/Knob.png");
    checker.Reset();
    // After Reset the path is walked again and the removed file is noticed. The text compared with
    // is what MessageOf returns when nothing was thrown.
    EXPECT_NE(TestSupport::MessageOf([&] { checker.CheckPathCase(root + "/Images/Knob.png"); }), "(no exception)");
}
