#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The BTXR controller's binding of registry parameters, found by name, to fields of the
// unit's state record: two read-back lists (unit to registry, one per record section) and
// two write tables (registry to unit). Built once per controller; read-only afterwards.
// Threads: built on the thread that makes the controller; read from any of its threads
// afterwards (the poll thread's read-backs, the parameter sender's writes).
namespace Tarvel::Baltaro::BTXR
{

// One field to compare and report. paramId -1: the field feeds a derived update chosen by
// its code (input type, mixer cell, output sources).
struct ReadBackEntry
{
    int32_t paramId;
    int32_t index; // channel, input or pair (-1: none)
    int32_t code;  // state code
    int32_t sub;   // accessor index, or -1 to use index

    uint16_t AccessorIndex() const { return static_cast<uint16_t>(sub != -1 ? sub : index); }
};
static_assert(sizeof(ReadBackEntry) == 16);

// Where a parameter is written: a field of the state-memory entity.
struct FieldAddress
{
    int32_t sub; // write index, or -1 to use index
    int32_t index;
    int32_t code;
    int32_t entity;

    uint16_t WriteIndex() const { return static_cast<uint16_t>(sub != -1 ? sub : index); }
};
static_assert(sizeof(FieldAddress) == 16);

struct BtxrParameterTable
{
    // The registry id of a name template expanded with (index, sub); throws
    // std::out_of_range naming a parameter the registry lacks.
    using Expand = std::function<uint32_t(const std::string& nameTemplate, int index, int sub)>;

    // The entity every write goes to.
    static constexpr int32_t kWriteEntity = 10;

    std::vector<ReadBackEntry> block0Fields; // words 3-30
    std::vector<ReadBackEntry> block1Fields; // words 31-132
    std::map<int32_t, FieldAddress> directWrites;
    std::map<int32_t, std::vector<FieldAddress>> handledWrites;

    // Clears and fills the four tables. The first registration of an id wins.
    void Build(const Expand& expand);
};

} // namespace Tarvel::Baltaro::BTXR
