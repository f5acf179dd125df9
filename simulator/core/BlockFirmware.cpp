/*
 * Answers the vendor control requests of two simulated audio units from tables that map named
 * fields onto blocks of 16-bit words. A request byte carries a kind and a block number; RequestIn
 * and RequestOut split it, Resolve turns a field index and element number into a word and bit, and
 * Read or Write touches the stored block. Changes made on the unit pass through Report into a
 * per-block list that the host drains with update requests, checked by one running counter. When
 * single entries cannot carry a change, a flag tells the host to read the whole block, and that
 * read clears both list and flag. Presets are copies of block 1, and meters and screen pixels are
 * computed on demand.
 */
#include "BlockFirmware.h"

#include "tusbaudio_sim.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qcsim
{

namespace
{

// One-letter aliases keep the field tables below readable as columns of name, first word and kind.
constexpr FieldKind W = FieldKind::Word;
constexpr FieldKind B = FieldKind::Bits;
constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind R = FieldKind::Reserved;

// A field is a bit field when the host addresses more elements in it than it has words
// (one bit per channel, pair or input); texts are names; everything else holds words.
BlockDef RackVolatiles()
{
    // The second number is the block's length in words. No entry states its own length: Span takes
    // it from the first word of the next entry, so entries must stay in ascending order.
    // iFWVERSION covers words 0 to 2 because its neighbour starts at 3, and a word without an
    // entry, such as 55, counts with the entry before it. The position of an entry is also the
    // index the host sends, so inserting one renumbers all that follow.
    return {0,
            68,
            {
                {"iFWVERSION", 0, W},
                {"iDETECTSSTATUS", 3, W},
                {"iUSBCONNECTED", 4, W},
                {"iABUTTONSTATE", 5, W},
                {"iCURRENTSCREEN", 6, W},
                {"iMIDIACTIVITY", 7, W},
                {"iACT48VFRONTMIC", 8, B},
                {"iMUTESPEAKERS", 9, W},
                {"iTRIMPHONES", 10, W},
                {"iCLOCKSRCVALIDITY", 11, W},
                {"iCLOCKFREQINTERNAL", 12, W},
                {"iCLOCKFREQADAT", 13, W},
                {"iCLOCKFREQWCLK", 14, W},
                {"iCLIPPINGSTATES", 15, B},
                {"iMIDILEARN", 22, W},
                {"iMIDIUSBHOSTSTATUS", 23, W},
                {"iMIDIUSBHOSTNAME", 24, T},
                {"iMIDIUSBHOSTMANUFACTURER", 35, T},
                {"iDIAGNOSTICBUTTONS", 46, W},
                {"iDIAGNOSTICPOT270", 47, W},
                {"iDIAGNOSTICPOT360", 48, W},
                {"iDIAGNOSTICENCODER", 49, W},
                {"iDIAGNOSTICLED", 50, W},
                {"iDIAGNOSTICSCREEN", 51, W},
                {"iDIAGNOSTICDISABLEBUTTONS", 52, W},
                {"iDIAGNOSTICTESTMUTE", 53, W},
                {"iDIAGNOSTICAUDIOHW", 54, W},
                {"iDIAGNOSTICADATCHANNEL", 56, W},
                {"iDIAGNOSTICADATCOUNTER", 57, W},
                {"iDIAGNOSTICADATRESULT", 58, W},
                {"iDIAGNOSTICTESTMODE", 59, W},
                {"iDIAGNOSTICTOTALBOOTNBR", 60, W},
                {"iDIAGNOSTICSTMOKBOOTNBR", 61, W},
                {"iIMMERSIVESPEAKERSLEVELLIMIT", 62, W},
                {"iIMMERSIVEENABLEREFERENCE", 63, W},
                {"iIMMERSIVECLIPPINGSTATES", 64, B},
                {"iPRESETLOADINGMUTE", 65, W},
                {"iIMMERSIVECHANNELTEST", 66, B},
            }};
}

BlockDef RackState()
{
    // This is the block that presets save and restore. The kind decides how many elements the same
    // span offers: iMAINMIXLEVELCHANNEL has 64 words from 64 to 127 and so 64 values, while
    // iMAINMIXCHANSHOW reaches 64 elements with only four words, 58 to 61, at 16 bits each.
    return {1,
            836,
            {
                {"iIMPEDANCEWORDCLOCK", 0, W},
                {"iPASSTHRUWORDCLOCK", 1, W},
                {"iCLOCKSRCSELECTED", 2, W},
                {"iCLOCKSRCPREFERRED", 3, W},
                {"iFORCEDOUBLESMUX", 4, W},
                {"iMIDIPREFERREDMODE", 6, W},
                {"iMIDIUSBHOSTCABLENUMBER", 7, W},
                {"iMIDIDINCLOCKMODE", 8, W},
                {"iMIDISOURCEUSBDEVICEJACK1", 9, W},
                {"iMIDISOURCEUSBDEVICEJACK2", 10, W},
                {"iMIDISOURCEUSBDEVICEJACK3", 11, W},
                {"iMIDISOURCEUSBDEVICEJACK4", 12, W},
                {"iMIDISOURCEUSBHOSTJACK1", 13, B},
                {"iMIDISOURCEDINJACK1", 14, B},
                {"iMIDISOURCEDINJACK2", 15, B},
                {"iMIDISOURCEDINCLOCK", 16, B},
                {"iMIDISOURCEBTSSMIXERCTRL", 17, W},
                {"iPHASEFRONTMIC", 18, B},
                {"iPHASEFRONTLINE", 19, B},
                {"iPHASEBACKLINE", 20, B},
                {"iINPUTGAINBACKLINE", 21, W},
                {"iINPUTGAINMINIFRONTLINE", 37, W},
                {"iINPUTLINKFRONTLINE", 39, W},
                {"iINPUTLINKFRONTMIC", 40, W},
                {"iINPUTLINKBACK", 41, B},
                {"iMONITORINGBUTTONMODE", 42, W},
                {"iMONOSPEAKERS", 43, W},
                {"iDIMSPEAKERS", 44, W},
                {"iDIMVALSPEAKERS", 45, W},
                {"iMUTEBUTTONMODEUNUSED", 46, W},
                {"iDIMVALPHONES", 47, W},
                {"iALTSPKENABLE", 48, W},
                {"iOUTPUTLINK", 49, B},
                {"iOUTPUTGAIN", 50, W},
                {"iMAINMIXCHANSHOW", 58, B},
                {"iMAINMIXCHANSTEREOSHOW", 62, B},
                {"iMAINMIXLEVELCHANNEL", 64, W},
                {"iMAINMIXPANCHANNEL", 128, W},
                {"iMAINMIXMUTECHANNEL", 192, B},
                {"iMAINMIXSOLOCHANNEL", 196, B},
                {"iSENDCHANNELAUX1", 200, W},
                {"iSENDCHANNELAUX2", 264, W},
                {"iSENDCHANNELAUX3", 328, W},
                {"iSENDCHANNELAUX4", 392, W},
                {"iMUTECHANNELAUX1", 456, B},
                {"iMUTECHANNELAUX2", 460, B},
                {"iMUTECHANNELAUX3", 464, B},
                {"iMUTECHANNELAUX4", 468, B},
                {"iCUEMIXCHANSHOW", 472, B},
                {"iCUEMIXCHANSTEREOSHOW", 476, B},
                {"iCUEMIXLEVELCHANNEL", 478, W},
                {"iCUEMIXPANCHANNEL", 542, W},
                {"iCUEMIXMUTECHANNEL", 606, B},
                {"iCUEMIXSOLOCHANNEL", 610, B},
                {"iLINKSTEREOAUX", 614, B},
                {"iPREPOSTCHANNELAUX", 615, B},
                {"iMASTERLEVELMAINMIX", 616, W},
                {"iMASTERLEVELCUEMIX", 617, W},
                {"iMASTERLEVELAUX1", 618, W},
                {"iMASTERLEVELAUX2", 619, W},
                {"iMASTERLEVELAUX3", 620, W},
                {"iMASTERLEVELAUX4", 621, W},
                {"iAUXBUSMUTE", 622, B},
                {"iCUEMODEENABLED", 623, W},
                {"iOUTPUTSOURCESELECTION", 624, W},
                {"iCUEDESTOUTPUT", 686, W},
                {"iCONSUMERMODEFRONTMIC", 688, B},
                {"iCONSUMERMODEFRONTLINE", 689, B},
                {"iCONSUMERMODEBACKLINE", 690, B},
                {"iINSTLINEMODE", 691, B},
                {"iINPUTGAINFRONTMIC", 692, W},
                {"iINPUTGAINCOMBOFRONTLINE", 694, W},
                {"iFORCEREARINPUT", 696, B},
                {"iFRONTOUTPUTMODE", 698, W},
                {"iGROUNDLIFTOUTPUTS", 699, W},
                {"iALTSPKTRIM", 700, W},
                {"iALTSPKFEATUREENABLE", 701, W},
                {"iALTSPKDEST", 702, W},
                {"iIMMERSIVECONTROLS", 704, B},
                {"iIMMERSIVEGROUPSCONTROLS", 705, B},
                {"iBASSMANAGEMENTMIXLEVEL", 706, W},
                {"iIMMERSIVELFECUTOFFFREQUENCY", 707, W},
                {"iIMMERSIVEAVDELAY", 708, W},
                {"iIMMERSIVECHANNELTYPE", 709, W},
                {"iIMMERSIVECHANNELDESTINATION", 725, W},
                {"iIMMERSIVECHANNELTRIM", 741, W},
                {"iIMMERSIVECHANNELDELAY", 757, W},
                {"iIMMERSIVECHANNELTEST_UNUSED", 773, W},
                {"iIMMERSIVEBASSMANAGEMENTMODE", 774, W},
                {"iIMMERSIVEBASSMANAGEMENTFREQUENCY", 790, W},
                {"iADATOUTPUTGAIN", 806, W},
                {"iMONITORLEVELLOCK", 822, W},
                {"iMONITORREFERENCELEVEL", 823, W},
                {"iCUESELECTIONL", 824, B},
                {"iCUESELECTIONR", 828, B},
                {"iHPFFRONTMIC", 832, B},
                {"iHPFFRONTLINE", 833, B},
                {"iHPFBACKLINE", 834, B},
            }};
}

BlockDef RackNames()
{
    // The length must agree with the groups below: 16 + 12 + 16 + 16 + 16 makes 76 names, and at
    // six words each they fill exactly 456.
    BlockDef b{2, 456, {}};
    const std::pair<const char*, int> groups[] = {{"iANALOGINNAME", 16},
                                                  {"iANALOGOUTNAME", 12},
                                                  {"iADATINNAME", 16},
                                                  {"iADATOUTNAME", 16},
                                                  {"iIMMERSIVECHANNELNAME", 16}};
    // The first word of each name follows from how many names are already in the list.
    // iANALOGOUTNAME1 is the seventeenth, so it starts at 6 * 16 = 96. Reordering the groups
    // therefore moves both the indices and the words.
    for (const auto& [prefix, count] : groups)
        for (int n = 1; n <= count; ++n)
            b.fields.push_back({prefix + std::to_string(n), static_cast<uint16_t>(6 * b.fields.size()), T});
    // Six words give each name room for 12 bytes.
    return b;
}

BlockDef RackGlobals()
{
    // Code further down addresses two of these entries by number: iCURRENTPRESET is index 8 and
    // iPRESETHASCHANGED index 9. The reserved entry counts as index 6, and it also ends
    // iSERIALNUMBER at word 12, which leaves that text eight words or 16 bytes.
    BlockDef b{3,
               156,
               {
                   {"iLEVELSPEAKERS", 0, W},
                   {"iGLOBALVERSION", 1, W},
                   {"iSTATEVERSION", 2, W},
                   {"iHWVERSION", 3, W},
                   {"iAUDIOFWVERSION", 4, W},
                   {"iSERIALNUMBER", 5, T},
                   {"", 13, R},
                   {"iDEVICENAME", 17, T},
                   {"iCURRENTPRESET", 24, W},
                   {"iPRESETHASCHANGED", 25, W},
               }};
    // Eight names of six words run from word 26 to word 73, so the list that follows has to begin
    // at 74. iPRESETNAME8 starts at 26 + 42 = 68.
    for (int n = 1; n <= 8; ++n)
        b.fields.push_back({"iPRESETNAME" + std::to_string(n), static_cast<uint16_t>(26 + 6 * (n - 1)), T});
    const FieldDef rest[] = {
        {"iMIDIMIXCTLCHANNELSPERBANK", 74, W},
        {"iMIDIMIXCTLBANKINDEX", 75, W},
        {"iMIDIMIXCTLSTRIPFADER", 76, W},
        {"iMIDIMIXCTLSTRIPPAN", 84, W},
        {"iMIDIMIXCTLSTRIPMUTE", 92, W},
        {"iMIDIMIXCTLSTRIPSOLO", 100, W},
        {"iMIDIMIXCTLSTRIPAUX1", 108, W},
        {"iMIDIMIXCTLSTRIPAUX2", 116, W},
        {"iMIDIMIXCTLSTRIPAUX3", 124, W},
        {"iMIDIMIXCTLSTRIPAUX4", 132, W},
        {"iMIDIMIXCTLMASTERFADER", 140, W},
        {"iMIDIMIXCTLMASTERAUX1", 141, W},
        {"iMIDIMIXCTLMASTERAUX2", 142, W},
        {"iMIDIMIXCTLMASTERAUX3", 143, W},
        {"iMIDIMIXCTLMASTERAUX4", 144, W},
        {"iMIDIMIXCTLCONFIGINCRBANK", 145, W},
        {"iMIDIMIXCTLCONFIGDECRBANK", 146, W},
        {"iCLIPPINGRESET", 148, W},
        {"iPEAKMETERORANGETHRESHOLD", 149, W},
        {"iMUTESPEAKERSPRESET", 150, W},
        {"iAFTERPOWERCUT", 151, W},
        {"iIMMERSIVESPEAKERSLEVEL", 152, W},
        {"iIMMERSIVEMUTESPEAKERS", 153, W},
        {"iMUTEBUTTONMODE", 154, W},
        {"iDEVICEOPTIONS", 155, W},
    };
    // Appending keeps the entries in ascending word order, which Span needs. These fields take the
    // indices from 18 on, after the ten fixed entries and the eight preset names.
    b.fields.insert(b.fields.end(), std::begin(rest), std::end(rest));
    return b;
}

BlockDef RackProduction()
{
    // The reserved tail starts at word 9 so that the serial number spans words 1 to 8 and does not
    // run on to the end of the block.
    return {4, 12, {{"iHWVERSIONPROD", 0, W}, {"iSERIALNUMBERPROD", 1, T}, {"", 9, R}}};
}

// The BTX8 keeps one block: eight words per parameter.
BlockDef Btx8State()
{
    // The order of this list is the layout: the position of a name gives both its index and its
    // first word. The empty name holds the place of eight reserved words, and dropping it would
    // shift everything from iBOOTMODE on.
    const char* names[] = {"iSTATEVERSION",
                           "iAPPSTATUS",
                           "iFWVERSION",
                           "iHWVERSION",
                           "iPRODUCTTYPE",
                           "iSERIALNUMBER",
                           "",
                           "iBOOTMODE",
                           "iUSBCONNECTED",
                           "iHWSTATUSDETECTS",
                           "iHWSTATUSIOEXPREG1",
                           "iOUTWAVEGENERATOR",
                           "iDIAGMODE",
                           "iDIAGCONTROLHW",
                           "iDIAGBUTTONS",
                           "iDIAGLEDS",
                           "iCLOCKVALIDITY",
                           "iCLOCKFREQPREFERRED",
                           "iCLOCKFREQINTERNAL",
                           "iCLOCKFREQADAT",
                           "iCLOCKFREQWCLK",
                           "iCLOCKSRCSELECTED",
                           "iCLOCKSRCPREFERRED",
                           "iFORCEDOUBLESMUX",
                           "iWCLKTERMINATION",
                           "iOUTPUTSHWMUTE",
                           "iINPUTPAD",
                           "iINPUTLINK",
                           "iAUDIOROUTING"};
    BlockDef b{0, 0, {}};
    for (const char* name : names)
    {
        const std::string n = name;
        // An empty name marks a reserved slot that cannot be read or written as a value, and the
        // serial number is the one text in this block.
        const FieldKind kind = n.empty() ? R : n == "iSERIALNUMBER" ? T : W;
        // The slot number is the current size of the list, so iSERIALNUMBER, the sixth entry,
        // starts at word 8 * 5 = 40.
        b.fields.push_back({n, static_cast<uint16_t>(8 * b.fields.size()), kind});
    }
    // The length can only be set once the list is complete: 29 entries make 232 words. Span needs
    // it to close the last field.
    b.words = static_cast<uint16_t>(8 * b.fields.size());
    return b;
}

// Appends the low bytes of a value, least significant first, and drops the rest. 0x1234 with two
// bytes gives 34 12, and with one byte just 34.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Any length other than 1 reads two bytes, so the caller must have refused 0 and made sure that
// two bytes are there. The bytes 34 12 give 0x1234, and a single byte leaves the upper half zero.
uint16_t GetValueBytes(const uint8_t* data, uint32_t length)
{
    return length == 1 ? data[0] : static_cast<uint16_t>(data[0] | (data[1] << 8));
}

} // namespace

// Returns a field's length in words, including unnamed words before the next field. The last field
// runs to the end of the block: iIMMERSIVECHANNELTEST starts at 66 of 68 words, so it spans two
// and holds 32 bits. The index must be valid, since it is not checked here.
uint16_t BlockDef::Span(size_t index) const
{
    const uint32_t next = index + 1 < fields.size() ? fields[index + 1].shift : words;
    return static_cast<uint16_t>(next - fields[index].shift);
}

// Returns the position in the field list, not a word offset; Resolve does that second step. An
// empty name never matches, so reserved entries cannot be found by name.
std::optional<size_t> BlockDef::FindField(std::string_view name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (!name.empty() && fields[i].name == name)
            return i;
    // Callers treat a missing name as normal, because the two models do not share all fields.
    return std::nullopt;
}

// Both tables are built once, on the first call, and live until the program ends, so the returned
// reference stays valid. A model without such a table throws instead of returning an empty
// definition.
const VendorModelDef& GetVendorModelDef(Model model)
{
    // Of the five blocks only the first four take part in update polling, which leaves out the
    // production block. The last two numbers name the button counter: block 0, index 3, which is
    // iABUTTONSTATE.
    static const VendorModelDef rack{
        Model::BTSS, {RackVolatiles(), RackState(), RackNames(), RackGlobals(), RackProduction()}, 4, true, true, 0, 3};
    // The single block is also the whole update chain. A button block of -1 means there is no
    // button to press.
    static const VendorModelDef btx8{Model::BTX8, {Btx8State()}, 1, false, false, -1, 0};
    switch (model)
    {
    case Model::BTSS:
        return rack;
    case Model::BTX8:
        return btx8;
    default:
        break;
    }
    throw std::logic_error("not a vendor-request model");
}

// Computes a test picture in which the colour depends on the position alone, packed with five bits
// of red on top, six of green and five of blue. At x = 8, y = 4 the parts are 1, 1 and 12, which
// gives 0x082C. Paged host reads and ScreenBytes both call it, so their pictures agree.
uint16_t ScreenPixel(uint32_t x, uint32_t y)
{
    const uint32_t red = (x / 8) % 32, green = (y / 4) % 64, blue = (x + y) % 32;
    return static_cast<uint16_t>((red << 11) | (green << 5) | blue);
}

// The order of the steps below matters, since the preset slots are copied from block 1 at two
// different moments.
BlockFirmware::BlockFirmware(const DeviceConfig& config)
    : m_def(GetVendorModelDef(config.model))
    , m_screen(config.screen)
    , m_meters(config.meterSeed)
{
    // Every block starts as zeros with nothing pending and no full read asked for.
    for (const auto& b : m_def.blocks)
        m_blocks.push_back({std::vector<uint16_t>(b.words, 0), {}, false});
    // Defaults stores values without reporting them, so a new unit has no updates waiting.
    Defaults(config);
    // The factory settings are the defaults; the scenario's words are what the user set since.
    if (m_def.presets)
        m_presets[0] = m_blocks[1].words;
    // Words addressed outside the model's blocks are skipped without an error. They are stored
    // directly, with no field lookup, so they can also fill reserved words.
    for (const auto& w : config.blockWords)
        if (w.block < m_blocks.size() && w.word < m_blocks[w.block].words.size())
            m_blocks[w.block].words[w.word] = w.value;
    // Slots from 1 on start with the scenario's settings, while slot 0 keeps the copy taken before
    // those were applied. Recalling slot 0 therefore undoes the scenario's changes to block 1.
    if (m_def.presets)
        std::fill(m_presets.begin() + 1, m_presets.end(), m_blocks[1].words);
}

void BlockFirmware::Defaults(const DeviceConfig& config)
{
    const auto& blocks = m_def.blocks;
    // A name or element that the block lacks is skipped, so a misspelt name here leaves the field
    // at zero without any sign.
    auto set = [&](uint8_t block, const char* name, uint16_t sub, uint16_t value) {
        if (const auto index = blocks[block].FindField(name))
            if (const auto f = Resolve(block, static_cast<uint16_t>(*index), sub))
                Write(block, *f, value);
    };
    // Text is cut one byte short of the field so that at least one zero byte follows it.
    // iDEVICENAME spans seven words, so at most 13 of its 14 bytes are used.
    auto text = [&](uint8_t block, const char* name, const std::string& value) {
        if (const auto index = blocks[block].FindField(name))
        {
            const size_t bytes = 2u * blocks[block].Span(*index) - 1;
            SetText(block, *index, std::string_view(value).substr(0, bytes));
        }
    };
    SetRevision(config.revision);
    if (m_def.model == Model::BTSS)
    {
        set(0, "iUSBCONNECTED", 0, 1);
        set(3, "iGLOBALVERSION", 0, 1);
        set(3, "iSTATEVERSION", 0, 1);
        set(3, "iHWVERSION", 0, 1);
        text(3, "iSERIALNUMBER", config.serial);
        text(3, "iDEVICENAME", "BtTower");
        for (int n = 1; n <= 8; ++n)
            text(3, ("iPRESETNAME" + std::to_string(n)).c_str(), "Preset " + std::to_string(n));
        set(4, "iHWVERSIONPROD", 0, 1);
        text(4, "iSERIALNUMBERPROD", config.serial);
    }
    else
    {
        set(0, "iSTATEVERSION", 0, 1);
        set(0, "iHWVERSION", 0, 1);
        set(0, "iPRODUCTTYPE", 0, config.productId);
        set(0, "iUSBCONNECTED", 0, 1);
        text(0, "iSERIALNUMBER", config.serial);
    }
}

// Splits the revision into the three words of iFWVERSION: the whole upper byte, then the two lower
// hex digits. 0x0123 is stored as 1, 2, 3, and 0x1234 as 18, 3, 4. It uses Write, so the host gets
// no update entry for it.
void BlockFirmware::SetRevision(uint16_t revision)
{
    const uint16_t parts[3] = {static_cast<uint16_t>(revision >> 8), static_cast<uint16_t>((revision >> 4) & 0xF),
                               static_cast<uint16_t>(revision & 0xF)};
    if (const auto index = m_def.blocks[0].FindField("iFWVERSION"))
        for (uint16_t i = 0; i < 3; ++i)
            if (const auto f = Resolve(0, static_cast<uint16_t>(*index), i))
                Write(0, *f, parts[i]);
    // The rack model holds the same revision a second time, unsplit in one word. The result of
    // Resolve is used unchecked because a plain word field always has element 0.
    if (m_def.model == Model::BTSS)
        if (const auto index = m_def.blocks[3].FindField("iAUDIOFWVERSION"))
            Write(3, *Resolve(3, static_cast<uint16_t>(*index), 0), revision);
}

// Turns the host's field index and element number into a place in the block, or nothing if there
// is no such element. This is the bounds check for Read and Write, which do none, so their Field
// should come from here. A bit of -1 stands for the whole word.
std::optional<BlockFirmware::Field> BlockFirmware::Resolve(uint8_t block, uint16_t index, uint16_t sub,
                                                           bool allowText) const
{
    if (block >= m_def.blocks.size())
        return std::nullopt;
    const BlockDef& def = m_def.blocks[block];
    if (index >= def.fields.size())
        return std::nullopt;
    const FieldDef& field = def.fields[index];
    const uint32_t span = def.Span(index);
    switch (field.kind)
    {
    case FieldKind::Reserved:
        return std::nullopt;
    // Each word of a bit field holds 16 elements, lowest bit first. Element 37 of
    // iMAINMIXCHANSHOW, which starts at word 58, is word 58 + 2 = 60, bit 5; element 64 is past
    // its four words and is refused.
    case FieldKind::Bits:
        if (sub >= 16u * span)
            return std::nullopt;
        return Field{field.shift + sub / 16u, static_cast<int>(sub % 16)};
    case FieldKind::Text:
        // A text gives out its single words only when the caller asks for that; otherwise it is
        // reached through SetText and the text requests.
        if (!allowText)
            return std::nullopt;
        [[fallthrough]];
    case FieldKind::Word:
        if (sub >= span)
            return std::nullopt;
        return Field{field.shift + static_cast<uint32_t>(sub), -1};
    }
    return std::nullopt;
}

uint16_t BlockFirmware::Read(uint8_t block, const Field& f) const
{
    const uint16_t word = m_blocks[block].words[f.word];
    // A bit is shifted down to the bottom, so an element of a bit field reads as 0 or 1.
    return f.bit < 0 ? word : static_cast<uint16_t>((word >> f.bit) & 1u);
}

// For a bit element any value other than zero sets the bit, and the other 15 bits of the word stay
// as they are.
void BlockFirmware::Write(uint8_t block, const Field& f, uint16_t value)
{
    uint16_t& word = m_blocks[block].words[f.word];
    if (f.bit < 0)
        word = value;
    else if (value != 0)
        word = static_cast<uint16_t>(word | (1u << f.bit));
    else
        word = static_cast<uint16_t>(word & ~(1u << f.bit));
}

// The list holds at most one entry for an element, which bounds its growth when the host does not
// poll. A replaced entry goes to the back, so entries leave in the order of their latest change.
void BlockFirmware::Queue(uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
{
    // A change the host has not fetched yet is replaced by a newer one of the same element.
    auto& pending = m_blocks[block].pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const Entry& e) { return e.index == index && e.sub == sub; }),
                  pending.end());
    pending.push_back({index, sub, value});
}

// Writes a whole text field, or returns false and changes nothing when the field is not a text or
// the text is too long. The block and index must be valid already. Nobody is told of the change
// here; that is left to the caller.
bool BlockFirmware::SetText(uint8_t block, size_t index, std::string_view text)
{
    const BlockDef& def = m_def.blocks[block];
    const size_t bytes = 2u * def.Span(index);
    if (def.fields[index].kind != FieldKind::Text || text.size() > bytes)
        return false;
    auto& words = m_blocks[block].words;
    // Two characters share a word, the first in the low byte, so "Rack" becomes 0x6152, 0x6B63.
    // The loop covers the full field and pads with zeros, which removes the tail of a longer
    // earlier text.
    for (size_t i = 0; i < bytes / 2; ++i)
    {
        const uint8_t lo = 2 * i < text.size() ? static_cast<uint8_t>(text[2 * i]) : 0;
        const uint8_t hi = 2 * i + 1 < text.size() ? static_cast<uint8_t>(text[2 * i + 1]) : 0;
        words[def.fields[index].shift + i] = static_cast<uint16_t>(lo | (hi << 8));
    }
    return true;
}

// Builds the reply to a host read. The stall status marks a request the unit does not accept; a
// successful reply may be shorter than the requested length but never longer.
uint32_t BlockFirmware::RequestIn(uint8_t request, uint16_t wValue, uint16_t wIndex, uint32_t length, double seconds,
                                  std::vector<uint8_t>& reply)
{
    reply.clear();
    // The low three bits are the block number and the upper five the kind of request. The number
    // can be up to 7, more than either model has, hence the separate check before a block is
    // touched.
    const auto block = static_cast<uint8_t>(request & 0x07);
    const bool known = block < m_blocks.size();
    switch (request & 0xF8)
    {
    case kReqGetState:
        if (!known || wValue != 0 || wIndex != 0)
            return TSTATUS_REQUEST_STALLED;
        for (uint16_t w : m_blocks[block].words)
            PutLe(reply, w, 2);
        // What the host now holds needs no updates.
        m_updateCounter = 0;
        // The list and the flag belong to this block alone, but the counter reset above is shared
        // by all of them. After any full block read the host must begin its update requests at 0
        // again.
        m_blocks[block].pending.clear();
        m_blocks[block].fullReadAsked = false;
        break;
    case kReqGetUpdate:
        // The reply begins with a two-byte header, so a shorter request cannot be served. The
        // check also protects the subtraction in Update. Here wIndex carries the host's counter,
        // not an element number.
        if (wValue != 0 || length < 2)
            return TSTATUS_REQUEST_STALLED;
        return Update(block, wIndex, length, reply);
    case kReqGetValue:
    {
        // The host may fetch a value as one byte or two; with one it gets the low byte only.
        if (length == 0 || length > 2)
            return TSTATUS_REQUEST_STALLED;
        const auto f = Resolve(block, wValue, wIndex);
        if (!known || !f)
            return TSTATUS_REQUEST_STALLED;
        PutLe(reply, Read(block, *f), static_cast<int>(length));
        break;
    }
    case kReqGetText:
    {
        if (!known || wIndex != 0 || wValue >= m_def.blocks[block].fields.size() ||
            m_def.blocks[block].fields[wValue].kind != FieldKind::Text)
            return TSTATUS_REQUEST_STALLED;
        const BlockDef& def = m_def.blocks[block];
        // The full field is sent, zero padding included, so a rack serial number is 16 bytes
        // whatever its text.
        for (uint32_t i = 0; i < def.Span(wValue); ++i)
            PutLe(reply, m_blocks[block].words[def.fields[wValue].shift + i], 2);
        break;
    }
    default:
        // These requests carry no block number and are compared as whole bytes. A model without
        // meters or a unit without a screen stalls them like any unknown request.
        if (request == kReqGetMeters && m_def.meters)
        {
            if (wValue != 0 || wIndex != 0)
                return TSTATUS_REQUEST_STALLED;
            // Amplitudes are scaled so that 1.0 becomes 32767; 0.5 gives 16383.5, which rounds to
            // 16384.
            for (uint32_t i = 0; i < kMeterWords; ++i)
                PutLe(reply, static_cast<uint32_t>(std::lround(m_meters.Amplitude(i, seconds) * 32767.0)), 2);
        }
        else if (request == kReqScreen && m_screen.present)
        {
            // With wValue 1 the host asks for the picture's format: five bytes with width, height
            // and a format code. With wValue 0 it asks for pixels, and wIndex is then the page
            // number.
            if (wValue == 1 && wIndex == 0)
            {
                PutLe(reply, m_screen.width, 2);
                PutLe(reply, m_screen.height, 2);
                PutLe(reply, m_screen.format, 1);
            }
            else if (wValue == 0)
            {
                const uint32_t total = 2u * m_screen.width * m_screen.height;
                // Pages start at fixed multiples of the page size, whatever length is asked for,
                // so a request for less than a page leaves the rest of that page unread.
                const uint32_t offset = wIndex * kScreenPage;
                if (offset >= total)
                    return TSTATUS_REQUEST_STALLED;
                // The last page may be short. The check before it keeps the subtraction from
                // wrapping below zero.
                const uint32_t n = std::min({length, kScreenPage, total - offset});
                for (uint32_t k = offset; k < offset + n; ++k)
                {
                    // Works byte by byte, since a read may end in the middle of a pixel. With a
                    // width of 100, byte 401 belongs to pixel 200, at x = 0, y = 2, and being odd
                    // it is the high byte.
                    const uint32_t pixel = k / 2;
                    const uint16_t p = ScreenPixel(pixel % m_screen.width, pixel / m_screen.width);
                    reply.push_back(static_cast<uint8_t>(k % 2 ? p >> 8 : p));
                }
            }
            else
            {
                return TSTATUS_REQUEST_STALLED;
            }
        }
        else
        {
            return TSTATUS_REQUEST_STALLED;
        }
    }
    // Cuts replies that were built in full, such as a whole block, down to what the host asked
    // for.
    if (reply.size() > length)
        reply.resize(length);
    return TSTATUS_SUCCESS;
}

// Answers one poll of one block with a header word and as many pending entries as fit. The counter
// must match the number of successful polls since the last full read, across all blocks: polling
// the rack's four blocks in turn uses 0, 1, 2 and 3.
uint32_t BlockFirmware::Update(uint8_t block, uint16_t counter, uint32_t length, std::vector<uint8_t>& reply)
{
    uint16_t status = 0, continuation = 0, next = 0;
    if (block >= m_def.updateChain)
    {
        status = 16; // no such block
    }
    else
    {
        // The header leads the host from block to block. For the rack's block 0 it is 0x0009, the
        // continuation bit plus next block 1; for block 3 it is 0 and the round ends.
        if (block + 1u < m_def.updateChain)
        {
            continuation = 1;
            next = static_cast<uint16_t>(block + 1);
        }
        // A wrong counter means that host and unit disagree about which updates were delivered, so
        // single entries can no longer be relied on and the host has to read the block afresh.
        if (counter != m_updateCounter || m_blocks[block].fullReadAsked)
            status = kUpdateStatusFullRead;
    }
    PutLe(reply, static_cast<uint32_t>((status << 11) | (continuation << 3) | next), 2);
    // With a status set, only the header goes out. The entries stay queued and the counter does
    // not move, so the same answer comes again until the block is read.
    if (status != 0)
        return TSTATUS_SUCCESS;
    // An entry takes six bytes after the two of the header: 20 usable bytes give room for three.
    // Entries that do not fit stay queued for a later poll.
    const uint32_t room = (std::min(length, kUpdateReplyBytes) - 2) / 6;
    auto& pending = m_blocks[block].pending;
    for (uint32_t k = 0; k < room && !pending.empty(); ++k)
    {
        const Entry e = pending.front();
        pending.pop_front();
        PutLe(reply, e.index, 2);
        PutLe(reply, e.sub, 2);
        PutLe(reply, e.value, 2);
    }
    // An empty update counts too, so the host must step its own counter after every successful
    // poll.
    ++m_updateCounter;
    return TSTATUS_SUCCESS;
}

// Handles host writes: presets, single values and texts. On a model with presets, a write to block
// 1 also raises the modified flag at block 3, index 9, but only while it reads 0, so a run of
// changes does not report the flag again each time.
uint32_t BlockFirmware::RequestOut(uint8_t request, uint16_t wValue, uint16_t wIndex, const uint8_t* data,
                                   uint32_t length)
{
    const auto block = static_cast<uint8_t>(request & 0x07);
    if (request == kReqPreset && m_def.presets)
    {
        // Slot 0 holds the factory settings: recalled, never stored.
        if (length != 1 || wValue > 1 || wIndex >= m_presets.size() || (wValue == 1 && wIndex == 0))
            return TSTATUS_REQUEST_STALLED;
        // wValue 1 stores into the slot and 0 recalls it. The slot number has been checked by now,
        // as Preset indexes with it directly.
        return Preset(wValue, wIndex);
    }
    if ((request & 0xF8) == kReqSetValue)
    {
        // Resolve also refuses unknown blocks, so no separate block check is needed.
        const auto f = Resolve(block, wValue, wIndex);
        if (length == 0 || length > 2 || !f)
            return TSTATUS_REQUEST_STALLED;
        const uint16_t value = GetValueBytes(data, length);
        // The report to the host uses the value read back, not the one sent, because a bit keeps
        // only zero or not zero: a 5 written to a bit is stored and reported as 1.
        Write(block, *f, value);
        // The rack model reports what the host wrote back through GET_UPDATE, as it does for
        // its own changes.
        if (m_def.model == Model::BTSS)
            Report(block, wValue, wIndex, Read(block, *f));
        // A settings change makes the loaded preset modified.
        if (m_def.presets && block == 1 && GetValue(3, 9, 0) == 0)
            SetValue(3, 9, 0, 1);
        return TSTATUS_SUCCESS;
    }
    if ((request & 0xF8) == kReqSetText)
    {
        if (block >= m_blocks.size() || wIndex != 0 || wValue >= m_def.blocks[block].fields.size() || length == 0 ||
            !SetText(block, wValue, std::string_view(reinterpret_cast<const char*>(data), length)))
            return TSTATUS_REQUEST_STALLED;
        // Only a text's first word could travel as an update entry: the rack model asks for a
        // full read of the block instead.
        if (m_def.model == Model::BTSS)
            m_blocks[block].fullReadAsked = true;
        // An empty write is refused above, so a name is cleared by sending a single zero byte,
        // which SetText pads to the full field.
        return TSTATUS_SUCCESS;
    }
    return TSTATUS_REQUEST_STALLED;
}

// Presets hold the settings block. A recall changes too much for single updates, so the unit
// asks the host to read the block again.
uint32_t BlockFirmware::Preset(uint16_t command, uint16_t slot)
{
    // Needs a model with presets, since blocks 1 and 3 are used unchecked.
    auto& settings = m_blocks[1];
    if (command == 1)
    {
        // Storing leaves the live settings alone, so their pending updates remain valid and no
        // full read is needed.
        m_presets[slot] = settings.words;
    }
    else
    {
        settings.words = m_presets[slot];
        // Entries queued before the recall hold values that the preset has just replaced.
        settings.pending.clear();
        settings.fullReadAsked = true;
    }
    // 8 and 9 are positions in the RackGlobals list and must follow it if entries are added before
    // them. Going through SetValue queues both, so the host learns the new slot by polling block
    // 3.
    SetValue(3, 8, 0, slot); // iCURRENTPRESET
    SetValue(3, 9, 0, 0);    // iPRESETHASCHANGED
    return TSTATUS_SUCCESS;
}

// Makes a change on the unit's side and reports it on both models, whereas a value written by the
// host is reported on the rack only. Returns false and changes nothing when the element does not
// exist.
bool BlockFirmware::SetValue(uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
{
    const auto f = Resolve(block, index, sub);
    if (!f)
        return false;
    Write(block, *f, value);
    Report(block, index, sub, value);
    return true;
}

void BlockFirmware::Report(uint8_t block, uint16_t index, uint16_t sub, uint16_t value)
{
    // The rack model sends no word of a name as an entry: a changed name asks for a full read.
    if (m_def.model == Model::BTSS && m_def.blocks[block].fields[index].kind == FieldKind::Text)
        m_blocks[block].fullReadAsked = true;
    else
        Queue(block, index, sub, value);
}

// An element that does not exist gives no value rather than 0, so comparing the result with 0 is
// true only for a real zero.
std::optional<uint16_t> BlockFirmware::GetValue(uint8_t block, uint16_t index, uint16_t sub) const
{
    const auto f = Resolve(block, index, sub);
    if (!f)
        return std::nullopt;
    return Read(block, *f);
}

// Hands out the live words, not a copy, so the caller sees later changes through the same pointer.
// An unknown block gives null.
const std::vector<uint16_t>* BlockFirmware::Block(uint8_t block) const
{
    return block < m_blocks.size() ? &m_blocks[block].words : nullptr;
}

// A press is a count, not a state: the button word goes up by one and wraps from 65535 to 0. Two
// presses between polls reach the host as one entry with the later count, since Queue keeps one
// entry per element.
bool BlockFirmware::PressButton()
{
    if (m_def.buttonBlock < 0)
        return false;
    const auto block = static_cast<uint8_t>(m_def.buttonBlock);
    const uint16_t value = static_cast<uint16_t>(GetValue(block, m_def.buttonIndex, 0).value_or(0) + 1);
    return SetValue(block, m_def.buttonIndex, 0, value);
}

// Returns the full picture row by row, low byte first, as a host would assemble it from complete
// pages. Without a screen the result is empty.
std::vector<uint8_t> BlockFirmware::ScreenBytes() const
{
    std::vector<uint8_t> out;
    if (!m_screen.present)
        return out;
    out.reserve(2u * m_screen.width * m_screen.height);
    for (uint32_t y = 0; y < m_screen.height; ++y)
        for (uint32_t x = 0; x < m_screen.width; ++x)
            PutLe(out, ScreenPixel(x, y), 2);
    return out;
}

} // namespace qcsim
