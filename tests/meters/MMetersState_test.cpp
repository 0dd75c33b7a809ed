/*
 * Tests how the meters container saves its settings to XML and reads them back. `OpenMeters` gives
 * each test a container with one registered input view, set up and taken down the way an open
 * editor does it. Written XML is checked through xmllint XPath queries, so the tests look at the
 * element as written text and not through the container's own reader. The last test covers state
 * that is read while no editor is open: it is held back and applied by `GUICreated`.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "io/MXMLItem.h"
#include "meters/MMeterView.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/OwnHome.h"

using namespace MMeters;

namespace {

using StatePeakView = MViewMT<MSourceTransformLog1<MSourcePeak>, MMeterClassic, MTimeGraphSingle>;

// A container with the input peak view registered, as an open editor has it.
struct OpenMeters {
    // Creates and registers the view before `GUICreated`, so the container already knows its part
    // when the editor comes up.
    OpenMeters()
    {
        view.Create("In", "Input");
        view.Register(meters);
        meters.GUICreated();
    }
    ~OpenMeters()
    {
        // Detaches the view before the container's editor close, the same order the last test uses
        // by hand.
        view.Detach();
        meters.EditorClosed();
    }

    ::MMeters::MMeters meters;
    StatePeakView view;
};

// xmllint's reading of an XPath expression on the written element.
std::string XmllintXPath(const std::string& xml, const std::string& expression)
{
    // mkstemp replaces the trailing XXXXXX in place, which is why the string's writable buffer is
    // passed.
    std::string path = own_home::TemporaryFolder() + "/meters_stateXXXXXX";
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0)
        return "mkstemp failed";
    // Only the unique name is needed; the file is reopened by name to write the XML.
    close(descriptor);
    std::ofstream(path) << xml;
    // The expression is wrapped in single quotes for the shell, and stderr is merged so xmllint
    // errors show up in the compared output.
    const std::string command = "xmllint --xpath '" + expression + "' " + path + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    std::remove(path.c_str());
    // Trailing newlines are stripped so the result can be compared with exact strings such as
    // "0,1,0,FFFFFF00".
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

}  // namespace

// Expected "0,1,0,FFFFFF00": none of the five defaulted attributes is written, there is exactly
// one MIn element, TInput has neither Visible nor Alpha, and its colour is written as FFFFFF00.
TEST(MetersState, DefaultsAreAbsentAndPartsAreNamedByFilter)
{
    OpenMeters open;
    MXMLItem element;
    element.name = "Meters";
    XMLStoreContext write{1, &element};
    open.meters.Store(write);
    const std::string xml = WriteText(element, true);
    // Defaults written, the input meter as MIn, its graph with its colour.
    EXPECT_EQ(XmllintXPath(xml, "concat(count(/Meters/@SecondsPerPixel | /Meters/@Enabled | "
                                "/Meters/@TimeGraphStatic | /Meters/@ProcessHiddenGraphs | /Meters/@Mode), \",\", "
                                "count(/Meters/MIn), \",\", count(/Meters/TInput/@Visible | /Meters/TInput/@Alpha), "
                                "\",\", /Meters/TInput/@Color)"),
              "0,1,0,FFFFFF00")
        << xml;
}

TEST(MetersState, ChangedSettingsRoundTrip)
{
    std::string xml;
    {
        OpenMeters open;
        open.meters.SetSecondsPerPixel(0.02);
        open.meters.fEnabled = false;
        open.meters.fTimeGraphStatic = false;
        open.meters.fProcessHiddenGraphs = true;
        open.meters.fAxis2 = 5;
        open.view.fGraph->fVisible = false;
        open.view.fGraph->fAlpha = 0.5f;
        open.view.fGraph->fColor = MColor(10, 20, 30, 255);
        MXMLItem element;
        element.name = "Meters";
        XMLStoreContext write{1, &element};
        open.meters.Store(write);
        xml = WriteText(element, true);
    }
    // The axis index 5 is expected back as the scale's name, "EBU +18", not as a number.
    EXPECT_EQ(XmllintXPath(xml, "concat(/Meters/@Enabled, \",\", /Meters/@Axis2, \",\", /Meters/TInput/@Visible)"),
              "0,EBU +18,0")
        << xml;

    OpenMeters reread;
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, xml));
    XMLStoreContext read{0, &element};
    reread.meters.Store(read);
    EXPECT_DOUBLE_EQ(reread.meters.GetSecondsPerPixel(), 0.02);
    // At 44100 Hz, 0.02 seconds per pixel comes to 0.02 × 44100 = 882 samples.
    EXPECT_EQ(reread.meters.GetSamplesPerPixel(), 882);
    EXPECT_FALSE(reread.meters.fEnabled);
    EXPECT_FALSE(reread.meters.fTimeGraphStatic);
    EXPECT_TRUE(reread.meters.fProcessHiddenGraphs);
    EXPECT_EQ(reread.meters.fAxis2, 5);
    EXPECT_FALSE(reread.view.fGraph->fVisible);
    EXPECT_FLOAT_EQ(reread.view.fGraph->fAlpha, 0.5f);
    // MColor(10, 20, 30, 255) shows as 0A,14,1E,FF in hex.
    EXPECT_EQ(MColor::ToHexText(reread.view.fGraph->fColor), MString("0A141EFF"));
}

TEST(MetersState, DamagedResolutionsAreClamped)
{
    struct Case {
        const char* text;
        double seconds;
    };
    // Values above 1 are clamped to 1, while zero, negative and unreadable text go to 1e-6. NaN
    // and infinity fall back to the default of 0.005.
    const Case cases[] = {
        {"1e9", 1.0}, {"0", 1e-6}, {"-3", 1e-6}, {"nan", 0.005}, {"inf", 0.005}, {"junk", 1e-6}, {"0.25", 0.25},
    };
    for (const Case& c : cases) {
        OpenMeters open;
        MXMLItem element;
        element.name = "Meters";
        element.SetAttribute("SecondsPerPixel", c.text);
        // An unknown scale name must leave axis 1 at index 0.
        element.SetAttribute("Axis1", "no such scale");
        XMLStoreContext read{0, &element};
        open.meters.Store(read);
        EXPECT_DOUBLE_EQ(open.meters.GetSecondsPerPixel(), c.seconds) << c.text;
        EXPECT_GE(open.meters.GetSamplesPerPixel(), 1) << c.text;
        EXPECT_EQ(open.meters.fAxis1, 0) << c.text;
    }
}

// No GUICreated here, so this container starts without an open editor.
TEST(MetersState, StateWhileTheEditorIsClosedWaitsForTheNextEditor)
{
    ::MMeters::MMeters meters;
    StatePeakView view;
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<Meters SecondsPerPixel=\"0.01\" Enabled=\"0\"><TInput Visible=\"0\" "
                                  "Color=\"11223344\"/></Meters>"));
    XMLStoreContext read{0, &element};
    meters.Store(read);
    // Nothing applied yet, and the element comes back as it was.
    EXPECT_DOUBLE_EQ(meters.GetSecondsPerPixel(), 0.005);
    MXMLItem written;
    written.name = "Meters";
    XMLStoreContext write{1, &written};
    meters.Store(write);
    // While nothing has been applied, writing gives back the loaded element unchanged.
    EXPECT_EQ(WriteText(written, true), WriteText(element, true));

    view.Create("In", "Input");
    view.Register(meters);
    meters.GUICreated();
    EXPECT_DOUBLE_EQ(meters.GetSecondsPerPixel(), 0.01);
    EXPECT_FALSE(meters.fEnabled);
    EXPECT_FALSE(view.fGraph->fVisible);
    EXPECT_EQ(MColor::ToHexText(view.fGraph->fColor), MString("11223344"));

    // Closing keeps what the parts held for the editor after.
    view.fGraph->fAlpha = 0.25f;
    view.Detach();
    meters.EditorClosed();
    // The editor close drops every registered source, yet the state below is still written.
    EXPECT_EQ(meters.GetSourceCount(), 0);
    MXMLItem kept;
    kept.name = "Meters";
    XMLStoreContext keep{1, &kept};
    meters.Store(keep);
    // A prefix match lets the alpha carry any trailing digits when the float is written.
    EXPECT_NE(WriteText(kept, true).find("Alpha=\"0.25"), std::string::npos) << WriteText(kept, true);
}
