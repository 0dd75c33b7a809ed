// Help texts become HTML for the documentation package: over any text the
// STML-to-HTML conversion, the icon-image removal and replacement and the
// heading search end, and no icon image is left behind.
//
// Input: the bytes of a help text as UTF-8.

#include <cstddef>
#include <cstdint>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "gui/MDocumentation.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MCHARBuffer bytes;
    bytes.CopyFrom(data, int32_t(size));
    MString text;
    text.AssignFromUTF8(bytes);

    const MString html = ConvertSTMLToHTML(text);
    Check(html.GetLength() <= text.GetLength() * 10 + 1);

    MString stripped = html;
    StripIconImages(stripped);
    Check(stripped.Find("<img icon") < 0);

    MString heading = GetDocumentationHeading(text);
    Check(heading.GetLength() <= text.GetLength());
    int32_t pictures = 0;
    ReplaceIconImages(heading, [&] {
        ++pictures;
        return MString(" src=\"images/x.png\" ");
    });
    Check(heading.Find("<img icon") < 0);
    Check(pictures <= text.GetLength() / 9 + 1);
    return 0;
}
