// The rack model's bindings: the look-up maps of its routing and MIDI settings, the table
// that binds each registry parameter to its block field, and the handler kinds.
#include "Controller/State/BtTower/BaltaroTowerStateController.h"

#include <type_traits>

#include "Controller/ParameterSet.h"
#include "Controller/State/BtTower/BtTowerNames.h"
#include "Controller/State/BtTower/BtTowerValueAccess.h"
#include "Controller/State/IStateControllerHost.h"

namespace Tarvel::Baltaro::BtTower
{

namespace Fw = BtTowerFw;
namespace VA = ValueAccess;
using K = HandlerKind;

namespace
{

std::string Numbered(const std::string& prefix, int n)
{
    return prefix + std::to_string(n);
}

// A MidiSourceWrite parameter is only written; reports from the unit do not reach it through its
// own handler.
bool HasOnChange(HandlerKind kind)
{
    return kind != K::MidiSourceWrite;
}

// These three kinds are reported by the unit and not written through their handlers.
bool HasSetter(HandlerKind kind)
{
    return kind != K::DetectStatus && kind != K::MidiActivity && kind != K::CurrentPreset;
}

} // namespace

// ---- Look-up maps ----

void BaltaroTowerStateController::BuildLookupMaps()
{
    // Codes by group: analog 64 to 79, ADAT 80 to 95, USB 128 to 159, main mix 192 and 193, aux
    // sends 194 to 197. They are the values of the output source fields, and the names are also
    // parts of the matrix parameters' names.
    sourceCodeByName = {{"MainMixL", 192}, {"MainMixR", 193}};
    for (int n = 1; n <= 4; ++n)
        sourceCodeByName[Numbered("AuxSend", n)] = static_cast<uint16_t>(193 + n);
    for (int n = 1; n <= 16; ++n)
    {
        sourceCodeByName[Numbered("Analog", n)] = static_cast<uint16_t>(63 + n);
        sourceCodeByName[Numbered("ADAT", n)] = static_cast<uint16_t>(79 + n);
    }
    for (int n = 1; n <= 32; ++n)
        sourceCodeByName[Numbered("USB", n)] = static_cast<uint16_t>(127 + n);

    // The indices fill 0 to 59 without a gap: speakers 0 and 1, analog 2 to 9, phones 10 and 11,
    // ADAT 12 to 27, USB 28 to 59. The index is the sub-index of the output's source and cue
    // fields.
    destinationIndexByName = {{"SpeakersL", 0}, {"SpeakersR", 1}, {"PhonesL", 10}, {"PhonesR", 11}};
    for (int n = 1; n <= 8; ++n)
        destinationIndexByName[Numbered("Analog", n)] = static_cast<uint16_t>(n + 1);
    for (int n = 1; n <= 16; ++n)
        destinationIndexByName[Numbered("ADAT", n)] = static_cast<uint16_t>(n + 11);
    for (int n = 1; n <= 32; ++n)
        destinationIndexByName[Numbered("USB", n)] = static_cast<uint16_t>(n + 27);

    // The reverse maps rely on each code and each index having a single name; with a duplicate,
    // the later name would replace the earlier one.
    for (const auto& [name, code] : sourceCodeByName)
        sourceNameByCode[code] = name;
    for (const auto& [name, index] : destinationIndexByName)
        destinationNameByIndex[index] = name;

    // The item orders of the immersive channels' destination and source lists.
    destinationCodes = {kNoRoute};
    // Position and code part after item 9, because codes 10 and 11 are not offered: item 9 is code
    // 9, item 10 is code 12. The list has 26 items with the empty route.
    for (uint16_t code = 1; code <= 9; ++code)
        destinationCodes.push_back(code);
    for (uint16_t code = 12; code <= 27; ++code)
        destinationCodes.push_back(code);
    sourceCodes = {kNoRoute};
    // The USB codes come first, so positions do not follow the code order: item 1 is 128, item 33
    // is 64 and item 65 is 192. Reordering the loops would shift the meaning of each list
    // position.
    for (uint16_t code = 128; code <= 159; ++code)
        sourceCodes.push_back(code);
    for (uint16_t code = 64; code <= 95; ++code)
        sourceCodes.push_back(code);
    for (uint16_t code = 192; code <= 197; ++code)
        sourceCodes.push_back(code);

    // The key is the bit's position in the activity word. Outputs use the low byte and inputs
    // start at bit 8; bits 6 and 7 have no parameter.
    midiActivityBits = {{0, "MidiOutActivity_UsbDevice"}, {1, "MidiOutActivity_UsbHost"},
                        {2, "MidiOutActivity_Din1"},      {3, "MidiOutActivity_Din2"},
                        {4, "MidiOutActivity_ClkSync"},   {5, "MidiOutActivity_BtTowerMix"},
                        {8, "MidiInActivity_UsbDevice"},  {9, "MidiInActivity_UsbHost"},
                        {10, "MidiInActivity_Din1"},      {11, "MidiInActivity_BtTowerMix"}};

    // Strip numbers go into bits 4 to 7 of the learn word, and 15 is what a failed name search
    // returns, so a new strip must get a number below 15.
    for (int n = 0; n < 8; ++n)
        midiMixStrips[Numbered("STRIP", n)] = n;
    midiMixStrips["MASTER"] = 8;
    midiMixStrips["CONFIG"] = 9;
    // Control numbers go into the low four bits of the learn word. The same name can have another
    // number on MASTER: AUX1 is 4 here and 1 there.
    midiMixStripControls = {{"FADER", 0}, {"PAN", 1},  {"MUTE", 2}, {"SOLO", 3},
                            {"AUX1", 4},  {"AUX2", 5}, {"AUX3", 6}, {"AUX4", 7}};
    midiMixMasterControls = {{"FADER", 0}, {"AUX1", 1}, {"AUX2", 2}, {"AUX3", 3}, {"AUX4", 4}};
    midiMixConfigControls = {{"INCRBANK", 0}, {"DECRBANK", 1}};
}

// ---- The table ----

void BaltaroTowerStateController::BuildBindings()
{
    // The look-up maps must be filled before this: the output bindings walk them, and with empty
    // maps no output would be bound.
    BindSettings();
    BindVolatiles();
    BindGlobals();
    BindNames();
}

// Binds the parameters of the settings block. Some handler addresses are kept in outputSources,
// dinJacks and usbHostJacks, so the block must not move its handlers when later ones are added.
void BaltaroTowerStateController::BindSettings()
{
    auto bind = [this](HandlerKind kind, const std::string& name, int index, int32_t sub,
                       const Extras& extras = {}) -> SettingsBlock::ParamHandler& {
        return Bind(settingsBlock, kind, name, index, sub, extras);
    };

    // The number in the name is the sub-index in the field's array, here and in most loops below.
    for (int n = 0; n < 4; ++n)
        bind(K::InputFlag, Numbered("ForceRearInput_", n), Fw::iFORCEREARINPUT, n);
    for (int n = 0; n < 2; ++n)
    {
        // InvertedFlag uses its own conversion in both directions, so a report and a write must be
        // changed together.
        bind(K::InvertedFlag, Numbered("ConsumerModeFrontMic_", n), Fw::iCONSUMERMODEFRONTMIC, n);
        bind(K::InvertedFlag, Numbered("ConsumerModeFrontLine_", n), Fw::iCONSUMERMODEFRONTLINE, n);
        bind(K::RawWord, Numbered("InstLineMode_", n), Fw::iINSTLINEMODE, n);
        bind(K::RawWord, Numbered("PhaseFrontMic_", n), Fw::iPHASEFRONTMIC, n);
        bind(K::RawWord, Numbered("PhaseFrontLine_", n), Fw::iPHASEFRONTLINE, n);
        bind(K::RawWord, Numbered("HpfFrontMic_", n), Fw::iHPFFRONTMIC, n);
        bind(K::RawWord, Numbered("HpfFrontLine_", n), Fw::iHPFFRONTLINE, n);
        bind(K::MappedWord, Numbered("InputGainFrontMic_", n), Fw::iINPUTGAINFRONTMIC, n);
        bind(K::MappedWord, Numbered("InputGainComboFrontLine_", n), Fw::iINPUTGAINCOMBOFRONTLINE, n);
        bind(K::LevelWord, Numbered("InputGainMiniFrontLine_", n), Fw::iINPUTGAINMINIFRONTLINE, n);
    }
    for (int n = 0; n < 16; ++n)
    {
        bind(K::InvertedFlag, Numbered("ConsumerModeBackLine_", n), Fw::iCONSUMERMODEBACKLINE, n);
        bind(K::LevelWord, Numbered("InputGainBackLine_", n), Fw::iINPUTGAINBACKLINE, n);
        bind(K::RawWord, Numbered("PhaseBackLine_", n), Fw::iPHASEBACKLINE, n);
        bind(K::RawWord, Numbered("HpfBackLine_", n), Fw::iHPFBACKLINE, n);
    }
    // Front line inputs 2 and 3 have just these two settings; the loop for 0 and 1 above has
    // already bound theirs.
    for (int n = 2; n < 4; ++n)
    {
        bind(K::InvertedFlag, Numbered("ConsumerModeFrontLine_", n), Fw::iCONSUMERMODEFRONTLINE, n);
        bind(K::RawWord, Numbered("PhaseFrontLine_", n), Fw::iPHASEFRONTLINE, n);
    }
    bind(K::InputFlag, "InputLinkFrontLine", Fw::iINPUTLINKFRONTLINE, 0);
    bind(K::InputFlag, "InputLinkFrontMic", Fw::iINPUTLINKFRONTMIC, 0);
    // A back link joins two inputs: its flag is set on both.
    for (int n = 0; n < 8; ++n)
    {
        // InputLinkBack_3, for example, is bound to elements 6 and 7. Both handlers share one
        // parameter.
        bind(K::InputFlag, Numbered("InputLinkBack_", n), Fw::iINPUTLINKBACK, 2 * n);
        bind(K::InputFlag, Numbered("InputLinkBack_", n), Fw::iINPUTLINKBACK, 2 * n + 1);
    }

    for (int n = 0; n < 64; ++n)
    {
        bind(K::RawWord, Numbered("MainMixMuteChannel_", n), Fw::iMAINMIXMUTECHANNEL, n);
        bind(K::RawWord, Numbered("MainMixSoloChannel_", n), Fw::iMAINMIXSOLOCHANNEL, n);
        bind(K::LevelWord, Numbered("MainMixLevelChannel_", n), Fw::iMAINMIXLEVELCHANNEL, n);
        bind(K::MappedWord, Numbered("MainMixPanChannel_", n), Fw::iMAINMIXPANCHANNEL, n);
        bind(K::RawWord, Numbered("MainMixChanShow_", n), Fw::iMAINMIXCHANSHOW, n);
        bind(K::RawWord, Numbered("CueMixMuteChannel_", n), Fw::iCUEMIXMUTECHANNEL, n);
        bind(K::RawWord, Numbered("CueMixSoloChannel_", n), Fw::iCUEMIXSOLOCHANNEL, n);
        bind(K::LevelWord, Numbered("CueMixLevelChannel_", n), Fw::iCUEMIXLEVELCHANNEL, n);
        bind(K::MappedWord, Numbered("CueMixPanChannel_", n), Fw::iCUEMIXPANCHANNEL, n);
        bind(K::RawWord, Numbered("CueMixChanShow_", n), Fw::iCUEMIXCHANSHOW, n);
        // Names count the aux buses from 1, the loop from 0: aux 2 with channel 5 binds
        // SendChannelAux3_5 to element 5 of iSENDCHANNELAUX1 + 2. The four enumerators must
        // therefore be consecutive.
        for (int aux = 0; aux < 4; ++aux)
            bind(K::LevelWord, "SendChannelAux" + std::to_string(aux + 1) + "_" + std::to_string(n),
                 Fw::iSENDCHANNELAUX1 + aux, n);
        // The mute fields use the same arithmetic and need the same consecutive order from
        // iMUTECHANNELAUX1 on.
        for (int aux = 0; aux < 4; ++aux)
            bind(K::RawWord, "MuteChannelAux" + std::to_string(aux + 1) + "_" + std::to_string(n),
                 Fw::iMUTECHANNELAUX1 + aux, n);
    }
    for (int n = 0; n < 32; ++n)
    {
        bind(K::RawWord, Numbered("MainMixChanStereoShow_", n), Fw::iMAINMIXCHANSTEREOSHOW, n);
        bind(K::RawWord, Numbered("CueMixChanStereoShow_", n), Fw::iCUEMIXCHANSTEREOSHOW, n);
    }
    bind(K::LevelWord, "MasterLevelMainMix", Fw::iMASTERLEVELMAINMIX, 0);
    bind(K::LevelWord, "MasterLevelCueMix", Fw::iMASTERLEVELCUEMIX, 0);
    for (int n = 0; n < 4; ++n)
    {
        bind(K::RawWord, Numbered("LinkStereoAux_", n), Fw::iLINKSTEREOAUX, n);
        bind(K::RawWord, Numbered("PrePostChannelAux_", n), Fw::iPREPOSTCHANNELAUX, n);
    }
    // Here the bus selects the field and the sub-index stays 0; for AuxBusMute_ below, one field
    // holds all four and the names start at 0.
    for (int aux = 0; aux < 4; ++aux)
        bind(K::LevelWord, Numbered("MasterLevelAux", aux + 1), Fw::iMASTERLEVELAUX1 + aux, 0);
    for (int n = 0; n < 4; ++n)
        bind(K::RawWord, Numbered("AuxBusMute_", n), Fw::iAUXBUSMUTE, n);

    bind(K::RawWord, "MonoSpeakers", Fw::iMONOSPEAKERS, 0);
    bind(K::RawWord, "DimSpeakers", Fw::iDIMSPEAKERS, 0);
    bind(K::ScaledWord, "DimValSpeakers", Fw::iDIMVALSPEAKERS, 0);
    bind(K::ScaledWord, "DimValPhones", Fw::iDIMVALPHONES, 0);
    bind(K::ScaledWord, "AltSpkEnable", Fw::iALTSPKENABLE, 0);
    bind(K::ScaledWord, "AltSpkFeatureEnable", Fw::iALTSPKFEATUREENABLE, 0);
    bind(K::LevelWord, "AltSpkTrim", Fw::iALTSPKTRIM, 0);
    bind(K::ScaledWord, "AltSpkDest", Fw::iALTSPKDEST, 0);
    bind(K::RawWord, "GroundLiftOutputs", Fw::iGROUNDLIFTOUTPUTS, 0);
    bind(K::ScaledWord, "FrontOutputMode", Fw::iFRONTOUTPUTMODE, 0);
    for (int n = 0; n < 8; ++n)
        bind(K::LevelWord, Numbered("OutputGain_", n), Fw::iOUTPUTGAIN, n);
    for (int n = 0; n < 4; ++n)
    {
        // Like the back links, one parameter stands for two elements: OutputLink_1 covers outputs
        // 2 and 3.
        bind(K::RawWord, Numbered("OutputLink_", n), Fw::iOUTPUTLINK, 2 * n);
        bind(K::RawWord, Numbered("OutputLink_", n), Fw::iOUTPUTLINK, 2 * n + 1);
    }

    // Every output's source with its row of matrix cells, and its two cue cells.
    for (const auto& [output, index] : destinationIndexByName)
    {
        // One cell for each of the 70 sources, with names such as Matrix_SpeakersL_USB1. The
        // source's name is also the role, from which Bind finds the source code.
        Extras cells;
        for (const auto& entry : sourceCodeByName)
            cells.emplace_back(entry.first, "Matrix_" + output + "_" + entry.first);
        // The map is walked by name, so the slot comes from the index and not from the loop's
        // position. The at call throws if an index does not fit outputSources.
        outputSources.at(index) =
            &bind(K::OutputSource, Numbered("OutputSourceSelection_", index), Fw::iOUTPUTSOURCESELECTION, index, cells);
        // Each cue field has one button in the matrix, passed under the role MatrixButtonParam
        // next to the numbered parameter.
        bind(K::MatrixButton, Numbered("CueSelectionL_", index), Fw::iCUESELECTIONL, index,
             {{"MatrixButtonParam", "Matrix_" + output + "_CueL"}});
        bind(K::MatrixButton, Numbered("CueSelectionR_", index), Fw::iCUESELECTIONR, index,
             {{"MatrixButtonParam", "Matrix_" + output + "_CueR"}});
    }
    bind(K::RawWord, "CueModeEnabled", Fw::iCUEMODEENABLED, 0);

    // The last number is what Setter hands to WriteMidiSource, which does not receive the field
    // index: MidiSource_0 passes 5 and MidiSource_3 passes 4.
    bind(K::MidiSourceWrite, "MidiSource_0", Fw::iMIDISOURCEDINJACK1, 5);
    bind(K::MidiSourceWrite, "MidiSource_1", Fw::iMIDISOURCEDINJACK2, 6);
    bind(K::MidiSourceWrite, "MidiSource_2", Fw::iMIDISOURCEDINCLOCK, 7);
    bind(K::MidiSourceWrite, "MidiSource_3", Fw::iMIDISOURCEUSBHOSTJACK1, 4);
    bind(K::FirmwareGated, "MidiSource_4", Fw::iMIDISOURCEBTSSMIXERCTRL, 0);
    // The flags' handlers are kept by jack number, so code that works on the whole group can reach
    // them without a name search.
    for (int n = 0; n < 16; ++n)
        dinJacks[static_cast<size_t>(n)] =
            &bind(K::MidiSourceFlag, Numbered("MidiSourceDinJack1_", n), Fw::iMIDISOURCEDINJACK1, n);
    for (int n = 0; n < 16; ++n)
        usbHostJacks[static_cast<size_t>(n)] =
            &bind(K::MidiSourceFlag, Numbered("MidiSourceUsbHostJack1_", n), Fw::iMIDISOURCEUSBHOSTJACK1, n);
    bind(K::RawWord, "MidiPreferredMode", Fw::iMIDIPREFERREDMODE, 0);
    bind(K::ScaledWord, "MidiUsbHostCableNumberDiscrete", Fw::iMIDIUSBHOSTCABLENUMBER, 0);
    bind(K::ScaledWord, "MidiDinClockMode", Fw::iMIDIDINCLOCKMODE, 0);
    bind(K::ScaledWord, "MonitoringButtonMode", Fw::iMONITORINGBUTTONMODE, 0);
    bind(K::ScaledWord, "ImpedanceWordClock", Fw::iIMPEDANCEWORDCLOCK, 0);
    bind(K::ScaledWord, "ForceDoubleSmux", Fw::iFORCEDOUBLESMUX, 0);
    bind(K::ScaledWord, "PassThruWordClock", Fw::iPASSTHRUWORDCLOCK, 0);
    bind(K::ScaledWord, "ClockSrcSelected", Fw::iCLOCKSRCSELECTED, 0);

    for (int n = 0; n < 6; ++n)
        bind(K::RawWord, Numbered("ImmersiveControls_", n), Fw::iIMMERSIVECONTROLS, n);
    for (int n = 0; n < 12; ++n)
        bind(K::RawWord, Numbered("ImmersiveGroupsControls_", n), Fw::iIMMERSIVEGROUPSCONTROLS, n);
    bind(K::LevelWord, "BassManagementMixLevel", Fw::iBASSMANAGEMENTMIXLEVEL, 0);
    bind(K::ScaledWord, "ImmersiveLfeCutoffFrequency", Fw::iIMMERSIVELFECUTOFFFREQUENCY, 0);
    bind(K::LevelWord, "ImmersiveAvDelay", Fw::iIMMERSIVEAVDELAY, 0);
    for (int n = 0; n < 16; ++n)
    {
        bind(K::ScaledWord, Numbered("ImmersiveChannelType_", n), Fw::iIMMERSIVECHANNELTYPE, n);
        // The destination handler carries two more parameters, ImDst and ImSrc of the same
        // channel, so reports and writes can keep all three in step.
        bind(K::ImmersiveDestination, Numbered("ImmersiveChannelDestination_", n), Fw::iIMMERSIVECHANNELDESTINATION, n,
             {{"DiscreteDestParam", Numbered("ImDst", n)}, {"DiscreteSourceParam", Numbered("ImSrc", n)}});
        bind(K::LevelWord, Numbered("ImmersiveChannelTrim_", n), Fw::iIMMERSIVECHANNELTRIM, n);
        // The delay brings its counterpart in meters along under the role MetersParam; both
        // directions of this kind receive it.
        bind(K::MeterLinkedLevel, Numbered("ImmersiveChannelDelay_", n), Fw::iIMMERSIVECHANNELDELAY, n,
             {{"MetersParam", Numbered("ImmersiveChannelDelayMeters_", n)}});
        bind(K::ScaledWord, Numbered("ImmersiveBassManagementMode_", n), Fw::iIMMERSIVEBASSMANAGEMENTMODE, n);
        bind(K::MappedWord, Numbered("ImmersiveBassManagementFrequency_", n), Fw::iIMMERSIVEBASSMANAGEMENTFREQUENCY, n);
    }
    for (int n = 0; n < 16; ++n)
        bind(K::LevelWord, Numbered("AdatOutputGain_", n), Fw::iADATOUTPUTGAIN, n);
    bind(K::RawWord, "MonitorLevelLock", Fw::iMONITORLEVELLOCK, 0);
    bind(K::RawWord, "MonitorReferenceLevel", Fw::iMONITORREFERENCELEVEL, 0);
    // The cue cells once more as plain flags.
    for (int n = 0; n < 60; ++n)
        bind(K::RawWord, Numbered("CueSelectionL_", n), Fw::iCUESELECTIONL, n);
    // 60 is the number of destination indices, so these are the same fields as the MatrixButton
    // bindings above. Each cue parameter thus has two handlers.
    for (int n = 0; n < 60; ++n)
        bind(K::RawWord, Numbered("CueSelectionR_", n), Fw::iCUESELECTIONR, n);
}

// Binds the volatiles block. No kind used here takes linked parameters or needs its handler kept,
// so the local bind drops both.
void BaltaroTowerStateController::BindVolatiles()
{
    auto bind = [this](HandlerKind kind, const std::string& name, int index, int32_t sub) {
        Bind(volatilesBlock, kind, name, index, sub);
    };
    bind(K::ScaledWord, "ClockFreqInternal", Fw::iCLOCKFREQINTERNAL, 0);
    bind(K::ScaledWord, "ClockFreqADAT", Fw::iCLOCKFREQADAT, 0);
    bind(K::ScaledWord, "ClockFreqWCLK", Fw::iCLOCKFREQWCLK, 0);
    // Bound as InputFlag and not RawWord, because a change here must also run
    // UpdateCurrentInputTypes.
    for (int n = 0; n < 4; ++n)
        bind(K::InputFlag, Numbered("Act48VFrontMic_", n), Fw::iACT48VFRONTMIC, n);
    bind(K::RawWord, "MuteSpeakers", Fw::iMUTESPEAKERS, 0);
    bind(K::DetectStatus, "DetectsStatus", Fw::iDETECTSSTATUS, 0);
    bind(K::LevelWord, "TrimPhones", Fw::iTRIMPHONES, 0);
    bind(K::MidiActivity, "MidiActivity", Fw::iMIDIACTIVITY, 0);
    for (int n = 0; n < 102; ++n)
        bind(K::RawWord, Numbered("ClippingStates_", n), Fw::iCLIPPINGSTATES, n);
    // A kind of its own: apart from the posted number, a report must also update the learn buttons
    // through OnMidiLearnChanged.
    bind(K::MidiLearn, "MidiLearn", Fw::iMIDILEARN, 0);
    bind(K::LevelWord, "ImmersiveSpeakersLevelLimit", Fw::iIMMERSIVESPEAKERSLEVELLIMIT, 0);
    bind(K::RawWord, "ImmersiveEnableReference", Fw::iIMMERSIVEENABLEREFERENCE, 0);
    for (int n = 0; n < 16; ++n)
    {
        bind(K::RawWord, Numbered("ImmersiveClippingStates_", n), Fw::iIMMERSIVECLIPPINGSTATES, n);
        bind(K::RawWord, Numbered("ImmersiveChannelTest_", n), Fw::iIMMERSIVECHANNELTEST, n);
    }
}

// Binds the globals block: speaker level, device identity, presets and the MIDI mix assignments.
void BaltaroTowerStateController::BindGlobals()
{
    auto bind = [this](HandlerKind kind, const std::string& name, int index, int32_t sub, const Extras& extras = {}) {
        Bind(globalsBlock, kind, name, index, sub, extras);
    };
    bind(K::LevelWord, "LevelSpeakers", Fw::iLEVELSPEAKERS, 0);
    bind(K::DeviceName, "DeviceName", Fw::iDEVICENAME, 0);
    bind(K::SerialNumber, "SerialNumber", Fw::iSERIALNUMBER, 0);
    // Has no setter; a preset is changed through the load commands in SetStateParam.
    bind(K::CurrentPreset, "CurrentPreset", Fw::iCURRENTPRESET, 0);
    bind(K::RawWord, "PresetHasChanged", Fw::iPRESETHASCHANGED, 0);
    // Preset names are separate fields, so PresetName3 is iPRESETNAME1 + 2 with sub-index 0. The
    // enumerators must be consecutive.
    for (int n = 1; n <= 8; ++n)
        bind(K::PresetName, Numbered("PresetName", n), Fw::iPRESETNAME1 + n - 1, 0);
    bind(K::ScaledWord, "ClippingReset", Fw::iCLIPPINGRESET, 0, {{"SpecificMappingInMixer", "Clipping Reset"}});
    bind(K::ScaledWord, "PeakmeterOrangeThreshold", Fw::iPEAKMETERORANGETHRESHOLD, 0);
    // The order must equal that of the enumerators from iMIDIMIXCTLSTRIPFADER on, since the
    // position is added to it: MUTE at 2 with strip 5 binds MIDIMIXCTLSTRIPMUTE_5 to element 5 of
    // that field plus 2.
    static const char* const kStripControls[] = {"FADER", "PAN", "MUTE", "SOLO", "AUX1", "AUX2", "AUX3", "AUX4"};
    for (int n = 0; n < 8; ++n)
    {
        for (int control = 0; control < 8; ++control)
            bind(K::MidiMixControl, std::string("MIDIMIXCTLSTRIP") + kStripControls[control] + "_" + std::to_string(n),
                 Fw::iMIDIMIXCTLSTRIPFADER + control, n);
    }
    // The master and config fields have no strip number in their names, so Bind leaves the strip
    // of their MidiMixField at its default.
    bind(K::MidiMixControl, "MIDIMIXCTLMASTERFADER", Fw::iMIDIMIXCTLMASTERFADER, 0);
    for (int aux = 0; aux < 4; ++aux)
        bind(K::MidiMixControl, Numbered("MIDIMIXCTLMASTERAUX", aux + 1), Fw::iMIDIMIXCTLMASTERAUX1 + aux, 0);
    bind(K::MidiMixControl, "MIDIMIXCTLCONFIGINCRBANK", Fw::iMIDIMIXCTLCONFIGINCRBANK, 0);
    bind(K::MidiMixControl, "MIDIMIXCTLCONFIGDECRBANK", Fw::iMIDIMIXCTLCONFIGDECRBANK, 0);
    bind(K::RawWord, "MidiMixCtlBankIndex", Fw::iMIDIMIXCTLBANKINDEX, 0);
    bind(K::MidiMixStrip, "MidiMixCtlChannelsPerBank", Fw::iMIDIMIXCTLCHANNELSPERBANK, 0,
         {{"DiscreteParam", "MidiMixCtlChannelsPerBankDiscrete"}});
    bind(K::RawWord, "MuteButtonMode", Fw::iMUTEBUTTONMODE, 0);
    bind(K::RawWord, "AfterPowerCut", Fw::iAFTERPOWERCUT, 0);
    // Reports are converted as for LevelWord; the kind differs in the write, where LevelWord gets
    // true as its last argument.
    bind(K::FloorLevelWord, "ImmersiveSpeakersLevel", Fw::iIMMERSIVESPEAKERSLEVEL, 0);
    bind(K::RawWord, "ImmersiveMuteSpeakers", Fw::iIMMERSIVEMUTESPEAKERS, 0);
}

void BaltaroTowerStateController::BindNames()
{
    // Names that the device's table lacks are not in the list, so their parameters stay without a
    // handler.
    for (const ChannelNameField& field : ChannelNameFields())
        Bind(namesBlock, K::ChannelName, field.parameter, field.index, 0);
}

// ---- The kinds ----

template <class Block>
typename Block::ParamHandler& BaltaroTowerStateController::Bind(Block& block, HandlerKind kind, const std::string& name,
                                                                int index, int32_t sub, const Extras& extras)
{
    using Handler = typename Block::ParamHandler;
    using Index = std::remove_cvref_t<decltype(std::declval<typename Handler::Field&>().index)>;

    // The handler's closures keep a reference to this record, so it must live as long as the
    // handler does.
    USBParameter& record = GetParamByName(name);
    // The index is cast to the type the block's fields use. The role "default" is the key under
    // which OnChange and Setter find the field again.
    Handler handler(record, static_cast<Index>(index), sub, "default", {}, {});
    // Linked parameters are added before the route cells are built, since the cells take their
    // pointers from handler.params.
    for (const auto& [role, extra] : extras)
        handler.AddParam(role, GetParamByName(extra));
    if (kind == K::OutputSource)
    {
        // For this kind a role must be a name from sourceCodeByName; any other makes at throw.
        // Cells are appended, so binding the same output twice would double them.
        std::vector<Cell>& cells = routeCells[record.id];
        for (const auto& [role, extra] : extras)
            cells.push_back(Cell{sourceCodeByName.at(role), handler.params.at(role)});
    }
    else if (kind == K::MidiMixControl)
    {
        // "MIDIMIXCTL" + suffix; a strip field's suffix ends in "_" + its strip.
        const std::string suffix = name.substr(std::string("MIDIMIXCTL").size());
        // MIDIMIXCTLSTRIPFADER_3 has the suffix STRIPFADER_3, which leads to
        // MidiMixCtlChannel_STRIPFADER_3 and its siblings. The entry also makes the field known to
        // CheckMidiMixConflicts, which ignores ids not listed here.
        MidiMixField& field = midiMixFields[record.id];
        field.channel = &GetParamByName("MidiMixCtlChannel_" + suffix);
        field.type = &GetParamByName("MidiMixCtlType_" + suffix);
        field.value = &GetParamByName("MidiMixCtlValue_" + suffix);
        field.warning = &GetParamByName("MidiMixCtlWarning_" + suffix);
        // Searching backwards from position 0 tests for a prefix. The digits after the last
        // underscore are the strip, so STRIPAUX1_6 gives 6 and not 1.
        if (suffix.rfind("STRIP", 0) == 0)
            field.strip = std::stoi(suffix.substr(suffix.rfind('_') + 1));
    }
    // The shared frame: a held parameter is not overwritten by the unit, and every write
    // holds it.
    if (HasOnChange(kind))
    {
        // The closure refers to this controller, the block and the record, so the handler must not
        // be used after any of them is gone.
        handler.onChange = [this, &block, &record, kind](Handler& bound) {
            if (IsHeld(record.id))
                return;
            OnChange(block, kind, bound, record);
        };
    }
    if (HasSetter(kind))
    {
        handler.setter = [this, &block, &record, kind](Handler& bound) {
            Setter(block, kind, bound, record);
            // The hold begins after the write has been issued, and the onChange above then ignores
            // reports for this parameter while it lasts.
            MarkHeld(record.id);
        };
    }
    return block.AddParamHandler(std::move(handler));
}

// Carries a report from the unit into the parameter: the field is read from the block, converted
// by kind and posted. Kinds that touch several parameters pass the raw word or text to a method of
// their own. The conversions must mirror those in Setter.
template <class Block>
void BaltaroTowerStateController::OnChange(Block& block, HandlerKind kind, typename Block::ParamHandler& handler,
                                           USBParameter& record)
{
    switch (kind)
    {
    case K::InputFlag:
        PostDeviceValue(record, VA::FlagToValue(block.ReadField(handler)));
        // The input types depend on these flags, so they are worked out again after each report,
        // just as after a write.
        UpdateCurrentInputTypes();
        break;
    case K::InvertedFlag:
        PostDeviceValue(record, VA::InvertedFlagToValue(block.ReadField(handler)));
        break;
    case K::RawWord:
        PostDeviceValue(record, VA::RawToValue(block.ReadField(handler)));
        break;
    case K::MidiLearn:
    {
        // Read once, so the posted number and the learn buttons follow the same word.
        const uint16_t word = block.ReadField(handler);
        PostDeviceValue(record, VA::RawToValue(word));
        OnMidiLearnChanged(static_cast<float>(word));
        break;
    }
    case K::MappedWord:
        PostDeviceValue(record, VA::MappedToValue(record, block.ReadField(handler)));
        break;
    case K::LevelWord:
    case K::FloorLevelWord:
        // Level words are signed: 0xFFFF stands for -1, not 65535. Without the cast, negative
        // levels would come out as very high ones.
        PostDeviceValue(record, VA::LevelToNormalized(record, static_cast<int16_t>(block.ReadField(handler))));
        break;
    case K::ScaledWord:
        // This kind is posted with PostAlways, where the other numeric kinds use PostDeviceValue.
        PostAlways(record, VA::ScaledToValue(record, block.ReadField(handler)));
        break;
    case K::MidiSourceFlag:
        PostDeviceValue(record, VA::FlagToValue(block.ReadField(handler)));
        // The sub-index tells which jack's flag changed.
        OnMidiSourceJackChanged(handler.fields.at("default").sub);
        break;
    case K::DetectStatus:
        // The word is handed over whole; the parameter DetectsStatus itself is not posted here.
        OnDetectsStatusChanged(block.ReadField(handler));
        break;
    case K::MidiActivity:
        OnMidiActivityChanged(block.ReadField(handler));
        break;
    case K::SerialNumber:
    case K::ChannelName:
        UnitReports().SetParamTextInGuiThread(record.id, block.ReadText(handler));
        break;
    case K::OutputSource:
        OnOutputSourceChanged(record, block.ReadField(handler));
        break;
    case K::MatrixButton:
        OnMatrixButtonChanged(record, handler.params, block.ReadField(handler));
        break;
    case K::ImmersiveDestination:
        OnImmersiveDestinationChanged(record, handler.params, block.ReadField(handler));
        break;
    case K::MeterLinkedLevel:
        OnDelayChanged(record, handler.params, block.ReadField(handler));
        break;
    case K::FirmwareGated:
        OnFirmwareGatedChanged(record, block.ReadField(handler));
        break;
    case K::DeviceName:
        OnDeviceNameChanged(record, block.ReadText(handler));
        break;
    case K::CurrentPreset:
        OnCurrentPresetChanged(record, block.ReadField(handler));
        break;
    case K::PresetName:
        OnPresetNameChanged(record, block.ReadText(handler));
        break;
    case K::MidiMixControl:
        OnMidiMixControlChanged(record, block.ReadField(handler));
        break;
    case K::MidiMixStrip:
        OnChannelsPerBankChanged(record, handler.params, block.ReadField(handler));
        break;
    // Bind gives this kind no onChange, so the case only completes the switch.
    case K::MidiSourceWrite:
        break;
    }
}

// Carries the parameter into the unit's field. The value comes from the record, not from an
// argument, so a caller must update the record first. FieldRef names the target by block, index
// and sub-index.
template <class Block>
void BaltaroTowerStateController::Setter(Block& block, HandlerKind kind, typename Block::ParamHandler& handler,
                                         USBParameter& record)
{
    const auto& field = handler.fields.at("default");
    const float value = record.value.GetNumber();
    const FieldRef ref{block.GetStateId(), static_cast<uint16_t>(field.index), static_cast<uint16_t>(field.sub)};
    auto write = [&](uint16_t word) { WriteWord(ref, word); };
    switch (kind)
    {
    case K::InputFlag:
        // The flag is written before the input types are worked out again.
        write(VA::TruncatedWord(value));
        UpdateCurrentInputTypes();
        break;
    case K::InvertedFlag:
        write(VA::InvertedFlagWord(value));
        break;
    case K::RawWord:
    case K::MidiSourceFlag:
    case K::MidiMixControl:
        // These kinds send the number as it stands: a MIDI mix code of 16903 goes out as 16903.
        write(VA::TruncatedWord(value));
        break;
    case K::MidiLearn:
        SetMidiLearn(record, ref);
        break;
    case K::MappedWord:
        write(VA::MappedWord(record, value));
        break;
    case K::LevelWord:
        write(VA::LevelWord(record, value, false));
        break;
    case K::FloorLevelWord:
        write(VA::LevelWord(record, value, true));
        break;
    case K::ScaledWord:
        write(VA::ScaledWord(record, value));
        break;
    case K::MidiSourceWrite:
        WriteMidiSource(record, field.sub);
        break;
    case K::SerialNumber:
    case K::PresetName:
    case K::ChannelName:
        WriteText(block, handler, record);
        break;
    case K::OutputSource:
        // The word the block holds now is read before any write, so the method can tell the old
        // source from the new one.
        SetOutputSource(record, ref, block.ReadField(handler), value);
        break;
    case K::MatrixButton:
        SetMatrixButton(record, handler.params, ref);
        break;
    case K::ImmersiveDestination:
        SetImmersiveDestination(record, handler.params, ref);
        break;
    case K::MeterLinkedLevel:
        SetDelay(record, handler.params, ref, block.ReadField(handler));
        break;
    case K::FirmwareGated:
        SetFirmwareGated(record, ref);
        break;
    case K::DeviceName:
        // Gets the field's size and present text as well, so it can fit the name and compare it.
        SetDeviceName(record, ref, field.dataSize, block.ReadText(handler));
        break;
    case K::MidiMixStrip:
        // Also receives the bank size held in the block at this moment, before the new one is
        // written.
        SetChannelsPerBank(record, handler.params, ref, block.ReadField(handler));
        break;
    // HasSetter excludes these kinds, so they do not get here from a bound handler.
    case K::DetectStatus:
    case K::MidiActivity:
    case K::CurrentPreset:
        break;
    }
}

// Shared by the serial number, preset names and channel names: cuts the record's text to the field
// and sends it if it differs from what the block holds.
template <class Block>
void BaltaroTowerStateController::WriteText(Block& block, const typename Block::ParamHandler& handler,
                                            const USBParameter& record)
{
    const auto& field = handler.fields.at("default");
    // The unit takes the text with its zero byte inside the field: a longer text is cut.
    std::string text = VA::TextForField(record.value.GetText(), field.dataSize);
    // The cut text is compared, not the full one; otherwise a name too long for the field would
    // look changed at each write and be sent again.
    if (text == block.ReadText(handler))
        return;
    WriteStateText(static_cast<uint16_t>(field.index), text, block.GetStateId());
}

} // namespace Tarvel::Baltaro::BtTower
