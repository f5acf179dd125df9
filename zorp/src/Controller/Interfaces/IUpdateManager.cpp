/*
 * Compares version texts, checks downloaded packages against an expected SHA-256, and looks for
 * marker files. A version is read into three integers, which are then compared in order. The path
 * form of the checksum test opens the file and hands over to the stream form, which parses the
 * expected digest before it hashes. ChecksumRefusal turns a result other than a match into a text
 * for the user. Nothing is shared between calls.
 */
#include "Controller/Interfaces/IUpdateManager.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>

#include <openssl/evp.h>

namespace Tarvel::Baltaro
{

namespace
{
// Reads one integer at pos, as a stream would: blanks and a '+' before it are skipped.
bool ReadInteger(const std::string& text, size_t& pos, int& out)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n'))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    if (pos >= text.size())
        return false;
    int value = 0;
    // from_chars skips neither blanks nor a plus sign, hence the steps above. A number too large
    // for int also ends in false, with out unchanged.
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return false;
    out = value;
    pos = static_cast<size_t>(result.ptr - text.data());
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseSha256(const std::string& hex, std::array<unsigned char, 32>& out)
{
    if (hex.size() != 64)
        return false;
    for (size_t i = 0; i < 32; ++i)
    {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first digit is the high half: "a7" gives 10 << 4 | 7, which is 167.
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

struct DigestContextDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
} // namespace

void ParseVersionNumbers(const std::string& text, std::array<int, 3>& parts)
{
    size_t pos = 0;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (!ReadInteger(text, pos, parts[i]))
            return;
        // May step past the end: after "1.2" pos is 4 with a size of 3, which ReadInteger's bounds
        // tests turn into a plain stop.
        ++pos; // the separator, whatever it is
    }
}

bool IsVersionLess(const std::string& a, const std::string& b)
{
    // Zero is what a missing part counts as, so "1.2" equals "1.2.0"; comparing numbers puts
    // "1.9.0" before "1.10.0".
    std::array<int, 3> left{0, 0, 0};
    std::array<int, 3> right{0, 0, 0};
    ParseVersionNumbers(a, left);
    ParseVersionNumbers(b, right);
    return left < right;
}

ChecksumResult VerifyFileSha256(const std::string& path, const std::string& expectedHex)
{
    // Tested before the file is opened, so a missing checksum is reported as such even when the
    // file is missing too.
    if (expectedHex.empty())
        return ChecksumResult::NoChecksum;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ChecksumResult::Unreadable;
    return VerifyStreamSha256(in, expectedHex);
}

std::string ChecksumRefusal(ChecksumResult result)
{
    switch (result)
    {
    case ChecksumResult::Match:
        break;
    case ChecksumResult::NoChecksum:
        return "Firmware package refused: the catalogue gives no checksum for it.";
    case ChecksumResult::Mismatch:
        return "Firmware package refused: its checksum does not match the catalogue.";
    case ChecksumResult::Unreadable:
        return "Firmware package refused: it cannot be read or its checksum is malformed.";
    }
    return std::string();
}

ChecksumResult VerifyStreamSha256(std::istream& in, const std::string& expectedHex)
{
    if (expectedHex.empty())
        return ChecksumResult::NoChecksum;
    std::array<unsigned char, 32> expected{};
    if (!ParseSha256(expectedHex, expected))
        return ChecksumResult::Unreadable;
    if (!in)
        return ChecksumResult::Unreadable;
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return ChecksumResult::Unreadable;
    std::array<char, 64 * 1024> buffer{};
    while (in)
    {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A last read that comes up short sets the fail state, yet gcount still gives its bytes;
        // they must be hashed before the loop ends.
        const std::streamsize got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1)
            return ChecksumResult::Unreadable;
    }
    // End of file also leaves the loop; bad() singles out a read error, after which the digest
    // would cover part of the data.
    if (in.bad())
        return ChecksumResult::Unreadable;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != expected.size())
        return ChecksumResult::Unreadable;
    return std::equal(expected.begin(), expected.end(), digest.begin()) ? ChecksumResult::Match
                                                                        : ChecksumResult::Mismatch;
}

bool HasUpdateMarker(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return false;
    // With an error code the query does not throw; a folder that does not exist simply gives
    // false.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(folder) / name, error);
}

} // namespace Tarvel::Baltaro
