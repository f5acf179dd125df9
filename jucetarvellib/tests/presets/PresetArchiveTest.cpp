// The preset archive: its tokens byte for byte, round trips through the stream functions,
// archives of older class versions, and damaged archives that must fail without reading past
// their end or allocating what they claim.

#include "core/presets/data/PresetArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{

using namespace Tarvel::JuceTarvelLib;

// Texts are stored as their byte count, a blank and the bytes: "serialization::archive" has 22
// characters. The 10 after it is the archive's own version; a 99 in its place is refused further
// down.
const std::string Header = "22 serialization::archive 10";

// The smallest preset with a name, a pack, an instrument and one parameter. The expected tokens
// and the damaged archives below are spelled out from these values, so a change here breaks them.
PresetData Bright()
{
    PresetData preset;
    preset.mId.mName = "Bright";
    preset.mId.mPackName = "Keys";
    preset.mId.mInstrumentIdx = 3;
    preset.mParameters["Cutoff"] = 0.5f;
    return preset;
}

TEST(PresetArchive, WritesTheTokensOfTheTextArchive)
{
    PresetData preset = Bright();
    // An empty text is written as a count of 0 and no bytes, which leaves two blanks in a row, as
    // in "3 0  7 Unknown". The doubled blanks are part of the format compared here and must not be
    // tidied away.
    std::string expected = Header + " 0 7"                         // PresetData
                           + " 0 7 6 Bright 4 Keys 3 0  7 Unknown" // identity up to the legacy type
                           + " 0 0 0 0"                            // legacy tags: preamble, count, element version
                           + " 0 0 0  0 0  0 0 0 0 -1"   // flags, comment, time, version, bytes, mode, variation
                           + " 0 0 0 "                   // product identifiers, extra text
                           + " 0 0 0 0"                  // metadata
                           + " 0 0 0 7"                  // children
                           + " 0 0 0 0"                  // children by slot
                           + " 0 0 1 0 0 0 6 Cutoff 0.5" // parameters and their pair
                           + " 0 0\n";                   // text parameters: the metadata's type, no preamble
    EXPECT_EQ(WritePresetArchive(preset), expected);

    // The blank after 0.12345679 in the pattern proves that the number ends there, after eight
    // digits.
    preset.mParameters["Cutoff"] = 0.123456789f;
    EXPECT_NE(WritePresetArchive(preset).find(" 6 Cutoff 0.12345679 "), std::string::npos);
}

TEST(PresetArchive, RoundTripsThroughTheStreamFunctions)
{
    PresetData preset = Bright();
    // Writing drops this "Tags" entry, while the key with blanks and the value with a line feed
    // must survive, since texts are read by their length and not up to a separator.
    preset.mId.mMetadata["Tags"] = "old";
    preset.mId.mMetadata["Free key"] = "with blanks\nand a line";
    preset.mId.mCharacteristics = {{"Mood", {"Dark", "Warm"}}, {"Style", {}}};
    preset.mId.mInstrumentPart1 = 3;
    preset.mId.mComment = "";
    preset.mId.mSaveTime = 1700000000;
    preset.mId.mProductIds = {4, 7};
    preset.mId.mMode = eMode_Multi;
    // Infinity and NaN are replaced by 0 in the write. A NaN left in place would also spoil the
    // comparison below, since it is unequal to itself.
    preset.mParameters["Broken"] = std::numeric_limits<float>::quiet_NaN();
    preset.mParameters["Huge"] = std::numeric_limits<float>::infinity();
    preset.mStringParameters["Name"] = "Lead 2";
    PresetDataId child("Keys", "Part", "", "");
    child.mVariationIdx = 2;
    preset.mChildren = {child, child};
    // Two slots, the second one empty. The empty slot has to come back as well, or the slots after
    // it would shift.
    preset.mChildrenOfParts = {{child}, {}};

    std::stringstream stream;
    // Writing changes the preset it is given: it cleans the parameters and moves fields such as
    // the characteristics into the metadata. The checks up to the read look at this caller's
    // object, which is then compared with what was read.
    WritePresetToStream(stream, preset);
    EXPECT_EQ(preset.mParameters["Broken"], 0.0f);
    EXPECT_EQ(preset.mParameters["Huge"], 0.0f);
    EXPECT_EQ(preset.mId.mMetadata.count("Tags"), 0u);
    // Groups end with a semicolon, a comma parts the group from its values and a bar parts the
    // values. "Style" without values becomes "Style,;" and so keeps its place.
    EXPECT_EQ(preset.mId.mMetadata["Characteristics"], "Mood,Dark|Warm;Style,;");
    EXPECT_EQ(preset.mId.mMetadata["InstrumentPart1"], "3");
    EXPECT_EQ(preset.mId.mMetadata.count("InstVersionPart1"), 1u);
    // The playlist index was not set, so no key is written for it.
    EXPECT_EQ(preset.mId.mMetadata.count("PlaylistPreset"), 0u);

    PresetData read;
    ReadPresetFromStream(read, stream);
    EXPECT_TRUE(read == preset);
    EXPECT_EQ(read.mId.mMetadata, preset.mId.mMetadata);
    EXPECT_EQ(read.mId.mCharacteristics, preset.mId.mCharacteristics);
    EXPECT_EQ(read.mId.mProductIds, preset.mId.mProductIds);
    EXPECT_EQ(read.mId.mInstrumentPart1, 3u);
    EXPECT_EQ(read.mChildren.size(), 2u);
    EXPECT_EQ(read.mChildren[1].mVariationIdx, 2);
    ASSERT_EQ(read.mChildrenOfParts.size(), 2u);
    EXPECT_EQ(read.mChildrenOfParts[0].size(), 1u);
    EXPECT_EQ(read.mStringParameters, preset.mStringParameters);
    // The stream stands just past the archive: only its line feed is left.
    EXPECT_EQ(stream.get(), '\n');
    // Reading just the head of the same archive must give the identity that the full read gives.
    EXPECT_EQ(ReadPresetHead(WritePresetArchive(preset)), read.mId);
}

TEST(PresetArchive, PartsKeepTheirTaxonomy)
{
    PresetData preset;
    preset.mId = PresetDataId("Bank", "Multi", "Pads", "Ann");
    preset.mId.mInstrumentIdx = 60;
    preset.mId.mMode = eMode_Multi;
    PresetDataId part("Bank", "Part", "Keys", "Bob");
    part.mSubtype = "Soft";
    part.mArtist = "Someone";
    preset.mChildren = {part, part};
    preset.mChildrenOfParts = {{}, {part}};
    const PresetData read = ReadPresetArchive(WritePresetArchive(preset));
    // Both picks lie past the first element, one in the flat list and one in the second slot, so
    // the fields have to be kept for later elements too.
    for (const PresetDataId& child : {read.mChildren[1], read.mChildrenOfParts[1][0]})
    {
        EXPECT_EQ(child.mType, "Keys");
        EXPECT_EQ(child.mSubtype, "Soft");
        EXPECT_EQ(child.mArtist, "Someone");
    }
    EXPECT_EQ(read, preset);
}

TEST(PresetArchive, ReadsOlderClassVersions)
{
    // Version 0: a legacy head, a short identity, numbers kept as texts.
    std::string v0 = Header + " 0 0 1 2 3 5 1"      // legacy flags, mode 5, ignored flag
                     + " 0 0 4 Lead 3 Bob 4 Bass 1" // identity: name, designer, type, factory
                     + " 0 0 0 0"                   // children
                     + " 0 0 0 0"                   // parameters
                     + " 0 0 2 0 0 0 6 Cutoff 4 0.25 4 Name 4 Lead\n";
    // The three legacy flags 1, 2 and 3 are read as true and the mode token 5 as eMode_Multi. The
    // last map holds two texts: "0.25" is a number and moves to mParameters, while "Lead" stays a
    // text.
    PresetData old = ReadPresetArchive(v0);
    EXPECT_EQ(old.mId.mName, "Lead");
    // The old identity has no pack name among its tokens; the name "Factory" comes with the set
    // factory flag.
    EXPECT_EQ(old.mId.mPackName, "Factory");
    EXPECT_EQ(old.mId.mLegacyType, "Bass");
    EXPECT_TRUE(old.mId.mIsFactory);
    EXPECT_EQ(old.mId.mMode, eMode_Multi);
    EXPECT_TRUE(old.mId.mArchivedFlag1 && old.mId.mArchivedFlag2 && old.mId.mArchivedFlag3);
    EXPECT_EQ(old.mParameters.at("Cutoff"), 0.25f);
    EXPECT_EQ(old.mStringParameters.size(), 1u);
    EXPECT_EQ(old.mStringParameters.at("Name"), "Lead");

    // In this version a number follows the identity's other tokens. It ends up in the metadata as
    // "SampleDuration", and a 0 leaves the metadata empty.
    const std::string identityV6 = " 6 Bright 4 Keys 3 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0 ";
    const std::string tail = " 0 0 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n";
    PresetData v6 = ReadPresetArchive(Header + " 0 6 0 6" + identityV6 + "44100" + tail);
    EXPECT_EQ(v6.mId.mMetadata.at("SampleDuration"), "44100");
    EXPECT_TRUE(ReadPresetArchive(Header + " 0 6 0 6" + identityV6 + "0" + tail).mId.mMetadata.empty());

    // Version 9: after the metadata a discarded list, then the playlist index that wins.
    std::string v9 = Header + " 0 9 0 9" + identityV6 + " 0 0 1 0 0 0 14 PlaylistPreset 1 4" + " 2 0 1 a 1 b" + " 12" +
                     " 0 0 0 7 0 0 0 0 0 0 0 0 0 0\n";
    PresetData playlist = ReadPresetArchive(v9);
    // The metadata of this archive says "4" for PlaylistPreset, but the separate index 12 that
    // follows replaces it.
    EXPECT_EQ(playlist.mId.mPlaylistPreset, 12);
    EXPECT_EQ(playlist.mId.mName, "Bright");
}

// Returns the message of the exception, or a fixed text when nothing was thrown, so a missing
// error shows up as a plain difference between two strings.
std::string ErrorOf(std::string_view text)
{
    try
    {
        ReadPresetArchive(text);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "(no exception)";
}

TEST(PresetArchive, RefusesVersionsItDoesNotKnow)
{
    // Both texts stop right after the name, yet the version message comes out and not an
    // end-of-input error: the version is checked before the fields behind it are read. Version 9
    // still reads, so 10 is the first one refused.
    EXPECT_EQ(ErrorOf(Header + " 0 10 0 7 6 Bright"), "PresetData version 10 is too high. Can't read preset.");
    EXPECT_EQ(ErrorOf(Header + " 0 7 0 10 6 Bright"), "PresetDataId version 10 is too high. Can't read preset.");
    try
    {
        ReadPresetArchive("22 serialization::archive 99 0 7");
        FAIL();
    }
    catch (const PresetArchiveError& error)
    {
        EXPECT_EQ(error.GetKind(), PresetArchiveError::eUnsupportedVersion);
    }
}

TEST(PresetArchive, DamagedArchivesFailCleanly)
{
    PresetData preset = Bright();
    // The archive ends in a line feed that the reader leaves unread. The cuts further down
    // therefore stop at size minus two, where the last token is lost as well; dropping the line
    // feed alone would not damage anything the reader uses.
    const std::string good = WritePresetArchive(preset);
    struct Case
    {
        const char* what;
        std::string text;
        PresetArchiveError::Kind kind;
    };
    // The lengths and counts are far larger than the text left, so they must be checked against
    // the rest of the input before memory is reserved. 18446744073709551615 is the largest 64-bit
    // value, and adding it to a position would wrap around. The last cases break value ranges: a
    // tracking flag of 1, a bool of 2, and 256 where one byte has to hold it.
    const Case cases[] = {
        {"empty", "", PresetArchiveError::eInputStream},
        {"other signature", "22 serialization::archivX 10", PresetArchiveError::eInvalidSignature},
        {"text beyond the end", Header + " 0 7 0 7 4000000000 Bright", PresetArchiveError::eInputStream},
        {"huge text length", Header + " 0 7 0 7 18446744073709551615 x", PresetArchiveError::eInputStream},
        {"count beyond the end", Header + " 0 7 0 7 6 Bright 4 Keys 3 0  7 Unknown 0 0 999999999 0",
         PresetArchiveError::eInputStream},
        {"not a number", Header + " 0 7 0 7 6 Bright 4 Keys x", PresetArchiveError::eInputStream},
        {"tracked object", Header + " 1 7", PresetArchiveError::eInputStream},
        {"bad bool", Header + " 0 7 0 7 6 Bright 4 Keys 3 0  7 Unknown 0 0 0 0 2", PresetArchiveError::eInputStream},
        {"flag byte above 255", Header + " 0 7 0 7 6 Bright 4 Keys 3 0  7 Unknown 0 0 0 0 0 0 0  0 0  256",
         PresetArchiveError::eInputStream},
    };
    for (const auto& c : cases)
    {
        try
        {
            ReadPresetArchive(c.text);
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const PresetArchiveError& error)
        {
            EXPECT_EQ(error.GetKind(), c.kind) << c.what;
        }
    }
    // Every cut of a good archive fails; none reads beyond its end.
    for (size_t length = 0; length + 1 < good.size(); ++length)
        EXPECT_THROW(ReadPresetArchive(std::string_view(good).substr(0, length)), PresetArchiveError) << length;
    // A numeric metadata key holding a text fails with the standard conversion error.
    PresetData withKey = Bright();
    std::string text = WritePresetArchive(withKey);
    // The pattern is the empty metadata, " 0 0 0 0", followed by the start of the children, " 0 0
    // 0 7". The longer pattern finds the right run of zeros; just its first 8 characters are then
    // replaced by a map with one entry.
    auto metadata = text.find(" 0 0 0 0 0 0 0 7");
    ASSERT_NE(metadata, std::string::npos);
    text.replace(metadata, 8, " 0 0 1 0 0 0 14 PlaylistPreset 3 abc");
    EXPECT_THROW(ReadPresetArchive(text), std::invalid_argument);
}

TEST(PresetArchive, SideFileAndFileLists)
{
    // The side file holds the header, the tokens 0 and 7, and the flag as 1 or 0.
    EXPECT_EQ(WriteFactoryModifiedArchive(true), Header + " 0 7 1\n");
    EXPECT_TRUE(ReadFactoryModifiedArchive(Header + " 0 7 1\n"));
    EXPECT_FALSE(ReadFactoryModifiedArchive(WriteFactoryModifiedArchive(false)));
    EXPECT_THROW(ReadFactoryModifiedArchive(Header + " 0 7"), PresetArchiveError);

    // The length 7 is given because the content has a zero byte inside, where a plain literal
    // would end. The blank and the line feed check that content is taken by count.
    std::vector<FileToImport> files{{"Keys.png", std::string("\x89PNG\0 \n", 7)}, {"a\\b/c.wav", ""}};
    std::string text = WriteFileToImportArchive(files);
    // Destinations are written with forward slashes, so "a\b/c.wav" becomes the 9 characters
    // "a/b/c.wav". The second file is empty: a count of 0 and no bytes.
    EXPECT_EQ(text, Header + " 0 0 2 1 0 1 8 Keys.png 7 " + files[0].mContent + " 9 a/b/c.wav 0 \n");
    auto read = ReadFileToImportArchive(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].mContent, files[0].mContent);
    EXPECT_EQ(read[1].mDestination.generic_string(), "a/b/c.wav");
    EXPECT_THROW(ReadFileToImportArchive(Header + " 0 0 99999 1"), PresetArchiveError);
}

} // namespace
