// The notice with which an effect tells its host that a run of parameters
// was loaded (code 2): four empty arguments, and whatever the host leaves
// owned in them is deleted after the call.

#include <gtest/gtest.h>

#include <vector>

#include "io/MXMLItem.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginCodes.h"

namespace {

struct HostNoticeCall {
    void* context;
    int64_t code;
    uint32_t kinds[4];
};

struct HostNoticeProbe : MObject {
    explicit HostNoticeProbe(int& deletions) : fDeletions(deletions) {}
    ~HostNoticeProbe() override { ++fDeletions; }
    int& fDeletions;
};

struct HostNoticeRecord {
    std::vector<HostNoticeCall> calls;
    int deletions = 0;
    // What the host leaves in the third argument: 0 nothing, 1 a borrowed
    // pointer, 2 an owned object.
    int leave = 0;
    HostNoticeProbe borrowed{deletions};
};

HostNoticeRecord* gHostNotice = nullptr;

int64_t RecordHostNotice(void* context, int64_t code, MPluginArguments* arguments)
{
    HostNoticeCall call{context, code, {}};
    for (int32_t i = 0; i < MPluginArguments::kEntryCount; ++i)
        call.kinds[i] = arguments->entries[i].kind;
    gHostNotice->calls.push_back(call);
    if (gHostNotice->leave == 1)
        arguments->SetPointer(2, &gHostNotice->borrowed);
    else if (gHostNotice->leave == 2)
        arguments->SetOwned(2, new HostNoticeProbe(gHostNotice->deletions));
    return 0;
}

TEST(PluginHostNotice, LoadingAGroupNoticesTheHostAndReleasesWhatItLeft)
{
    struct Case {
        const char* what;
        int leave;
        int deletions;
    };
    const Case cases[] = {
        {"nothing left", 0, 0},
        {"a borrowed pointer is not deleted", 1, 0},
        {"an owned object is deleted after the call", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostNoticeRecord record;
        record.leave = c.leave;
        gHostNotice = &record;
        int context = 0;
        MPlugin plugin;
        plugin.SetHost(&context, &RecordHostNotice);
        MXMLItem element;
        plugin.LoadParameterGroup(-1, &element);
        ASSERT_EQ(record.calls.size(), 1u);
        EXPECT_EQ(record.calls[0].context, &context);
        EXPECT_EQ(record.calls[0].code, 2);
        EXPECT_EQ(record.calls[0].code, MPluginHostCode::kParameterGroupLoaded);
        for (uint32_t kind : record.calls[0].kinds)
            EXPECT_EQ(kind, uint32_t(MPluginArguments::KindEmpty));
        EXPECT_EQ(record.deletions, c.deletions);
        gHostNotice = nullptr;
    }
}

TEST(PluginHostNotice, WithoutAHostNothingIsSent)
{
    HostNoticeRecord record;
    gHostNotice = &record;
    MPlugin plugin;
    MXMLItem element;
    plugin.LoadParameterGroup(-1, &element);
    plugin.LoadParameterGroup(-1, nullptr);
    EXPECT_TRUE(record.calls.empty());
    // A null element loads nothing and sends nothing, with a host too.
    int context = 0;
    plugin.SetHost(&context, &RecordHostNotice);
    plugin.LoadParameterGroup(-1, nullptr);
    EXPECT_TRUE(record.calls.empty());
    gHostNotice = nullptr;
}

}  // namespace
