// The description of a software mixer preset toolbar with its list, entry popups and message
// popup, for the toolbar's tests.
#pragma once

#include <string>

namespace SoftwareMixerToolbarDescription
{

// The titles of the parts are built from name: "Preset Rename" gives "Preset Rename Field",
// "Preset Rename Cancel Button" and "Preset Rename Ok Button". The name goes into the markup as it
// is, so it must hold no quotes or markup characters.
inline std::string EntryPopup(const std::string& name, bool cancel, bool withField = true, bool withOk = true)
{
    std::string out =
        "<toplevel title=\"" + name + "\" x=\"100\" y=\"100\" w=\"300\" h=\"120\" hide=\"1\" close-on-escape=\"1\">";
    // Each flag drops a whole element, so a popup that lacks a part can be described as well.
    if (withField)
        out += "<textbox title=\"" + name +
               " Field\" x=\"0\" y=\"0\" w=\"300\" h=\"30\" text-fontsize=\"14\" editable=\"1\"/>";
    if (cancel)
        out += "<ibutton title=\"" + name + " Cancel Button\" x=\"0\" y=\"60\" w=\"100\" h=\"30\" monostable=\"1\"/>";
    if (withOk)
        out += "<ibutton title=\"" + name + " Ok Button\" x=\"150\" y=\"60\" w=\"100\" h=\"30\" monostable=\"1\"/>";
    return out + "</toplevel>";
}

// The three buttons share the width evenly: 24 + 176 + 12 gives 212, 212 + 176 + 12 gives 400, and
// the last ends at 576, which leaves the same 24 margin as on the left.
inline const std::string kMessagePopup = R"(
<message-popup title="MessagePopup" x="200" y="150" w="600" h="300" hide="1">
  <button title="MessagePopup Title" x="0" y="0" w="600" h="48" text-fontsize="24"/>
  <component title="MessagePopup Message" x="24" y="64" w="552" h="130" text-fontsize="20"/>
  <button title="MessagePopup Checkbox" x="24" y="206" w="20" h="20"/>
  <component title="MessagePopup Checkbox Text" x="52" y="206" w="400" h="20" text-fontsize="16"/>
  <button title="MessagePopup Buttons 1" x="24" y="240" w="176" h="44" text-fontsize="20"/>
  <button title="MessagePopup Buttons 2" x="212" y="240" w="176" h="44" text-fontsize="20"/>
  <button title="MessagePopup Buttons 3" x="400" y="240" w="176" h="44" text-fontsize="20"/>
</message-popup>)";

// The rename popup is passed as finished markup, so an empty string leaves it out; the default has
// no Cancel button. The result is a run of sibling elements without a common root.
inline std::string Description(bool messagePopup = true,
                               const std::string& renamePopup = EntryPopup("Preset Rename", false))
{
    // The dropdown takes its place from the name button: both start at x 140 and are 300 wide, and
    // its y of 40 is the toolbar's height.
    return R"(
<sls-toolbar title="Presets" x="0" y="0" w="600" h="40" param="SLS_Preset_Name">
  <multiple_params param="SLS_Preset_Modified"/><multiple_params param="SLS_Preset_Factory"/>
  <multiple_params param="LoadDefaultPreset"/>
  <ibutton title="Toolbar_Settings_Button" x="0" y="0" w="80" h="40"/>
  <ibutton title="Toolbar_Preset_Previous" x="90" y="0" w="40" h="40" monostable="1"/>
  <ibutton title="Toolbar_Preset_Name" x="140" y="0" w="300" h="40" text-fontsize="14"/>
  <ibutton title="Toolbar_Preset_Next" x="450" y="0" w="40" h="40" monostable="1"/>
</sls-toolbar>
<toplevel title="Preset List Dropdown" x="140" y="40" w="300" h="200" hide="1">
  <ibutton title="Entry" x="0" y="0" w="300" h="40" hide="1"><smartcomponent title="Icon" x="280" y="10" w="10" h="10"/></ibutton>
  <zoomablecomponent title="Scroll" x="0" y="0" w="300" h="200" attached_comp="Entries" zooming="0" stretch-width="1">
    <flex-vertical title="Entries" x="0" y="0" w="300" h="200" adapt-to-children-length="1"/>
  </zoomablecomponent>
</toplevel>)" +
           EntryPopup("Preset Save", true) + renamePopup + EntryPopup("New Preset", false) +
           (messagePopup ? kMessagePopup : std::string());
}

} // namespace SoftwareMixerToolbarDescription
