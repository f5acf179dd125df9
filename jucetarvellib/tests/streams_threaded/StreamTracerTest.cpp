// The stream tracers: creation checks, the intake from producer threads (the lock word, the
// column step, inversion), the column reduction, the painted grid and the follower's
// threshold bar.

#include <atomic>
#include <thread>

#include "StreamTestSupport.h"
#include "rest/widgets/streams/EnvFollowerVisualizer.h"
#include "rest/widgets/streams/StreamFeedbackTracer.h"

using namespace StreamTest;

namespace
{
// Audio streams are ids 1.., value streams 11..
std::string TracerElement(int audio, int values, const std::string& attributes = {})
{
    // The counts in the attributes and the titles of the children must agree, for the tracer finds
    // its streams by the titles AudioStream0, ValStream0 and so on. Tracer below binds only the
    // ids 1, 2, 11 and 12, so at most two streams of each kind have data behind them.
    std::string xml = "<streamfeedbacktracer nb-audio-streams=\"" + std::to_string(audio) + "\" nb-val-streams=\"" +
                      std::to_string(values) + "\" " + attributes + ">";
    for (int i = 0; i < audio; ++i)
        xml +=
            "<multiple_params param=\"" + std::to_string(1 + i) + "\" title=\"AudioStream" + std::to_string(i) + "\"/>";
    for (int j = 0; j < values; ++j)
        xml +=
            "<multiple_params param=\"" + std::to_string(11 + j) + "\" title=\"ValStream" + std::to_string(j) + "\"/>";
    return xml + "</streamfeedbacktracer>";
}

// A laid-out tracer with its streams, all of one rate and bound before Create whether or not the
// xml uses them. The timer is stopped, so PullStreams and BuildGeometry run only when a test calls
// them. The tracer is declared last and so is destroyed before everything it was made with.
struct Tracer
{
    Tracer(const std::string& xml, float rate, int width, int height = 100)
        : element(xml)
    {
        for (int id : {1, 2, 11, 12})
        {
            streams.emplace(id, std::make_unique<TestStream>(rate));
            parameters.BindStream(id, *streams[id]);
        }
        tracer = StreamFeedbackTracer::Create(element.Node(), "trace", element.context, &generator);
        tracer->setBounds(0, 0, width, height);
        tracer->UpdateChildrenLayout();
        tracer->UpdateAfterChildrenLoading();
        tracer->stopTimer();
    }
    TestStream& Stream(int id) { return *streams.at(id); }

    Parameters parameters;
    Generator generator{parameters};
    std::map<int, std::unique_ptr<TestStream>> streams;
    Element element;
    std::unique_ptr<StreamFeedbackTracer> tracer;
};

// Any throw in the constructor of Tracer ends up here as its message; a tracer that can be built
// gives "(no exception)".
std::string TracerError(const std::string& xml)
{
    return ErrorOf([&] { Tracer tracer(xml, 100.0f, 10); });
}
} // namespace

TEST(StreamTracer, CreationChecks)
{
    EXPECT_EQ(TracerError(TracerElement(0, 0)), "trace: You must specify at least one stream");
    // However large the count, the check ends at the first name that has no child.
    EXPECT_EQ(TracerError("<streamfeedbacktracer nb-audio-streams=\"1000000000\"/>"),
              "trace: Missing required parameter AudioStream0.");
    // The upper bound is exclusive: 0.5 is refused and 0.49 passes.
    EXPECT_EQ(TracerError(TracerElement(1, 0, "y-relative-padding=\"0.5\"")),
              "StreamFeedbackTracer: y-relative-padding attribute's value must be 0 <= x < 0.5, but is 0.500000");
    EXPECT_EQ(TracerError(TracerElement(1, 0, "y-relative-padding=\"0.49\"")), "(no exception)");
    EXPECT_EQ(TracerError(TracerElement(0, 1, "ValStream0-value-computing-type=\"avg\"")),
              "StreamFeedbackTracer: Attribute ValStream0-value-computing-type - value 'avg' not expected.");
    EXPECT_EQ(TracerError(TracerElement(1, 0, "x-grid-lines=\"1,two\"")),
              "Cannot convert two to float in attribute x-grid-lines");
    {
        // Built by hand, because Tracer binds a stream to id 1 and this error needs a parameter
        // without one.
        Parameters parameters;
        Generator generator(parameters);
        parameters.At(1).name = "Level";
        Element element(TracerElement(1, 0));
        EXPECT_EQ(ErrorOf([&] { StreamFeedbackTracer::Create(element.Node(), "trace", element.context, &generator); }),
                  "StreamFeedbackTracer : Level param must be a stream data.");
    }
    Element follower(
        R"(<env-follower-visualizer><multiple_params param="1" title="audio-in"/></env-follower-visualizer>)");
    Parameters parameters;
    Generator generator(parameters);
    EXPECT_EQ(ErrorOf([&] { EnvFollowerVisualizer::Create(follower.Node(), "env", follower.context, &generator); }),
              "env: Missing required parameter env-follower-out.");
}

// Stream indices count the audio streams first and then the value streams. With no audio stream
// here, id 11 is index 0 and id 12 is index 1.
TEST(StreamTracer, ValueColumnsAndInversion)
{
    // 30 samples over 10 columns: three per column.
    Tracer t(TracerElement(0, 2,
                           "nb-seconds-shown=\"1\" y-relative-padding=\"0\" ValStream0-value-computing-type=\"min\" "
                           "ValStream1-invert=\"1\""),
             30.0f, 10);
    // One second at 30 samples a second over 10 columns gives 30 / 10 = 3 samples a column.
    ASSERT_EQ(t.tracer->GetColumnStep(), 3u);
    std::vector<float> pattern;
    // Each triple fills one column exactly, so the minimum of every column is 0.2, whichever
    // column is looked at.
    for (int i = 0; i < 10; ++i)
        pattern.insert(pattern.end(), {0.2f, 0.9f, 0.5f});
    t.Stream(11).Write(pattern);
    t.Stream(12).Write(std::vector<float>(30, 0.25f));
    ASSERT_TRUE(t.tracer->PullStreams());
    EXPECT_EQ(t.tracer->GetColumnsToRebuild(), 10u);
    // Inversion is done at intake: the ring already holds 1 - 0.25 = 0.75. At(29) is the newest of
    // the 30 samples.
    EXPECT_EQ(t.tracer->GetStream(1).At(29), 0.75f) << "inverted";
    t.tracer->BuildGeometry();
    const float d = t.tracer->GetDrawingHeight();
    // A value stream has one point for each column, and y grows with the value, from 0 up to the
    // drawing height.
    EXPECT_FLOAT_EQ(t.tracer->GetStream(0).points[4].y, d * 0.2f);
    EXPECT_FLOAT_EQ(t.tracer->GetStream(1).points[4].y, d * 0.75f);

    // Only whole columns are pulled; the rest waits.
    t.Stream(11).Write({0.1f, 0.1f, 0.1f, 0.1f});
    // Both streams get the same four samples, since they are pulled in step: three make a column
    // and one stays in each fifo.
    t.Stream(12).Write({0.1f, 0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(t.tracer->PullStreams());
    EXPECT_EQ(t.Stream(11).record->fifo.Available(), 1u);
    // Only the new column needs reducing again; the nine older ones are kept and move one place
    // left.
    EXPECT_EQ(t.tracer->GetColumnsToRebuild(), 1u);
    t.tracer->BuildGeometry();
    EXPECT_FLOAT_EQ(t.tracer->GetStream(0).points[9].y, d * 0.1f) << "the new column at the right";
    EXPECT_FLOAT_EQ(t.tracer->GetStream(0).points[3].y, d * 0.2f) << "the rest scrolled left";

    // Indices outside the streams are ignored, which the check that stream 0 is still shown
    // confirms.
    t.tracer->ShowStream(2, 0); // no such stream
    t.tracer->ShowStream(-1, 0);
    t.tracer->ShowStream(1, 256); // the low byte: hidden
    EXPECT_FALSE(t.tracer->GetStream(1).shown);
    EXPECT_TRUE(t.tracer->GetStream(0).shown);
}

TEST(StreamTracer, AudioColumnsAlwaysIncludeZero)
{
    // 20 samples a second for one second over 10 columns makes two samples a column: columns 0 to
    // 4 hold 0.3 and 0.6, columns 5 to 9 hold -0.4 and -0.2.
    Tracer t(TracerElement(1, 0, "nb-seconds-shown=\"1\" y-relative-padding=\"0\""), 20.0f, 10);
    std::vector<float> samples;
    for (int i = 0; i < 10; ++i)
        samples.insert(samples.end(),
                       i < 5 ? std::initializer_list<float>{0.3f, 0.6f} : std::initializer_list<float>{-0.4f, -0.2f});
    t.Stream(1).Write(samples);
    ASSERT_TRUE(t.tracer->PullStreams());
    t.tracer->BuildGeometry();
    const auto& points = t.tracer->GetStream(0).points;
    const float d = t.tracer->GetDrawingHeight();
    // The points form an outline: the tops from left to right at 0 to 9, then the bottoms from
    // right to left at 10 to 19. The bottom of column c is thus at 19 - c.
    ASSERT_EQ(points.size(), 20u);
    EXPECT_FLOAT_EQ(points[2].y, d * 0.6f) << "top of a positive column";
    EXPECT_FLOAT_EQ(points[19 - 2].y, 0.0f) << "its bottom at 0";
    // The largest sample of column 7 is -0.2, yet its top is at 0, because 0 is counted in with
    // the samples of each column.
    EXPECT_FLOAT_EQ(points[7].y, 0.0f) << "top of a negative column at 0 (clamped, not bipolar)";
    EXPECT_FLOAT_EQ(points[19 - 7].y, -2.0f) << "kept a line thickness below the top";
}

TEST(StreamTracer, ARingNarrowerThanTheWidgetPullsOneSampleAColumn)
{
    Tracer t(TracerElement(0, 1), 10.0f, 400, 100); // 30 samples, 400 columns
    // 30 samples over 400 columns would round down to a step of 0, with which no sample would ever
    // be pulled. The step is therefore kept at 1 or more.
    ASSERT_EQ(t.tracer->GetColumnStep(), 1u);
    t.Stream(11).Write(std::vector<float>(7, 0.5f));
    ASSERT_TRUE(t.tracer->PullStreams());
    EXPECT_EQ(t.Stream(11).record->fifo.Available(), 0u);
    t.tracer->BuildGeometry();
    // There is still a point for each column, although the ring holds fewer samples than there are
    // columns.
    EXPECT_EQ(t.tracer->GetStream(0).points.size(), 400u);
}

TEST(StreamTracer, AProducerHoldingTheLockMakesTheTickSkip)
{
    Tracer t(TracerElement(1, 1), 100.0f, 10);
    // 100 samples a second over the default three seconds fill 10 columns with 30 samples each.
    t.Stream(1).Write(std::vector<float>(60, 0.5f)); // two columns of 30
    t.Stream(11).Write(std::vector<float>(60, 0.5f));
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The producer holds the lock of the second stream only. The tick can therefore take the first
    // one before it fails, which is the case where a lock has to be given back.
    std::thread producer([&] {
        while (!t.Stream(11).record->TryLock())
            std::this_thread::yield();
        held = true;
        while (!release)
            std::this_thread::yield();
        t.Stream(11).record->Unlock();
    });
    // Without this wait the tick could run before the producer has the lock, and would then pull.
    while (!held)
        std::this_thread::yield();
    // The tick gives up at once instead of waiting for the lock; the producer lets go only after
    // this call has returned.
    EXPECT_FALSE(t.tracer->PullStreams());
    EXPECT_EQ(t.Stream(1).record->fifo.Available(), 60u) << "no stream pulled, so they stay in step";
    EXPECT_EQ(t.Stream(1).record->lockWord.load(), 0u) << "the words taken are given back";
    // Has to come before the join, as the producer spins until it sees this.
    release = true;
    producer.join();
    // The skipped tick lost nothing: both streams still hold their 60 samples, and this one takes
    // them together.
    EXPECT_TRUE(t.tracer->PullStreams());
    EXPECT_EQ(t.Stream(11).record->fifo.Available(), 0u);
}

TEST(StreamTracer, ProducersKeepTheRingsFull)
{
    Tracer t(TracerElement(1, 1), 4800.0f, 200); // 14400 samples a ring
    std::atomic<bool> stop{false};
    const auto produce = [&](TestStream& stream, float value) {
        // A column takes 14400 / 200 = 72 samples, so one block of 64 does not fill it and columns
        // straddle blocks.
        std::vector<float> block(64, value);
        while (!stop)
        {
            // Going back to the loop condition on a failed try lets the thread see stop even while
            // the lock is taken.
            if (!stream.record->TryLock())
                continue;
            stream.record->fifo.Write(block.data(), block.size());
            stream.record->Unlock();
            std::this_thread::yield();
        }
    };
    // std::thread copies its arguments, so std::ref is needed to hand over the stream itself.
    std::thread audio(produce, std::ref(t.Stream(1)), 0.5f);
    std::thread values(produce, std::ref(t.Stream(11)), 0.25f);
    size_t pulled = 0;
    // Two ticks that really brought in columns are enough. The limit of 200 ticks ends the loop if
    // the producers never get that far.
    for (int tick = 0; tick < 200 && pulled < 2; ++tick)
    {
        if (t.tracer->PullStreams() && t.tracer->GetColumnsToRebuild() > 0)
            ++pulled;
        t.tracer->BuildGeometry();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Set before the joins, since the producers run until they see it.
    stop = true;
    audio.join();
    values.join();
    EXPECT_GE(pulled, 2u);
    const auto& ring = t.tracer->GetStream(1).ring;
    EXPECT_EQ(ring.size(), 14400u);
    // At(ring.size() - 1) is the newest sample. Each producer writes one constant value, so a
    // mix-up of the two streams would show here.
    EXPECT_EQ(t.tracer->GetStream(1).At(ring.size() - 1), 0.25f);
    EXPECT_EQ(t.tracer->GetStream(0).At(ring.size() - 1), 0.5f);
}

TEST(StreamTracer, GridLinesAreWhereTheirTimesAndValuesFall)
{
    // Four seconds over 400 pixels make 100 pixels a second, so the lines for 1 and 2 seconds
    // stand at x = 100 and x = 200.
    Tracer t(TracerElement(1, 0,
                           "nb-seconds-shown=\"4\" x-grid-lines=\"1,2\" y-grid-lines=\"0.5\" "
                           "grid-lines-color=\"#FF00FF00\" y-relative-padding=\"0\""),
             100.0f, 400, 100);
    juce::Image image(juce::Image::ARGB, 400, 100, true);
    juce::Graphics g(image);
    t.tracer->PaintDrawables(g);
    const juce::Colour green(0xFF00FF00u);
    // Row 30 lies away from the horizontal line at 50, so green here can only come from a vertical
    // line. Likewise x = 300 below is clear of both vertical lines.
    EXPECT_EQ(image.getPixelAt(100, 30), green);
    EXPECT_EQ(image.getPixelAt(200, 30), green);
    EXPECT_NE(image.getPixelAt(150, 30), green);
    EXPECT_EQ(image.getPixelAt(300, 50), green) << "0.5 halfway down";
    EXPECT_NE(image.getPixelAt(300, 20), green);
}

TEST(StreamTracer, FollowerThresholdBar)
{
    Parameters parameters;
    Generator generator(parameters);
    TestStream in(100.0f);
    TestStream out(100.0f);
    parameters.BindStream(1, in);
    parameters.BindStream(2, out);
    parameters.At(3).mapping.min = -60.0f;
    parameters.At(3).mapping.max = 0.0f;
    // The mapping from -60 to 0 dB turns 0.9 into -60 + 0.9 * 60 = -6 dB, which as a gain is
    // 10^(-6 / 20), about 0.501.
    parameters.At(3).value = 0.9f; // -6 dB
    Element element(R"(<env-follower-visualizer threshold-color="#FFFF0000">
        <multiple_params param="1" title="audio-in"/><multiple_params param="2" title="env-follower-out"/>
        <multiple_params param="3" title="threshold"/></env-follower-visualizer>)");
    auto follower = EnvFollowerVisualizer::Create(element.Node(), "env", element.context, &generator);
    follower->setBounds(0, 0, 200, 102);
    follower->UpdateChildrenLayout();
    follower->UpdateAfterChildrenLoading();
    follower->stopTimer();
    EXPECT_EQ(follower->thresholdColour, juce::Colour(0xFFFF0000u));
    // The bar stands at the gain times the drawing height, which is 100 of the 102 pixels: about
    // 50.1.
    EXPECT_NEAR(follower->GetThresholdBarY(), 100.0f * 0.501f, 0.05f);
    EXPECT_EQ(follower->GetSampleRate(), 100.0f);
    EXPECT_EQ(follower->GetStream(0).ring.size(), 400u) << "four seconds";

    follower->DisplayThreshold(0);
    // The top of the range is 0 dB, a gain of 1. Hiding the bar does not stop the update from
    // storing it, so showing the bar again needs no new change of the parameter.
    parameters.At(3).value = 1.0f;
    follower->UpdateViewFromModel(3);
    EXPECT_FALSE(follower->IsThresholdShown());
    EXPECT_FLOAT_EQ(follower->GetThreshold(), 1.0f) << "stored while hidden";
}
