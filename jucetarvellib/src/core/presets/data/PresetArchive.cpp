/*
 * Turns presets, favourite flags and bundled file lists into space-separated tokens and back. A
 * Writer appends tokens to one string, and a Reader walks such a string forward without stepping
 * back. No field names are stored, so both sides must handle the same fields in the same order.
 * Both also remember which types have had their preamble, since only the first occurrence in an
 * archive carries one. The functions at the end use one fresh Writer or Reader per archive, and
 * the version at the head of a preset decides which later fields are expected.
 */
#include "core/presets/data/PresetArchive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Written through Text, so the length comes first and an archive opens with "22
// serialization::archive 10".
constexpr std::string_view PresetArchiveSignature = "serialization::archive";
constexpr unsigned WrittenLibraryVersion = 10;
// Newer releases of the serialization library write their own number; their tokens for these
// types are the same.
constexpr unsigned HighestLibraryVersion = 19;
constexpr unsigned PresetDataVersion = 7;
constexpr unsigned PresetDataIdVersion = 7;
// Reading accepts two versions more than writing produces. Raising the written identity version
// means Writer::Id must also emit what Reader::Id expects from version 8 on, or the reader would
// take the following tokens for those fields.
constexpr unsigned HighestReadVersion = 9;
constexpr unsigned FactoryModifiedVersion = 7;
constexpr unsigned FileToImportVersion = 1;

// The types whose first occurrence in an archive carries a preamble.
enum ArchivedType
{
    // The values index the mSeen and mVersions arrays.
    eTypePresetData,
    eTypePresetDataId,
    eTypeIdList,
    eTypeIdListList,
    eTypeTextList,
    eTypeFloatMap,
    eTypeFloatPair,
    eTypeTextMap,
    eTypeTextPair,
    eTypeFactoryModified,
    eTypeFileToImport,
    eTypeFileList,
    // Not a type: it sizes those arrays, so it has to stay last.
    eTypeCount,
};

// Builds one archive from left to right. An instance can't be shared between archives, because the
// second would lack the preambles already marked as seen.
class Writer
{
public:
    Writer()
    {
        Text(PresetArchiveSignature);
        Unsigned(WrittenLibraryVersion);
    }

    void Token(std::string_view token)
    {
        // The separator goes before a token, not after it, so the text neither starts with a space
        // nor gains one at its end.
        if (!mOut.empty())
            mOut += ' ';
        mOut += token;
    }
    void Signed(int64_t value)
    {
        // The longest 64-bit values take 20 characters, so to_chars can't run out of room. It
        // writes no terminator, hence the length taken from the end pointer.
        std::array<char, 24> buffer{};
        auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
        Token({buffer.data(), static_cast<size_t>(end - buffer.data())});
    }
    void Unsigned(uint64_t value)
    {
        std::array<char, 24> buffer{};
        auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
        Token({buffer.data(), static_cast<size_t>(end - buffer.data())});
    }
    // Eight significant digits, independent of the locale: 0.1f becomes "0.1" and a third becomes
    // "0.33333334". Infinity or NaN must not get here, since Reader::Float refuses them;
    // WritePresetArchive replaces them first.
    void Float(float value)
    {
        std::array<char, 48> buffer{};
        auto end =
            std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 8).ptr;
        Token({buffer.data(), static_cast<size_t>(end - buffer.data())});
    }
    void Bool(bool value) { Token(value ? "1" : "0"); }
    void Text(std::string_view text)
    {
        // The byte count lets the text hold spaces and line breaks: "ab c" is written as "4 ab c".
        // An empty text still gets its separator, so "0" is followed by two spaces before the next
        // token.
        Unsigned(text.size());
        mOut += ' ';
        mOut += text;
    }
    // Writes the tracking mark 0 and the class version, but only for the first object of a type.
    // Later objects start directly with their fields.
    void Preamble(ArchivedType type, unsigned version)
    {
        if (mSeen[type])
            return;
        mSeen[type] = true;
        Token("0");
        Unsigned(version);
    }
    // Opens a list or map; the caller then writes exactly count elements. The first text list of
    // an archive, when empty, reads "0 0 0 0" (mark, version, count, element version), and a later
    // empty one just "0 0".
    void Collection(ArchivedType type, size_t count, unsigned elementVersion)
    {
        Preamble(type, 0);
        Unsigned(count);
        Unsigned(elementVersion);
    }
    void TextList(const std::vector<std::string>& texts)
    {
        Collection(eTypeTextList, texts.size(), 0);
        for (const auto& text : texts)
            Text(text);
    }
    // The order of these lines is the file format and mirrors Reader::Id for version 7. The
    // metadata map is written as it stands, so WriteMetadataFields must have run before.
    void Id(const PresetDataId& id)
    {
        Preamble(eTypePresetDataId, PresetDataIdVersion);
        Text(id.mName);
        Text(id.mPackName);
        // Written as a signed number, so 0xFFFFFFFF appears as -1; the reader's cast turns it back
        // into the same index.
        Signed(static_cast<int32_t>(id.mInstrumentIdx));
        Text(id.mSoundDesigner);
        Text(id.mLegacyType);
        TextList(id.mLegacyTags);
        Bool(id.mIsFactory);
        Bool(id.mIsFavorite);
        Text(id.mComment);
        // A time below zero goes out as its 64-bit unsigned pattern, -1 as 18446744073709551615,
        // and is cast back on reading.
        Unsigned(static_cast<uint64_t>(id.mSaveTime));
        Text(id.mInstrumentVersion);
        Unsigned(id.mArchivedFlag1 ? 1 : 0);
        Unsigned(id.mArchivedFlag2 ? 1 : 0);
        Unsigned(id.mArchivedFlag3 ? 1 : 0);
        Signed(static_cast<int32_t>(id.mMode));
        Signed(id.mVariationIdx);
        // A list of numbers carries no preamble of its own.
        Unsigned(id.mProductIds.size());
        // The element version, which Reader::Count reads and drops.
        Unsigned(0);
        for (uint32_t product : id.mProductIds)
            Signed(static_cast<int32_t>(product));
        Text(id.mExtraText);
        Collection(eTypeTextMap, id.mMetadata.size(), 0);
        for (const auto& [key, value] : id.mMetadata)
        {
            Preamble(eTypeTextPair, 0);
            Text(key);
            Text(value);
        }
    }
    void IdList(const std::vector<PresetDataId>& ids)
    {
        Collection(eTypeIdList, ids.size(), PresetDataIdVersion);
        for (const auto& id : ids)
            Id(id);
    }

    // Gives the string away, so the Writer is finished after this call. The line break is not part
    // of the last token: a reader's final position lies before it, which the bundle import takes
    // into account.
    std::string Finish()
    {
        mOut += '\n';
        return std::move(mOut);
    }

private:
    std::string mOut;
    std::array<bool, eTypeCount> mSeen{};
};

// Never returns, so callers need no result for the failing path.
[[noreturn]] void Malformed(const std::string& what)
{
    throw PresetArchiveError(PresetArchiveError::eInputStream, "Malformed preset archive: " + what);
}

// Holds a view, not a copy: the archive text must outlive the Reader.
class Reader
{
public:
    explicit Reader(std::string_view text)
        : mIn(text)
    {
        // Input that doesn't even begin with a length and a text fails inside Text as
        // eInputStream; eInvalidSignature is for a well-formed text with other content.
        if (Text() != PresetArchiveSignature)
            throw PresetArchiveError(PresetArchiveError::eInvalidSignature, "Invalid archive signature");
        mLibraryVersion = static_cast<unsigned>(Unsigned(std::numeric_limits<uint32_t>::max()));
        if (mLibraryVersion > HighestLibraryVersion)
            throw PresetArchiveError(PresetArchiveError::eUnsupportedVersion,
                                     "Unsupported archive version " + std::to_string(mLibraryVersion));
    }

    size_t Position() const { return mPos; }
    size_t Left() const { return mIn.size() - mPos; }

    // Stops on the whitespace behind the token without consuming it. Text relies on this to skip
    // exactly one separator.
    std::string_view Token()
    {
        while (mPos < mIn.size() && IsSpace(mIn[mPos]))
            ++mPos;
        if (mPos >= mIn.size())
            Malformed("unexpected end");
        size_t start = mPos;
        while (mPos < mIn.size() && !IsSpace(mIn[mPos]))
            ++mPos;
        return mIn.substr(start, mPos - start);
    }
    uint64_t Unsigned(uint64_t max)
    {
        auto token = Token();
        uint64_t value = 0;
        // The whole token has to be digits: "12x", "-1" and "+1" are refused, as is a number above
        // max. The message quotes at most 32 characters of a damaged token.
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || end != token.data() + token.size() || value > max)
            Malformed("bad number '" + std::string(token.substr(0, 32)) + "'");
        return value;
    }
    int32_t Signed()
    {
        auto token = Token();
        int32_t value = 0;
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || end != token.data() + token.size())
            Malformed("bad number '" + std::string(token.substr(0, 32)) + "'");
        return value;
    }
    float Float()
    {
        auto token = Token();
        float value = 0;
        auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        // from_chars accepts "inf" and "nan" as valid input, so the finite check is needed besides
        // the error check.
        if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
            Malformed("bad value '" + std::string(token.substr(0, 32)) + "'");
        return value;
    }
    bool Bool() { return Unsigned(1) != 0; }
    uint8_t Byte() { return static_cast<uint8_t>(Unsigned(255)); }
    std::string Text()
    {
        uint64_t size = Unsigned(std::numeric_limits<uint64_t>::max());
        // One separator, then the bytes.
        if (Left() < 1 || size > Left() - 1)
            Malformed("text longer than the archive");
        ++mPos;
        std::string text(mIn.substr(mPos, size));
        mPos += size;
        return text;
    }
    // Reads mark and version at the first occurrence of a type and returns the remembered version
    // afterwards. It must be called wherever the writer calls its counterpart, or the two tokens
    // are taken for data.
    unsigned Preamble(ArchivedType type)
    {
        if (!mSeen[type])
        {
            if (Unsigned(1) != 0)
                Malformed("tracked object");
            mVersions[type] = static_cast<unsigned>(Unsigned(std::numeric_limits<uint32_t>::max()));
            mSeen[type] = true;
        }
        return mVersions[type];
    }
    // Every element takes at least two bytes, so a count beyond the bytes left is a lie.
    size_t Collection(ArchivedType type)
    {
        Preamble(type);
        return Count();
    }
    size_t Count()
    {
        uint64_t count = Unsigned(std::numeric_limits<uint64_t>::max());
        if (count > Left())
            Malformed("count beyond the archive");
        // Archives of library version 3 and below have no element version here; reading one would
        // swallow the first element.
        if (mLibraryVersion > 3)
            Unsigned(std::numeric_limits<uint32_t>::max()); // element version
        return static_cast<size_t>(count);
    }
    std::vector<std::string> TextList()
    {
        std::vector<std::string> texts;
        for (size_t i = Collection(eTypeTextList); i > 0; --i)
            texts.push_back(Text());
        return texts;
    }
    // Reads the fields in file order, with later versions adding theirs at the end. Fields that a
    // version lacks keep the value the caller's id came with.
    void Id(PresetDataId& id)
    {
        unsigned version = Preamble(eTypePresetDataId);
        if (version > HighestReadVersion)
            throw std::runtime_error("PresetDataId version " + std::to_string(version) +
                                     " is too high. Can't read preset.");
        id.mName = Text();
        // The oldest layout is short and has no pack name, so the name is derived from the factory
        // flag.
        if (version == 0)
        {
            id.mSoundDesigner = Text();
            id.mLegacyType = Text();
            id.mIsFactory = Bool();
            id.mPackName = id.mIsFactory ? "Factory" : "User";
            return;
        }
        id.mPackName = Text();
        id.mInstrumentIdx = static_cast<uint32_t>(Signed());
        id.mSoundDesigner = Text();
        id.mLegacyType = Text();
        id.mLegacyTags = TextList();
        id.mIsFactory = Bool();
        id.mIsFavorite = Bool();
        id.mComment = Text();
        id.mSaveTime = static_cast<int64_t>(Unsigned(std::numeric_limits<uint64_t>::max()));
        id.mInstrumentVersion = Text();
        if (version >= 2)
        {
            id.mArchivedFlag1 = Byte() != 0;
            id.mArchivedFlag2 = Byte() != 0;
            id.mArchivedFlag3 = Byte() != 0;
            id.mMode = static_cast<PresetMode>(Signed());
        }
        if (version >= 4)
            id.mVariationIdx = Signed();
        if (version >= 5)
        {
            id.mProductIds.clear();
            for (size_t i = Count(); i > 0; --i)
                id.mProductIds.push_back(static_cast<uint32_t>(Signed()));
            id.mExtraText = Text();
        }
        // Only version 6 has this number. It moves into the metadata as text, 480 as "480", and
        // zero adds no entry.
        if (version == 6)
        {
            uint64_t duration = Unsigned(std::numeric_limits<uint64_t>::max());
            if (duration != 0)
                id.mMetadata.emplace("SampleDuration", std::to_string(duration));
        }
        if (version >= 7)
        {
            id.mMetadata.clear();
            for (size_t i = Collection(eTypeTextMap); i > 0; --i)
            {
                Preamble(eTypeTextPair);
                // The key needs its own statement: in an assignment the right side is evaluated
                // first, so reading both in one expression would take the value before the key. A
                // repeated key keeps its last value.
                std::string key = Text();
                id.mMetadata[std::move(key)] = Text();
            }
            id.ReadMetadataFields();
        }
        // Read and dropped, to reach the field behind it.
        if (version >= 8)
            TextList();
        if (version == 9)
            id.mPlaylistPreset = Signed();
    }
    std::vector<PresetDataId> IdList()
    {
        std::vector<PresetDataId> ids;
        // The count is read once, when the loop starts. Id fills the new element in place, and the
        // reference isn't kept past that call.
        for (size_t i = Collection(eTypeIdList); i > 0; --i)
            Id(ids.emplace_back());
        return ids;
    }

    // The legacy head of a version 0 preset, then the identity.
    struct Head
    {
        unsigned version = 0;
        std::array<uint8_t, 3> flags{};
        int32_t mode = 0;
    };
    // Reads as far as the identity and returns the version, which ReadPresetArchive needs for the
    // rest.
    Head PresetHead(PresetDataId& id)
    {
        Head head;
        head.version = Preamble(eTypePresetData);
        if (head.version > HighestReadVersion)
            throw std::runtime_error("PresetData version " + std::to_string(head.version) +
                                     " is too high. Can't read preset.");
        if (head.version == 0)
        {
            for (auto& flag : head.flags)
                flag = Byte();
            head.mode = Signed();
            Bool();
        }
        Id(id);
        if (head.version == 0)
        {
            // The old flags come in another order: the second byte is the first flag and the first
            // byte the second. Modes from 2 up become 1, so 5 is read as 1.
            id.mArchivedFlag1 = head.flags[1] != 0;
            id.mArchivedFlag2 = head.flags[0] != 0;
            id.mArchivedFlag3 = head.flags[2] != 0;
            id.mMode = static_cast<PresetMode>(head.mode < 2 ? head.mode : 1);
        }
        return head;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

    std::string_view mIn;
    size_t mPos = 0;
    unsigned mLibraryVersion = 0;
    std::array<bool, eTypeCount> mSeen{};
    // An entry counts only once mSeen is set for its type.
    std::array<unsigned, eTypeCount> mVersions{};
};

} // namespace

std::string WritePresetArchive(PresetData& preset)
{
    // Every identity carries its later fields in its metadata (the reader decodes them for the
    // parts too; without this a part's type, subtype and artist were lost on each save).
    preset.mId.WriteMetadataFields();
    for (PresetDataId& child : preset.mChildren)
        child.WriteMetadataFields();
    for (auto& part : preset.mChildrenOfParts)
        for (PresetDataId& child : part)
            child.WriteMetadataFields();
    // A single "inf" or "nan" would make Reader::Float reject the whole archive later.
    for (auto& [name, value] : preset.mParameters)
        if (!std::isfinite(value))
            value = 0.0f;
    Writer writer;
    writer.Preamble(eTypePresetData, PresetDataVersion);
    writer.Id(preset.mId);
    writer.IdList(preset.mChildren);
    writer.Collection(eTypeIdListList, preset.mChildrenOfParts.size(), 0);
    // The preamble of an identity list went out with mChildren, so the lists in here start
    // directly with their count.
    for (const auto& part : preset.mChildrenOfParts)
        writer.IdList(part);
    writer.Collection(eTypeFloatMap, preset.mParameters.size(), 0);
    for (const auto& [name, value] : preset.mParameters)
    {
        writer.Preamble(eTypeFloatPair, 0);
        writer.Text(name);
        writer.Float(value);
    }
    // The metadata of preset.mId has the same map type and came first, so no map preamble appears
    // here.
    writer.Collection(eTypeTextMap, preset.mStringParameters.size(), 0);
    for (const auto& [name, value] : preset.mStringParameters)
    {
        writer.Preamble(eTypeTextPair, 0);
        writer.Text(name);
        writer.Text(value);
    }
    return writer.Finish();
}

std::ostream& WritePresetToStream(std::ostream& stream, PresetData& preset)
{
    // Built before the stream is looked at, so the preset is brought up to date even when the
    // write then fails.
    std::string text = WritePresetArchive(preset);
    if (stream.good())
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!stream.good())
        throw PresetArchiveError(PresetArchiveError::eOutputStream, "Could not write the preset archive");
    return stream;
}

PresetData ReadPresetArchive(std::string_view text, size_t* consumed)
{
    Reader reader(text);
    PresetData preset;
    auto head = reader.PresetHead(preset.mId);
    preset.mChildren = reader.IdList();
    // Older presets have no lists per part, and mChildrenOfParts then stays empty.
    if (head.version >= 3)
    {
        for (size_t i = reader.Collection(eTypeIdListList); i > 0; --i)
            preset.mChildrenOfParts.push_back(reader.IdList());
    }
    for (size_t i = reader.Collection(eTypeFloatMap); i > 0; --i)
    {
        reader.Preamble(eTypeFloatPair);
        std::string name = reader.Text();
        preset.mParameters[std::move(name)] = reader.Float();
    }
    for (size_t i = reader.Collection(eTypeTextMap); i > 0; --i)
    {
        reader.Preamble(eTypeTextPair);
        std::string name = reader.Text();
        preset.mStringParameters[std::move(name)] = reader.Text();
    }
    if (head.version == 0)
    {
        // The oldest presets kept numbers as texts.
        for (auto it = preset.mStringParameters.begin(); it != preset.mStringParameters.end();)
        {
            // A text that stof can convert, such as "0.5", moves to mParameters and replaces a
            // number of that name. The two errors stof throws, for no number and for one out of
            // range, both derive from logic_error and leave the entry a text.
            try
            {
                float value = std::stof(it->second);
                preset.mParameters[it->first] = value;
                // erase returns the next entry, so the loop advances either here or in the
                // handler, never twice.
                it = preset.mStringParameters.erase(it);
            }
            catch (const std::logic_error&)
            {
                ++it;
            }
        }
    }
    if (consumed != nullptr)
        *consumed = reader.Position();
    return preset;
}

PresetData& ReadPresetFromStream(PresetData& preset, std::istream& stream)
{
    auto start = stream.tellg();
    // Takes everything up to the end of the stream, then goes back: an archive of 40 bytes
    // starting at 100 leaves the position at 140. When reading throws, preset is unchanged but the
    // stream stays at its end.
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    size_t consumed = 0;
    preset = ReadPresetArchive(text, &consumed);
    if (start != std::streampos(-1))
    {
        // seekg does nothing on a failed stream, so the state is reset first.
        stream.clear();
        stream.seekg(start + static_cast<std::streamoff>(consumed));
    }
    return preset;
}

// Tokens behind the identity are not looked at, so success says nothing about the rest of the
// archive.
PresetDataId ReadPresetHead(std::string_view text)
{
    Reader reader(text);
    PresetDataId id;
    reader.PresetHead(id);
    return id;
}

std::string WriteFactoryModifiedArchive(bool favourite)
{
    // For a favourite the result is "22 serialization::archive 10 0 7 1" and a line break.
    Writer writer;
    writer.Preamble(eTypeFactoryModified, FactoryModifiedVersion);
    writer.Bool(favourite);
    return writer.Finish();
}

bool ReadFactoryModifiedArchive(std::string_view text)
{
    Reader reader(text);
    reader.Preamble(eTypeFactoryModified);
    return reader.Bool();
}

std::string WriteFileToImportArchive(const std::vector<FileToImport>& files)
{
    Writer writer;
    writer.Collection(eTypeFileList, files.size(), FileToImportVersion);
    for (const auto& file : files)
    {
        writer.Preamble(eTypeFileToImport, FileToImportVersion);
        std::string destination = file.mDestination.generic_string();
        // Where a backslash is an ordinary character, generic_string keeps it. Replacing it gives
        // the same text on each platform, and IsSafeDestination would refuse it on import.
        std::replace(destination.begin(), destination.end(), '\\', '/');
        writer.Text(destination);
        writer.Text(file.mContent);
    }
    return writer.Finish();
}

// Destinations are returned as they were read; WriteAdditionalFiles checks them before anything
// goes to disk.
std::vector<FileToImport> ReadFileToImportArchive(std::string_view text, size_t* consumed)
{
    Reader reader(text);
    std::vector<FileToImport> files;
    for (size_t i = reader.Collection(eTypeFileList); i > 0; --i)
    {
        reader.Preamble(eTypeFileToImport);
        auto& file = files.emplace_back();
        file.mDestination = std::filesystem::path(reader.Text());
        file.mContent = reader.Text();
    }
    if (consumed != nullptr)
        *consumed = reader.Position();
    return files;
}

} // namespace Tarvel::JuceTarvelLib
