// The instrument's preset manager copying one envelope onto another: the four stages go over
// as one step of the undo history, and a copy onto itself or out of range changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/GalleryPresetManager.h"
#include "host/InstrumentParameters.h"

namespace
{

using namespace Tarvel::Gallery;

TEST(GalleryPresetManagerTest, EnvelopeCopyIsOneUndoableStep)
{
    InstrumentParameters parameters;
    GalleryPresetManager manager(parameters);
    const auto position = [&](const std::string& name) { return parameters.At(parameters.Find(name))->normalized; };
    const char* stages[] = {" Attack", " Decay", " Sustain", " Release"};
    for (const char* stage : stages)
        parameters.Set(parameters.Find(std::string("Env 2") + stage), 0.9f, false);
    const float before = position("Env 4 Attack");

    for (const auto& [source, target] : {std::pair{1, 1}, std::pair{-1, 2}, std::pair{1, 4}, std::pair{4, 0}})
        EXPECT_FALSE(manager.CopyChild(source, target)) << source << " onto " << target;
    EXPECT_EQ(manager.Undo().GetLastIndex(), 0) << "a refused copy is no step";

    ASSERT_TRUE(manager.CopyChild(1, 3));
    for (const char* stage : stages)
        EXPECT_FLOAT_EQ(position(std::string("Env 4") + stage), 0.9f) << stage;
    EXPECT_FLOAT_EQ(position("Env 1 Attack"), position("Env 3 Attack")) << "the others are left alone";
    ASSERT_EQ(manager.Undo().GetLastIndex(), 1);
    EXPECT_EQ(manager.Undo().GetTransactionName(1), "Copy Env 2 to Env 4");
    manager.Undo().Undo();
    EXPECT_FLOAT_EQ(position("Env 4 Attack"), before);
    manager.Undo().Redo();
    EXPECT_FLOAT_EQ(position("Env 4 Sustain"), 0.9f);
}

} // namespace
