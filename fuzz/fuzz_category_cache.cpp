// The categorizer's index "cache.dat" from outside: any bytes either load
// into item records that name files inside the folder, sorted and unique, or
// fail with an MException that leaves the records as they were; never a
// crash or a hang. Whatever loads is written again and must read back the
// same.
#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "io/MCategorizer.h"
#include "io/MMemoryStream.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const char* const kFolder = "/fuzz/presets";

void AddCategories(MCategorizer& categorizer)
{
    MStringList values;
    values.Add(MString("A"));
    values.Add(MString("B"));
    categorizer.AddCategory("Type", values, MCategorizer::kMatchEqual);
    categorizer.AddCategory("Mood", values, MCategorizer::kMatchEqualWhenChosen);
    categorizer.AddCategory("Use", values, MCategorizer::kMatchContainsChosen);
}

// The records are sorted and unique by name, and every name joined to the
// folder stays below it.
void CheckRecords(const MCategorizer& categorizer)
{
    const MString folder(kFolder);
    for (int32_t i = 0; i < categorizer.GetItemCount(); ++i) {
        const MString& name = categorizer.GetItem(i).name;
        if (i > 0)
            Check(MString::CompareNoCase(categorizer.GetItem(i - 1).name, name) < 0);
        // The file layer reads "\\" as a separator too.
        MString path = JoinPath(folder, name);
        path.ReplaceChar(u'\\', MString("/"));
        path += MString("/");
        Check(path.Mid(0, folder.GetLength() + 1) == folder + MString("/"));
        Check(path.FindExact(MString("/../")) < 0 && path.FindExact(MString("//")) != folder.GetLength());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;

    MCategorizer categorizer(kFolder);
    AddCategories(categorizer);
    {
        // One known record, which a failed load must keep.
        MMemoryStream known;
        MCategorizer source(kFolder);
        AddCategories(source);
        const char index[] =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Cache><Item Name=\"kept\" C0=\"1\"/></Cache>";
        known.Write(index, int32_t(sizeof index - 1));
        known.Seek(0, MStream::kFromStart);
        categorizer.LoadCache(known);
        Check(categorizer.GetItemCount() == 1);
    }

    MMemoryStream input;
    input.Attach(static_cast<const void*>(data), int32_t(size));
    try {
        categorizer.LoadCache(input);
    } catch (const MException&) {
        Check(categorizer.GetItemCount() == 1 && categorizer.GetItem(0).name == MString("kept") &&
              categorizer.GetItem(0).masks[0] == 1);
        return 0;
    }
    CheckRecords(categorizer);

    MMemoryStream written;
    categorizer.SaveCache(written);
    written.Seek(0, MStream::kFromStart);
    MCategorizer reread(kFolder);
    AddCategories(reread);
    reread.LoadCache(written);
    Check(reread.GetItemCount() == categorizer.GetItemCount());
    for (int32_t i = 0; i < reread.GetItemCount(); ++i) {
        const MCategorizer::Item& before = categorizer.GetItem(i);
        const MCategorizer::Item& after = reread.GetItem(i);
        Check(after.name == before.name);
        Check(after.masks == before.masks);
        Check(after.time.ToString() == before.time.ToString());
    }
    return 0;
}
