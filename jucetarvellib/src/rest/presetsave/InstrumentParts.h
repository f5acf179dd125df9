#pragma once

// What the preset views know of the parts of multi-part instruments: the multi-part table and
// the number of parts a set of instruments brings.

#include <map>
#include <string>
#include <vector>

namespace Tarvel::JuceTarvelLib
{

// Threads: any; the table is built once (a function-local static) and only read.
struct MultiPartEntry
{
    std::vector<std::string> partNames;
    bool isMultiPart = false;
};
using MultiPartTable = std::map<int32_t, MultiPartEntry>;

// The instruments with parts, each with its part labels.
const MultiPartTable& GetMultiPartTable();

// The parts the instruments bring, counting each instrument once and always instrument 0: a
// multi-part instrument counts its parts, any other 1. Ids are decimal texts read as stoi does
// (std::invalid_argument "invalid stoi argument", std::out_of_range "stoi argument out of
// range").
int CountPartsOfInstruments(const std::vector<std::string>& ids, const MultiPartTable& table = GetMultiPartTable());

} // namespace Tarvel::JuceTarvelLib
