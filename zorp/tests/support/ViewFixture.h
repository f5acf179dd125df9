// The console's view over a recording controller, with its descriptions written into a private
// resources folder.
#pragma once

#include <memory>
#include <string>

#include "Resources.h"
#include "ViewTestSupport.h"
#include "gui/view/QuilletView.h"

namespace ViewTest
{

// Five sizes, as many as "BASE_Size" has values; the last is the full size.
inline const std::string kBaseResolutions = R"(<resolutions>
  <r name="100%" w="500" h="320"/><r name="125%" w="625" h="400"/><r name="150%" w="750" h="480"/>
  <r name="175%" w="875" h="560"/><r name="200%" w="1000" h="640"/></resolutions>)";

// Both arguments are pasted in unescaped, so they must be well-formed XML pieces. A toolbarTag of
// "label" turns the first child into <label title="Baltaro Toolbar" .../> and leaves the rest
// alone. The heights add up to the canvas, 40 + 600 = 640, and "Device View" and "No Device" share
// one rectangle.
inline std::string BaseDescription(const std::string& resolutions = kBaseResolutions,
                                   const std::string& toolbarTag = "smartcomponent")
{
    return R"(<rootnode syntax_version="2">)" + resolutions + R"(
<components x="0" y="0" w="1000" h="640">
  <)" + toolbarTag +
           R"( title="Baltaro Toolbar" x="0" y="0" w="1000" h="40"/>
  <smartcomponent title="Device View" x="0" y="40" w="1000" h="600"/>
  <smartcomponent title="No Device" x="0" y="40" w="1000" h="600">
    <label title="No Device Label" x="0" y="0" w="100" h="20" text-fontsize="14"/>
  </smartcomponent>
</components></rootnode>)";
}

class ViewFixture : public ControllerFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it makes the controller that the view is wired to below.
        ControllerFixture::SetUp();
        Tarvel::Resources::GetInstance()->AddNewResourcesPath(env.folder / "resources");
        view = std::make_unique<Tarvel::Baltaro::QuilletView>();
        view->SetController(controller.get());
        controller->SetView(view.get());
    }
    void TearDown() override
    {
        // The controller holds a raw pointer to the view, so it is cleared before the view is
        // destroyed. The controller itself lives on until the fixture is destroyed.
        controller->SetView(nullptr);
        view.reset();
        // Runs last, as it destroys the look-and-feel, which the view's components must not
        // outlive.
        ControllerFixture::TearDown();
    }

    // The name may hold subfolders, as in "devices/Test/gui.xml"; the result is the path handed to
    // the builders.
    std::string Write(const std::string& name, const std::string& text)
    {
        return env.folder.Write("resources/" + name, text);
    }
    bool BuildBase(const std::string& text = BaseDescription())
    {
        return view->BuildBaseGUI(Write("gui_base.xml", text));
    }
    // Takes only the inner XML: constants land beside the components node, ahead of it, and
    // components inside it. The 1000 by 600 canvas equals the "Device View" of BaseDescription.
    bool BuildDevice(const std::string& components, const std::string& constants = {})
    {
        return view->BuildDeviceGUI(Write("devices/Test/gui.xml", R"(<rootnode syntax_version="2">)" + constants +
                                                                      R"(<components x="0" y="0" w="1000" h="600">)" +
                                                                      components + "</components></rootnode>"));
    }

    std::unique_ptr<Tarvel::Baltaro::QuilletView> view;
};

} // namespace ViewTest
