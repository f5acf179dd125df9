// The widget tag table and its creator registry.
#include "core/builder/WidgetTagTable.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/component/SmartComponent.h"
#include "core/component/SmartComponentMouseGroup.h"
#include "core/builder/DialogCreators.h"
#include "core/builder/DisplayWidgets.h"
#include "core/builder/ButtonCreators.h"
#include "core/builder/ComboboxCreators.h"
#include "core/builder/TextWidgetCreators.h"
#include "core/builder/PanelWidgetCreators.h"
#include "core/builder/WindowWidgetCreators.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// The size follows from the rows.
constexpr auto kWidgetRows = std::to_array<WidgetTagRow>({
    {"aboutpanel", "AboutPanel", kInPlace},
    {"activefilterscomponent", "ActiveFiltersComponent", kInPlace},
    {"adsrenvelope", "ADSREnvelope", kNone},
    {"autoscroll-label", "AutoScrollLabel", kNone},
    {"basiccurveeditor", "BasicCurveEditor", kNone},
    {"blurable-component", "BlurableComponent", kInPlace},
    {"brezzo-wavedrawer", "BrezzoWaveDrawer", kNone},
    {"browsablevelocityeditor", "BrowsableVelocityEditor", kNone},
    {"browser_toolbar_preset", "BrowserToolbarPreset", kPresets | kBuilder | kMode},
    {"browsercombobox", "BrowserCombobox", kPresets},
    {"button", "Button", kNone},
    {"buttoncontrolled", "ButtonControlled", kMidi | kInPlace},
    {"cableinput", "CableInput", kNone},
    {"cablemanager", "CableManager", kNone},
    {"cableoutput", "CableOutput", kNone},
    {"circular-bands-view", "CircularBandsViewer", kNone},
    {"circularbutton", "CircularButton", kMidi},
    {"circularstatusbar", "CircularStatusBar / StatusBarControlled<CircularStatusBar>", kNone},
    {"codebox", "CodeBox", kInPlace},
    {"combobox", "Combobox", kMidi},
    {"combobox-custom", "ComboboxCustom", kMidi},
    {"combobox-popup", "BrowserComboboxMessagePopup", kInPlace},
    {"confirmationbutton", "ConfirmationButton", kMidi},
    {"copyblockcomp", "CopyBlockComponent", kPresets},
    {"copyicon", "CopyIcon", kNone},
    {"cpumeter", "CpuMeter", kInPlace},
    {"cursor", "Cursor", kNone},
    {"curve-editor", "CurveEditor", kInPlace},
    {"curve-small-view", "CurveSmallView", kInPlace},
    {"custom-shaped-component", "CustomShapedComponent", kNone},
    {"destination-editor-with-matrix", "DestinationEditorWithMatrix", kNone},
    {"destination-editor-with-slots", "DestinationEditorWithSlots", kNone},
    {"dialog", "TarvelDialog", kNone},
    {"dispersion_panel", "DispersionPanel", kNone},
    {"distortion-screen", "DistortionScreen", kInPlace},
    {"double_fader", "DoubleSlider", kOwnChildren | kMidi},
    {"double_knob", "DoubleSlider", kOwnChildren | kMidi},
    {"draggable_modulation_container", "DraggableModulationContainer", kNone},
    {"draggable_slot", "DraggableSlot", kNone},
    {"draggable_slot_container", "DraggableSlotContainer", kNone},
    {"dropcomponentmousegroup", "DropComponentMouseGroup", kInPlace},
    {"droppresetcomponent", "DropPresetComponent", kNone},
    {"dynalist", "DynaList", kNone},
    {"editablebutton", "EditableButton", kNone},
    {"editablesmartfilledcomponent", "EditableSmartFilledComponent", kNone},
    {"effect-pedals", "EffectPedals", kInPlace},
    {"eight-positions-keyboard", "EightPositionsKeyboard", kNone},
    {"env-follower-visualizer", "EnvFollowerVisualizer", kNone},
    {"envelopeeditor", "EnvelopeEditor", kOwnChildren | kInPlace},
    {"envelopemixer", "EnvelopeMixer", kNone},
    {"eq_spectrum", "EQSpectrum", kNone},
    {"fader", "Slider", kOwnChildren | kMidi},
    {"feedbacktracer", "FeedbackTracer", kNone},
    {"file_navigator", "FileNavigator", kNone},
    {"filedroptarget", "FileDropTarget", kInPlace},
    {"filterscreen_cluster", "ClusterFilterScreen", kNone},
    {"filterscreen_comb", "CombFilterScreen", kNone},
    {"filterscreen_formant", "FormantFilterScreen", kNone},
    {"filterscreen_kelva", "KelvaFilterScreen", kNone},
    {"filterscreen_lofi", "LoFiFilterScreen", kNone},
    {"filterscreen_multimode", "MultiModeBiquadScreen", kNone},
    {"filterscreen_phaser", "PhaserFilterScreen", kNone},
    {"filterscreen_trinel", "TrinelFilterScreen", kNone},
    {"filterscreen_vostra", "VostraFilterScreen", kNone},
    {"flex-horizontal", "Flex", kNone},
    {"flex-vertical", "Flex", kNone},
    {"freepianoroll", "FreeZirazRoll<1024>", kNone},
    {"freepianoroll-rangedisplay", "FreeZirazRollRangeDisplay<1024>", kNone},
    {"freevelocityroll", "FreeVelocityRoll<1024>", kNone},
    {"glanimatedimage", "GLAnimatedImage", kNone},
    {"glower", "Glower", kInPlace},
    {"graduation", "GraduationComponent", kInPlace},
    {"grainshapescreen", "GrainShapeScreen", kNone},
    {"highlight_overlay", "HighlightOverlay", kNone},
    {"highlightcontainer", "HighlightContainer", kNone},
    {"highlightmenu", "HighlightMenu", kInPlace},
    {"histogram", "Histogram", kNone},
    {"hoverable_knob", "HoverableSlider", kOwnChildren | kMidi},
    {"ibutton", "IButton", kMidi},
    {"icon-button", "Button", kNone},
    {"icon-buttoncontrolled", "ButtonControlled", kMidi | kInPlace},
    {"imagevumeter", "ImageVuMeter", kInPlace},
    {"joystick", "Joystick", kMidi},
    {"joystick-path", "JoystickPath", kNone},
    {"keyboard", "Keyboard", kNone},
    {"keyboardselector", "KeyboardSelector", kInPlace},
    {"knob", "Slider", kOwnChildren | kMidi},
    {"label", "SmartComponent", kInPlace},
    {"led", "Led", kNone},
    {"lfoscreen", "LfoShapeScreen", kNone},
    {"liveclock", "LiveClock", kInPlace},
    {"liveplaylistcomponent", "PlaylistLiveComponent", kInPlace},
    {"liveplaylistpanel", "PlaylistLivePanel", kPresets | kInPlace},
    {"localpresetcombobrowser", "LocalPresetComboboxBrowser", kInPlace},
    {"localpresetcombobrowser_controlled", "LocalPresetComboboxBrowserControlled", kNone},
    {"logger_output", "LoggerOutputView", kInPlace},
    {"loopablemultisegment", "LoopableMultipointEnvelopEditor", kInPlace},
    {"matrixhighlight", "MatrixHighlight", kNone},
    {"matrixline", "MatrixLine", kMidi},
    {"MCBBrowserlistcontainer", "MCBBrowserListContainer", kNone},
    {"MCBBrowsertextitem", "MCBBrowserItem", kNone},
    {"MCBDispatcher", "MCBDispatcher", kNone},
    {"MCBFileBrowser", "MCBFileBrowser", kNone},
    {"MCBItemseparator", "MCBSeparator", kNone},
    {"message-popup", "MessagePopup", kInPlace},
    {"midiassignmentresultlist", "MidiAssignmentResultList", kMidi | kPresets},
    {"midiassignmentresultlistheader", "MidiAssignmentResultListHeader", kNone},
    {"mini_file_browser", "MiniFileBrowser / MiniFileBrowserControlled", kOwnChildren},
    {"modbutton", "ModulableButton", kMidi},
    {"modulation-curve", "ModulationCurve", kOwnChildren | kInPlace},
    {"modulation-drag-target", "ModulationDragTargetT", kNone},
    {"modulation_drag_dest", "ModulationDragDestComponent", kNone},
    {"modulation_drag_source", "ModulationDragSource", kNone},
    {"modulation_drag_source_display", "ModulationDragSourceDisplay", kNone},
    {"modulemanager", "ModuleManager", kInPlace},
    {"msegpresetbrowser", "MsegPresetBrowser", kNone},
    {"multibandeq", "MultiBandEQ", kOwnChildren},
    {"multisegment", "BasicMultiPointEnvelopEditor", kInPlace},
    {"newplaylistbutton", "NewPlaylistButton", kPresets},
    {"newsamplebanklist", "NewSampleBankList", kNone},
    {"newsamplebrowser", "NewSampleBrowser", kNone},
    {"newsamplelist", "NewSampleList", kNone},
    {"notecurveeditor", "NoteCurveEditor", kInPlace},
    {"okcanceldialog", "OkCancelDialog", kNone},
    {"opengl-smartcomponent", "OpenGLRenderedSmartComponent", kInPlace},
    {"opengl_knob", "OpenGLSlider", kOwnChildren | kMidi | kInPlace},
    {"opengl_oscilloscope", "OpenGLOscilloscope", kNone},
    {"oscilloscope", "Oscilloscope", kInPlace},
    {"pack-info-viewer", "PackInfoViewer", kPresets},
    {"param-eq", "ParamEQ", kInPlace | kMode},
    {"param-label", "ParamLabel", kInPlace},
    {"paramdata-functioneditor", "ParamDataFunctionEditor", kInPlace},
    {"paramtext", "ParamTextDisplay", kNone},
    {"partialselector", "PartialSelector", kNone},
    {"pianoroll", "ZirazRoll", kNone},
    {"playlistcomponent", "PlaylistComponent", kPresets | kInPlace},
    {"playlistsmenu", "PlaylistsMenu", kPresets | kInPlace},
    {"preset-save-popup", "PresetSavePopup", kPresets | kMode},
    {"preset-viewer", "PresetInfoViewer", kPresets | kInPlace | kMode},
    {"presetbrowser", "PresetBrowser", kPresets | kInPlace | kMode},
    {"presetbrowserresultlist", "PresetBrowserResultList", kPresets},
    {"presetbrowserresultlistheader", "PresetBrowserResultListHeader", kNone},
    {"presetloader", "PresetLoaderComponent", kPresets},
    {"presetmultiloader", "PresetMultiLoaderComponent", kPresets | kInPlace},
    {"progressbar", "ProgressBar / StatusBarControlled<ProgressBar>", kInPlace},
    {"progressbar-popup", "ProgressBarPopup", kInPlace},
    {"purchasablepacksfilter", "PurchasablePacksFilter", kPresets},
    {"rangeselector", "RangeSelector", kNone},
    {"regen-drawing_loopablemultisegment", "MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>", kNone},
    {"regen-drawing_multisegment", "MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>", kNone},
    {"resizablecornercomponent", "ResizableCornerComponent", kNone},
    {"reverb-screen", "ReverbScreen", kNone},
    {"rhythmic-pattern-editor", "RhythmicPatternEditor", kNone},
    {"ribbon", "Ribbon", kNone},
    {"sample-missing-popup", "SampleMissingPopup", kNone},
    {"samplebanklist", "SampleBankList", kNone},
    {"samplebrowser", "SampleBrowser", kNone},
    {"samplefolderexplorer", "SampleFolderExplorer", kNone},
    {"samplelist", "SampleList", kNone},
    {"sampleloader", "SampleLoader", kNone},
    {"samplemarker", "SampleMarker", kInPlace},
    {"sampleviewer", "SampleViewer", kNone},
    {"samplewaveformviewer", "SampleWaveformViewer", kInPlace},
    {"scalecornercomponent", "ScaleCornerComponent", kBuilder},
    {"scales", "Scales", kNone},
    {"sclist", "SCList", kNone},
    {"search-result-dialog", "SearchResultDialog", kPresets | kInPlace},
    {"shadower", "Shadower", kNone},
    {"simple_browser_toolbar_preset", "SimpleBrowserToolbarPreset", kPresets | kBuilder},
    {"simplefilledcomponent", "SimpleFilledComponent", kInPlace},
    {"smartcomponent", "SmartComponent", kInPlace},
    {"smartcomponentmousegroup", "SmartComponentMouseGroup", kInPlace},
    {"smartcomponentover", "SmartComponentOver", kInPlace},
    {"smartfilledbankimage", "SmartFilledBankImage", kInPlace},
    {"smartfilledbanklist", "SmartFilledBankList", kInPlace},
    {"smartfilledcomponent", "SmartFilledComponent", kInPlace},
    {"smartfilledicon", "SmartFilledIcon", kInPlace},
    {"smartfilledtypes", "SmartFilledTypes", kInPlace},
    {"smartfilledwithimage", "SmartFilledWithImage", kInPlace},
    {"smartsearchbar", "SmartSearchBar", kInPlace},
    {"smartsearchbarpresetbrowser", "SmartSearchBarPresetBrowser", kPresets},
    {"soft-keyboard", "SoftKeyboard", kNone},
    {"softvumeter", "SoftVuMeter", kOwnChildren | kInPlace},
    {"soundstore", "SoundStore", kPresets | kInPlace},
    {"source-editor-with-matrix", "SourceEditorWithMatrix", kNone},
    {"source-editor-with-slots", "SourceEditorWithSlots", kNone},
    {"spectrum", "Spectrum", kNone},
    {"spinner", "Spinner", kNone},
    {"stackable_cableinput", "StackableCableInput", kNone},
    {"stackable_cableoutput", "StackableCableOutput", kNone},
    {"statusbar", "StatusBar / StatusBarControlled<StatusBar>", kInPlace},
    {"step-sequencer", "StepSequencer", kMidi | kInPlace},
    {"stomp-cable", "StompCable", kNone},
    {"stomps", "Stomps", kNone},
    {"storeresultlist", "StoreResultList", kInPlace},
    {"storeresultlistheader", "StoreResultListHeader", kInPlace},
    {"streamfeedbacktracer", "StreamFeedbackTracer", kNone},
    {"syncedtimeruler", "SyncedTimeRuler", kNone},
    {"tagslistcomponent", "TagsListComponent", kPresets},
    {"text-input-popup", "TextInputPopup", kInPlace},
    {"text-layout", "TextLayout", kNone},
    {"textbox", "TextBox / TextBoxControlled", kNone},
    {"timeruler", "TimeRuler", kNone},
    {"toolbar_midiconfig", "TarvelToolbarMidiConfig", kMidi | kMode},
    {"toplevel", "TTopLevelComponent", kInPlace},
    {"trance-gate-sequencer-editor", "TranceGateSequencerEditor", kNone},
    {"tuto-list", "TutoListComponent", kOwnChildren},
    {"tuto_focus_component", "TutoFocusComponent", kNone},
    {"tuto_text_display", "TutoTextDisplay", kOwnChildren},
    {"tuto_title", "SmartComponent", kInPlace},
    {"undosystemdisplay", "UndoSystemDisplay", kNone},
    {"undosystemdisplaylist", "UndoSystemDisplayList", kNone},
    {"velocitycurveeditor", "VelocityCurveEditor", kMode},
    {"velocityroll", "VelocityRollWithFloatParams", kNone},
    {"vocalfilter", "VocalFilterComponentXY", kNone},
    {"voicemodulator", "VoiceModulator", kNone},
    {"vumeter", "VuMeter", kNone},
    {"vumeterclip", "VuMeterClip", kNone},
    {"vumeterpeak", "VuMeterPeakDisplay", kNone},
    {"waveformdisplay", "WaveformDisplay", kNone},
    {"webbrowser", "WebBrowser", kNone},
    {"window", "TWindow", kInPlace},
    {"windowresizerbutton", "WindowResizerButton", kResizer},
    {"windowresizerbuttoncontrolled", "WindowResizerButtonControlled", kMidi | kResizer},
    {"xypad", "XYPad", kNone},
    {"xyparameterpin", "XYParameterPin", kNone},
    {"zoomablecomponent", "ZoomableComponent", kNone},
    {"zoomableheader", "ZoomableHeader", kNone},
    {"zoomruler", "ZoomRuler", kNone},
    {kTextBoxControlledTag, "TextBox / TextBoxControlled", kNone},
    {kMCBToolbarBrowserTag, "MCBToolbarBrowser", kPresets},
    {kTutoZoneSelectionTag, "TutoZoneSelection", kOwnChildren},
});

// Maps the key of a tag to the position of its row, computed at compile time from the rows
// themselves. A new row therefore needs no second edit here, and because positions are looked up
// rather than written down, inserting a row in the middle shifts the later ones without harm.
constexpr auto kWidgetKeys = MakeTagKeyTable(kWidgetRows);
// Lookups compare keys, so two rows with one key could not be told apart and one widget would hide
// the other. The build stops instead. A tag entered twice fails here as well, since equal texts
// give equal keys.
static_assert(kWidgetKeys.unique, "two widget tags share a key");

// Widgets built from their title alone.
template <typename Widget>
SmartComponent* CreateFromTitle(UIBuilder&, const rapidxml::xml_node<>&, const std::string& title)
{
    // Widget must derive from SmartComponent, as the pointer converts implicitly on return. The
    // caller takes over the raw pointer. Nothing from the node is applied here, so a widget that
    // needs its attributes read during creation needs a creator of its own.
    return new Widget(title);
}

// One creator slot per row of the table, in row order: slot i belongs to kWidgetRows[i]. An empty
// slot means a known tag that nobody has registered a creator for. Callers index this vector
// without a bounds check, so its size must stay equal to the number of rows and it must never be
// reordered.
std::vector<WidgetCreator>& Creators()
{
    // Filled on the first call, which may come from a registration or from a lookup, so the core's
    // creators are in place before either touches a slot. If the initializer throws, the static
    // stays uninitialised and the next call runs it again from the start. The functions called
    // inside must hand their creators back or pass them to set; calling RegisterWidgetCreator from
    // there would enter this initialization recursively, which is undefined behaviour.
    static std::vector<WidgetCreator> creators = [] {
        // Every slot starts as an empty function, so rows that nothing below fills remain
        // recognisable as having no creator.
        std::vector<WidgetCreator> made(kWidgetRows.size());
        // Holds a reference to the local vector, so it is valid only while this initializer runs
        // and must not be stored by a function that receives it. It writes to the local vector and
        // not through Creators(), which is still being initialised at this point. Setting a tag a
        // second time replaces the earlier creator without notice, so the last call for a tag
        // decides.
        const auto set = [&made](std::string_view tag, WidgetCreator creator) {
            // A creator for a tag outside the table is a mistake in this library, not in a
            // description: it is said at the first build rather than written out of bounds.
            const int row = kWidgetKeys.Find(TagKey(tag));
            // Find reports a missing key with a negative position. The test has to come before the
            // cast below, because -1 as size_t would be a huge index.
            if (row < 0)
                throw std::logic_error("a widget creator for the tag \"" + std::string(tag) + "\", which has no row");
            // For example, "blurable-component" is the sixth row, so Find gives 5 and its creator
            // goes to slot 5. The creator came in by value, so it can be moved on.
            made[static_cast<size_t>(row)] = std::move(creator);
        };
        // The core's own widgets; the other classes add theirs where they are built, and the
        // families of the libraries above through the builder's family registrations.
        for (const std::string_view tag : {"label", "smartcomponent", "tuto_title"})
            set(tag, CreateFromTitle<SmartComponent>);
        set("smartcomponentmousegroup", CreateFromTitle<SmartComponentMouseGroup>);
        set("dropcomponentmousegroup", CreateFromTitle<DropComponentMouseGroup>);
        set("smartcomponentover", CreateFromTitle<SmartComponentOver>);
        // Unlike the families below, this one is handed the setter and stores its creators itself
        // instead of returning a list. The same check for unknown tags applies to it.
        AddDisplayWidgetCreators(set);
        // The returned list is a temporary that lives until its loop ends, so its creators can be
        // moved out instead of copied. The tag is used only for the lookup and the error text; the
        // slot does not keep it.
        for (auto& [tag, creator] : ButtonWidgetCreators())
            set(tag, std::move(creator));
        for (auto& [tag, creator] : TextBoxWidgetCreators())
            set(tag, std::move(creator));
        for (auto& [tag, creator] : ComboboxWidgetCreators())
            set(tag, std::move(creator));
        // A list returned here may only name tags that have a row. One unknown tag throws out of
        // the whole initializer, and the slots filled so far are discarded with the local vector.
        for (auto& [tag, creator] : DialogWidgetCreators())
            set(tag, std::move(creator));
        for (auto& [tag, creator] : WindowWidgetCreators())
            set(tag, std::move(creator));
        for (auto& [tag, creator] : PanelWidgetCreators())
            set(tag, std::move(creator));
        // Reached only when every creator above found its row, so callers never see a half-filled
        // registry.
        return made;
    }();
    // The vector lives until the program ends and is never resized by the functions below.
    // References to its slots thus stay valid, although a later registration can change what a
    // slot holds.
    return creators;
}

} // namespace

// A view of the constant table, valid for the whole run. Its elements are the rows themselves, so
// a row taken from it by reference may be passed to GetWidgetCreator; a copy of a row may not.
std::span<const WidgetTagRow> WidgetTagRows()
{
    return kWidgetRows;
}

// Consults the constant tables alone and does not touch the creator registry. A non-null result
// therefore says that the tag is known, not that a widget can be created for it; that takes a
// second step through GetWidgetCreator.
const WidgetTagRow* FindWidgetTag(std::string_view tag)
{
    // The returned pointer refers into kWidgetRows. The two functions below rely on this, because
    // they turn a row's address back into its position.
    return FindTagRow(kWidgetRows, kWidgetKeys, tag);
}

// The creator replaces whatever the slot held, including one the core installed itself. It is
// called for each widget built afterwards, so anything it captures has to live as long as the
// registration.
bool RegisterWidgetCreator(std::string_view tag, WidgetCreator creator)
{
    // Looked up before the registry is used, so a call with an unknown tag neither changes a slot
    // nor triggers the first filling of the registry.
    const WidgetTagRow* row = FindWidgetTag(tag);
    // An unknown tag is an ordinary result here, unlike in the registry's own initializer, where
    // it throws. The creator passed in is simply dropped, so a caller that depends on the
    // registration has to check the return value.
    if (row == nullptr)
        return false;
    // The distance from the first row is the slot number: for "aboutpanel" it is 0, for
    // "blurable-component" 5. If this is the first use of the registry, Creators() installs the
    // core's creators before the assignment, so a class that registers early is not overwritten by
    // them later. An error thrown during that filling leaves through this call.
    Creators()[static_cast<size_t>(row - kWidgetRows.data())] = std::move(creator);
    // True means that the tag has a row, not that the slot now holds something callable: clearing
    // a slot with an empty creator also returns true.
    return true;
}

// The row must be an element of the table itself, as FindWidgetTag and WidgetTagRows give it. The
// position is computed from its address, so a copied WidgetTagRow with the same tag would yield a
// meaningless index. Test the result before calling it, because calling an empty std::function
// throws std::bad_function_call.
const WidgetCreator& GetWidgetCreator(const WidgetTagRow& row)
{
    // Returns the slot itself and not a copy, so a caller that holds on to the reference sees
    // later registrations for the same row. The first call may fill the registry and can therefore
    // throw.
    return Creators()[static_cast<size_t>(&row - kWidgetRows.data())];
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
