// The entry point the test programs share, and the steps a program adds to it: a set-up, a
// clean-up or another use of the binary that only this program needs.
//
// A program links one main (qc_add_test's MAIN): qc_test_main (GoogleTest alone), juce_test_main
// (over an initialised JUCE), jucetarvellib_test_main (JUCE with the framework's services
// destroyed before it goes) or a main of the console's (zorp/tests/support). Its own steps are
// static objects in one of its sources:
//
//     const TestMain::Step kMyProgramHome(TestMain::Stage::Start, [] { ... });
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TestMain
{

// When a step runs. The main reads GoogleTest's flags, runs the Start steps, sets up its
// runtime (JUCE, for the mains that use it), runs the tests and the BeforeShutdown steps, takes
// its runtime down and runs the End steps. Steps of one stage run in the order they were added:
// keep a program's steps in one source, where that order is the order of declaration.
enum class Stage
{
    Start,
    BeforeShutdown,
    End,
};

namespace Detail
{

inline std::vector<std::function<void()>>& Steps(Stage stage)
{
    static std::vector<std::function<void()>> steps[3];
    return steps[static_cast<int>(stage)];
}

inline std::vector<std::pair<std::string, std::function<int()>>>& Modes()
{
    static std::vector<std::pair<std::string, std::function<int()>>> modes;
    return modes;
}

inline void RunSteps(Stage stage)
{
    for (const std::function<void()>& step : Steps(stage))
        step();
}

} // namespace Detail

inline void AddStep(Stage stage, std::function<void()> action)
{
    Detail::Steps(stage).push_back(std::move(action));
}

// A step declared at file scope.
class Step
{
public:
    Step(Stage stage, std::function<void()> action) { AddStep(stage, std::move(action)); }
};

// Another use of the binary: run with flag as its only argument, the program runs action instead
// of its tests and ends with action's result (a test that needs a helper process starts its own
// binary so).
class Mode
{
public:
    Mode(const char* flag, std::function<int()> action) { Detail::Modes().emplace_back(flag, std::move(action)); }
};

// Runs the program: its mode if the command line names one, otherwise the tests inside
// runtime, which sets up what the tests need, calls its argument (the tests and the
// BeforeShutdown steps) and returns its result.
inline int Run(int argc, char** argv, const std::function<int(const std::function<int()>& tests)>& runtime = {})
{
    // As the programs do at start: numbers never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    if (argc == 2)
    {
        for (const auto& [flag, action] : Detail::Modes())
        {
            if (std::strcmp(argv[1], flag.c_str()) == 0)
                return action();
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    // A listing (CTest's discovery of the tests, run with CTest's environment rather than the
    // tests') needs neither the steps nor the runtime. JUCE's would open the X display of that
    // environment, ":0" when none is named: the Xvfb of another program's test, whose end takes
    // the listing down with it (Xlib exits with 1, after the list).
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    Detail::RunSteps(Stage::Start);
    const auto tests = [] {
        const int result = RUN_ALL_TESTS();
        Detail::RunSteps(Stage::BeforeShutdown);
        return result;
    };
    const int result = runtime ? runtime(tests) : tests();
    Detail::RunSteps(Stage::End);
    return result;
}

} // namespace TestMain
