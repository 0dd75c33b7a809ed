// Paths come from files, hosts and users: normalising, joining and taking
// them apart must work on any text without reading outside it.
//
// Input: one mode byte, then two texts separated by the first zero byte
// (the second may be missing). Mode bit 0: the texts are UTF-8 read into
// owned strings rather than borrowed 8-bit texts.

#include "core/MBuffer.h"
#include "core/MPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

MString Text(const std::string& bytes, bool utf8)
{
    if (!utf8)
        return MString(bytes.c_str());
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
    MString text;
    text.AssignFromUTF8(buffer);
    return text;
}

bool StartsWithSlash(const MString& text)
{
    return text.GetChar(0) == u'/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool homeSet = setenv("HOME", "/home/fuzz", 1) == 0;
    Check(homeSet);
    if (size < 1)
        return 0;
    const bool utf8 = data[0] & 1;
    const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t zero = all.find('\0');
    // Kept alive for the whole call: borrowed strings point into them.
    const std::string first = all.substr(0, zero);
    const std::string second = zero == std::string::npos ? std::string() : all.substr(zero + 1);
    const MString a = Text(first, utf8);
    const MString b = Text(second, utf8);

    // Normalised paths are absolute and use "/" only.
    const MString expanded = ExpandHomePath(a);
    Check(StartsWithSlash(expanded));
    Check(expanded.FindChar(u'\\') < 0);
    Check(ExpandHomePath(expanded) == expanded || expanded.GetChar(expanded.GetLength() - 1) == u'/');

    // Joining keeps the name's last character.
    const MString joined = JoinPath(a, b);
    if (!b.IsEmpty() && b.GetChar(b.GetLength() - 1) != u'.' && b.GetChar(b.GetLength() - 1) != u'/')
        Check(joined.GetChar(joined.GetLength() - 1) == b.GetChar(b.GetLength() - 1));
    Check(JoinPath(MString(), b) == b);
    Check(JoinPath(a, MString()) == a);

    // The parts are pieces of the path.
    const MString name = MFile::GetFileName(a);
    Check(name.GetLength() <= a.GetLength());
    Check(MFile::GetFileNameWithoutExtension(a).GetLength() <= name.GetLength());
    Check(MFile::GetFileExtension(a).GetLength() <= name.GetLength());
    Check(MFile::GetDirectory(a).GetLength() <= (a.GetLength() > 1 ? a.GetLength() : 1));
    const MString changed = MFile::ChangeFileExtension(a, b);
    Check(changed.GetLength() <= a.GetLength() + b.GetLength() + 1);

    Check(MFile::MakeRelativePath(a, a).IsEmpty());
    (void)MFile::MakeRelativePath(a, b);
    return 0;
}
