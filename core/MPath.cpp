/*
 * Works on path texts only. It converts platform bytes to MString, makes paths absolute by
 * expanding the home folder and prefixing the current folder, and joins names onto folders while
 * folding leading ".." components. It also splits paths into folder, file name and extension.
 * Expansion and joining turn separators into "/", while the MFile splitters accept either
 * separator. Relative paths come from case-insensitive component matches and are reassembled with
 * JoinPath.
 */
#include "core/MPath.h"

#include "core/MBuffer.h"
#include "core/MStringList.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

MString MStringFromPlatformText(const char* bytes)
{
    MString text;
    if (!bytes || !*bytes)
        return text;
    MCHARBuffer buffer;
    buffer.SetBorrowed(bytes, static_cast<int32_t>(std::strlen(bytes)), true);
    text.AssignFromUTF8(buffer);
    return text;
}

namespace {

bool EndsWithSlash(const MString& text) noexcept
{
    return text.GetChar(text.GetLength() - 1) == u'/';
}

// "\" becomes "/" and one trailing "/" goes (but "/" itself stays).
MString NormaliseSeparators(MString path)
{
    path.ReplaceChar(u'\\', "/");
    if (path.GetLength() > 1 && EndsWithSlash(path))
        path.Delete(path.GetLength() - 1, 1);
    return path;
}

// The home folder without trailing "/" ("/" itself becomes empty), so that
// the rest of a "~/..." path can follow it directly.
MString HomeFolder()
{
    MString home = MStringFromPlatformText(std::getenv("HOME"));
    home.ReplaceChar(u'\\', "/");
    // Every trailing "/" is removed here, so "/home/u//" becomes "/home/u" and a home of "/"
    // becomes empty.
    while (EndsWithSlash(home))
        home.Delete(home.GetLength() - 1, 1);
    return home;
}

MString CurrentFolder()
{
    // getcwd with a null buffer and size 0 allocates the text, which unique_ptr hands back to
    // free.
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    // The current folder can vanish under a running process; the root is the
    // one folder that always exists.
    if (!folder || folder.get()[0] != '/')
        return MString("/");
    return NormaliseSeparators(MStringFromPlatformText(folder.get()));
}

// The last component of a folder text that ends with "/" is "..".
bool LastComponentIsParent(const MString& folder) noexcept
{
    const int32_t end = folder.GetLength() - 1;  // the final "/"
    if (end < 2 || folder.GetChar(end - 1) != u'.' || folder.GetChar(end - 2) != u'.')
        return false;
    // "../" (end 2) qualifies, as does any text ending in "/../"; "a../" does not, because the
    // character before the dots must be "/".
    return end == 2 || folder.GetChar(end - 3) == u'/';
}

bool StartsWithParent(const MString& name) noexcept
{
    return name.GetChar(0) == u'.' && name.GetChar(1) == u'.' &&
           (name.GetLength() == 2 || name.GetChar(2) == u'/');
}

// Index of the last "\" or, without one, of the last "/"; -1 for neither.
int32_t LastSeparator(const MString& path) noexcept
{
    const int32_t backslash = path.ReverseFindChar(u'\\');
    return backslash >= 0 ? backslash : path.ReverseFindChar(u'/');
}

}  // namespace

MString ExpandHomePath(const MString& original)
{
    if (original.IsEmpty())
        return MString("/");
    MString path = NormaliseSeparators(original);
    if (path.GetChar(0) == u'/')
        return path;
    // "~/docs" gives $HOME + "/docs". With HOME set to "/" the home text is empty, so "~" alone
    // yields "/" and "~/docs" yields "/docs".
    if (path.GetChar(0) == u'~' && (path.GetLength() == 1 || path.GetChar(1) == u'/')) {
        MString expanded = HomeFolder();
        expanded += path.Mid(1, path.GetLength() - 1);
        return expanded.IsEmpty() ? MString("/") : expanded;
    }
    MString absolute = CurrentFolder();
    if (!EndsWithSlash(absolute))
        absolute += u'/';
    absolute += path;
    return absolute;
}

MString JoinPath(const MString& folder, const MString& name)
{
    if (folder.IsEmpty())
        return name;
    if (name.IsEmpty())
        return folder;
    MString a(folder);
    MString b(name);
    if (!EndsWithSlash(a))
        a += u'/';
    if (b.GetChar(0) == u'/')
        b.Delete(0, 1);
    // Each pass strips one "../" from the name and one component from the folder: "/a/b" joined
    // with "../c" gives "/a/" + "c". The loop stops at the root "/", at an emptied folder, or at a
    // folder already ending in "..", where ".." joined with ".." must stay "../..".
    while (a.GetLength() > 1 && StartsWithParent(b)) {
        if (LastComponentIsParent(a))
            break;
        b.Delete(0, 3);
        const int32_t cut = a.ReverseFindChar(u'/', a.GetLength() - 2);
        a = cut >= 0 ? a.Mid(0, cut + 1) : MString();
    }
    a += b;
    return a;
}

namespace MFile {

MString GetDirectory(const MString& path)
{
    const int32_t separator = LastSeparator(path);
    // Index 0 covers "/x" and -1 covers a bare name; both give the root.
    if (separator <= 0)
        return MString("/");
    return path.Mid(0, separator);
}

MString GetFileName(const MString& path)
{
    const int32_t start = LastSeparator(path) + 1;
    return path.Mid(start, path.GetLength() - start);
}

MString GetFileNameWithoutExtension(const MString& path)
{
    const MString name = GetFileName(path);
    const int32_t dot = name.ReverseFindChar(u'.');
    return dot < 0 ? name : name.Mid(0, dot);
}

MString GetFileExtension(const MString& path)
{
    const MString name = GetFileName(path);
    const int32_t dot = name.ReverseFindChar(u'.');
    return dot < 0 ? MString() : name.Mid(dot + 1, name.GetLength() - dot - 1);
}

MString GetPathWithoutExtension(const MString& path)
{
    const MString extension = GetFileExtension(path);
    if (extension.IsEmpty())
        return path;
    // "/d/f.txt" loses 3 + 1 characters, giving "/d/f".
    return path.Mid(0, path.GetLength() - extension.GetLength() - 1);
}

MString ChangeFileExtension(const MString& path, const MString& extension)
{
    const int32_t nameStart = LastSeparator(path) + 1;
    const int32_t dot = path.ReverseFindChar(u'.');
    // A dot before the file name's start belongs to a folder, so "/a.b/c" with "x" gives
    // "/a.b/c.x".
    MString changed = dot >= nameStart ? path.Mid(0, dot + 1) : path + MString(".");
    changed += extension;
    return changed;
}

MString MakeRelativePath(const MString& path, const MString& base)
{
    if (MString::CompareNoCase(path, base) == 0)
        return MString();
    MStringList pathParts;
    MStringList baseParts;
    path.Split(u'/', pathParts);
    base.Split(u'/', baseParts);
    const int32_t shorter =
        pathParts.GetCount() < baseParts.GetCount() ? pathParts.GetCount() : baseParts.GetCount();
    int32_t common = 0;
    while (common < shorter && MString::CompareNoCase(pathParts[common], baseParts[common]) == 0)
        ++common;
    // With no shared leading component there is no relative form, so the path is returned as
    // given.
    if (common == 0)
        return path;

    MString relative;
    // Each base component past the common prefix adds a "..": "a/b/c" seen from "a/d" shares one
    // part, giving "..", then "../b/c".
    for (int32_t i = common; i < baseParts.GetCount(); ++i)
        relative = JoinPath(relative, "..");
    for (int32_t i = common; i < pathParts.GetCount(); ++i)
        relative = JoinPath(relative, pathParts[i]);
    return relative;
}

MString MakePath(const MString& folder, const MString& name)
{
    return JoinPath(folder, name);
}

}  // namespace MFile
