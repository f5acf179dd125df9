/*
 * Fills two ordered lists that tie the fields of sections 0 and 1 to parameter ids, and two maps
 * that lead from a parameter id to the address a write goes to. The ids come from the caller's
 * expand function, which is given a name template, an index and a sub index. A template is
 * registered in just one of the write maps: directWrites holds a single address per id,
 * handledWrites a vector of them.
 */
#include "Controller/State/BtxrParameterTable.h"

namespace Tarvel::Baltaro::BTXR
{

void BtxrParameterTable::Build(const Expand& expand)
{
    // Without the clearing, a second Build would append the read rows again and leave ids from the
    // previous expansion in the maps.
    block0Fields.clear();
    block1Fields.clear();
    directWrites.clear();
    handledWrites.clear();

    auto id = [&](const char* nameTemplate, int index, int sub) {
        return static_cast<int32_t>(expand(nameTemplate, index, sub));
    };
    // A paramId of -1 marks a row that names no parameter itself, but still records the field's
    // index, code and sub.
    auto read0 = [&](int32_t paramId, int index, int code, int sub) {
        block0Fields.push_back({paramId, index, code, sub});
    };
    auto read1 = [&](int32_t paramId, int index, int code, int sub) {
        block1Fields.push_back({paramId, index, code, sub});
    };
    // Takes code before index, the reverse of read0 and read1. Both are plain ints, so a swap
    // compiles silently. Phantom on index 3 is stored as {-1, 3, 19, kWriteEntity}.
    auto direct = [&](const char* nameTemplate, int code, int index, int sub) {
        directWrites.emplace(id(nameTemplate, index, sub), FieldAddress{sub, index, code, kWriteEntity});
    };
    auto handled = [&](const char* nameTemplate, int index, int sub, FieldAddress address) {
        handledWrites.emplace(id(nameTemplate, index, sub), std::vector<FieldAddress>{address});
    };

    // Section 0: inputs, output routing, device mode.
    for (int i = 0; i < 8; ++i)
    {
        read0(id("Input CHANNEL_IDX Phantom", i, -1), i, 19, -1);
        read0(id("Input CHANNEL_IDX Phase Invert", i, -1), i, 14, -1);
        read0(id("Input CHANNEL_IDX PAD Mic", i, -1), i, 4, -1);
        read0(id("Input CHANNEL_IDX PAD Line", i, -1), i, 12, -1);
        read0(-1, i, 20, -1);
        read0(-1, i, 21, -1);
    }
    // Codes 20 and 21 appear again for two more entries, told apart from the eight above by sub 8
    // and 9 instead of -1.
    for (int j = 0; j < 2; ++j)
    {
        read0(-1, j, 20, j + 8);
        read0(-1, j, 21, j + 8);
    }
    // Code 13 exists for indexes 0 and 1 only, matching the two Inst writes below.
    read0(-1, 0, 13, -1);
    read0(-1, 1, 13, -1);
    // Single settings are read with index -1 but written with index 0, so a read row's address
    // can't be reused for the write.
    read0(id("Speakers Source", -1, -1), -1, 15, -1);
    read0(id("Phones Source", -1, -1), -1, 16, -1);
    read0(id("Speakers Mono", -1, -1), -1, 17, -1);
    read0(id("Phones Mono", -1, -1), -1, 18, -1);
    read0(id("Device Mode", -1, -1), -1, 102, -1);

    // Section 1: the mixer, output sources and device settings.
    for (int j = 0; j < 8; ++j)
    {
        // Code 32 carries both Level and Pan, as the write side shows, so no single id fits the
        // row.
        read1(-1, j, 32, j);
        read1(id("Mixer CHANNEL_TYPE CHANNEL_IDX Mute", j, j), j, 80, j);
        read1(id("Mixer CHANNEL_TYPE CHANNEL_IDX Solo", j, j), j, 82, j);
        read1(id("Mixer Analog CHANNEL_IDX Show", j, j), j, 87, j);
        // The sub index selects the bank: 0 to 7 analog, 8 to 15 ADAT, 16 to 23 USB. For j = 3 the
        // code 32 rows have subs 3, 11 and 19.
        read1(-1, j, 32, j + 8);
        read1(id("Mixer CHANNEL_TYPE CHANNEL_IDX Mute", j, j + 8), j, 80, j + 8);
        read1(id("Mixer CHANNEL_TYPE CHANNEL_IDX Solo", j, j + 8), j, 82, j + 8);
        read1(id("Mixer ADAT CHANNEL_IDX Show", j, j + 8), j, 87, j + 8);
        read1(-1, j, 32, j + 16);
        // USB mute, solo and show have codes of their own and therefore need no sub index to name
        // the bank.
        read1(id("Mixer USB CHANNEL_IDX Mute", j, -1), j, 81, -1);
        read1(id("Mixer USB CHANNEL_IDX Solo", j, -1), j, 83, -1);
        read1(id("Mixer USB CHANNEL_IDX Show", j, -1), j, 86, -1);
    }
    for (int k = 0; k < 4; ++k)
    {
        // Stereo pairs come four to a bank, so the banks are 4 apart here, not 8: k = 2 gives subs
        // 2, 6 and 10.
        read1(id("Mixer Analog CHANNEL_IDX Stereo Show", k, k), k, 88, k);
        read1(id("Mixer ADAT CHANNEL_IDX Stereo Show", k, k + 4), k, 88, k + 4);
        read1(id("Mixer USB CHANNEL_IDX Stereo Show", k, k + 8), k, 88, k + 8);
    }
    read1(id("Mixer Output Level", -1, -1), -1, 85, -1);
    for (int k = 0; k < 4; ++k)
    {
        // Codes 122, 126 and 130 are the analog, ADAT and loopback sources, whose ids appear only
        // in the handled writes.
        read1(-1, k, 122, -1);
        read1(-1, k, 126, -1);
    }
    read1(-1, -1, 130, -1);
    read1(id("Device Name", -1, -1), -1, 104, -1);
    read1(id("Wordclock Impedance", -1, -1), -1, 112, -1);
    read1(id("Wordclock Thru", -1, -1), -1, 113, -1);
    // Unlike the settings above, this one uses index 0 and sub 0 in both directions.
    read1(id("SMUX Mode", 0, 0), 0, 131, 0);

    // Writes.
    for (int k = 0; k < 8; ++k)
    {
        direct("Input CHANNEL_IDX Phantom", 19, k, -1);
        direct("Input CHANNEL_IDX PAD Mic", 4, k, -1);
        direct("Input CHANNEL_IDX PAD Line", 12, k, -1);
        direct("Input CHANNEL_IDX Phase Invert", 14, k, -1);
    }
    direct("Input CHANNEL_IDX Inst", 13, 0, -1);
    direct("Input CHANNEL_IDX Inst", 13, 1, -1);
    for (int k = 0; k < 8; ++k)
    {
        for (const int sub : {k, k + 8, k + 16})
        {
            // Level and Pan share this cell, so a write of either one lands on the same field. For
            // k = 3 in the ADAT bank it is {11, 3, 32, kWriteEntity}.
            const FieldAddress cell{sub, k, 32, kWriteEntity};
            handled("Mixer CHANNEL_TYPE CHANNEL_IDX Level", k, sub, cell);
            handled("Mixer CHANNEL_TYPE CHANNEL_IDX Pan", k, sub, cell);
            if (sub < 16)
            {
                direct("Mixer CHANNEL_TYPE CHANNEL_IDX Mute", 80, k, sub);
                direct("Mixer CHANNEL_TYPE CHANNEL_IDX Solo", 82, k, sub);
                direct(sub < 8 ? "Mixer Analog CHANNEL_IDX Show" : "Mixer ADAT CHANNEL_IDX Show", 87, k, sub);
            }
            else
            {
                // Here sub only selects the branch; mute and solo are addressed by k alone, as on
                // the read side.
                direct("Mixer USB CHANNEL_IDX Mute", 81, k, -1);
                direct("Mixer USB CHANNEL_IDX Solo", 83, k, -1);
                direct("Mixer USB CHANNEL_IDX Show", 86, k, k);
            }
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        direct("Mixer Analog CHANNEL_IDX Stereo Show", 88, k, k);
        direct("Mixer ADAT CHANNEL_IDX Stereo Show", 88, k, k + 4);
        direct("Mixer USB CHANNEL_IDX Stereo Show", 88, k, k + 8);
    }
    direct("Speakers Source", 15, 0, -1);
    direct("Phones Source", 16, 0, -1);
    direct("Speakers Mono", 17, 0, -1);
    direct("Phones Mono", 18, 0, -1);
    direct("Device Mode", 102, 0, -1);
    direct("Device Name", 104, 0, -1);
    direct("Wordclock Impedance", 112, 0, -1);
    direct("Wordclock Thru", 113, 0, -1);
    direct("SMUX Mode", 131, 0, 0);

    handled("Mixer Output Level", 0, -1, {-1, 0, 85, kWriteEntity});
    for (int k = 0; k < 4; ++k)
    {
        handled("Analog STEREO_CHANNEL_NAME Source", k, -1, {-1, k, 122, kWriteEntity});
        handled("ADAT STEREO_CHANNEL_NAME Source", k, -1, {-1, k, 126, kWriteEntity});
    }
    handled("Loopback Source", 0, -1, {-1, 0, 130, kWriteEntity});
    // Written only: neither read list has a row for code 98.
    handled("Clock Source", 0, -1, {-1, 0, 98, kWriteEntity});
}

} // namespace Tarvel::Baltaro::BTXR
