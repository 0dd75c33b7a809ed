#include "presets/MPresetsFile.h"

#include "core/MBuffer.h"
#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"

#include <cerrno>
#include <ctime>
#include <string>

#include <sys/stat.h>

namespace {

std::string NativePath(const MString& path)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    return std::string(bytes.GetBytes(), size_t(bytes.GetSize()));
}

// The attributes that act on the outer element of a compressed preset.
bool StaysOutside(const MString& attributeName)
{
    static const char* const kPrefixes[] = {"Favourite", "ExchangeIndex", "SharedAttribute", "Probability"};
    for (const char* prefix : kPrefixes) {
        const MString wanted(prefix);
        if (attributeName.GetLength() >= wanted.GetLength()
            && MString::CompareNoCase(attributeName, 0, wanted, 0, wanted.GetLength()) == 0)
            return true;
    }
    return false;
}

// Nothing but blanks (and a byte order mark) from the stream's position to
// its end; the position goes back to where it was.
bool IsBlankText(MStream& stream)
{
    static const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    const int64_t start = stream.GetPosition();
    int64_t offset = 0;
    bool inMark = true;
    bool blank = true;
    unsigned char buffer[4096];
    while (blank) {
        const int32_t got = stream.Read(buffer, int32_t(sizeof buffer));
        if (got <= 0)
            break;
        for (int32_t i = 0; i < got && blank; ++i, ++offset) {
            const unsigned char byte = buffer[i];
            inMark = inMark && offset < 3 && byte == kByteOrderMark[offset];
            blank = inMark || byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
        }
    }
    stream.Seek(start, MStream::kFromStart);
    return blank;
}

// How one reading of the file that the path names ended.
enum class ReadingEnd { kLoaded, kBlank, kTooLarge, kRefused };

// Reads the file once, from one opened stream, so that its size and what is
// read are of the same file. Open failures pass on.
ReadingEnd ReadOnce(const MString& path, MXMLItem& document, MString& message)
{
    MFileStream file(path, MFileStream::kRead);
    try {
        // Longer than any writer of ours writes (an older release did):
        // no damage, but nothing this reader takes either. The reader's
        // own refusal says so.
        if (file.GetSize() > MXMLItem::kMaximumDocumentBytes) {
            document.LoadWhole(file);
            return ReadingEnd::kLoaded;
        }
        // An empty or blank file is an empty library, not a damaged one.
        if (IsBlankText(file))
            return ReadingEnd::kBlank;
        // A file cut short after a whole element still parses: it is
        // damaged all the same, and kept like any other.
        document.LoadWhole(file);
        return ReadingEnd::kLoaded;
    } catch (const MException& refusal) {
        message = refusal.GetMessage();
        return file.GetSize() > MXMLItem::kMaximumDocumentBytes ? ReadingEnd::kTooLarge : ReadingEnd::kRefused;
    }
}

// A read is of one state of the file when the path names the same file,
// of the same size and time, after it as before it.
bool SameFile(const MPresetsFileStamp& before, const MPresetsFileStamp& after)
{
    return before.exists && before == after;
}

// How long after its last write a file that does not read whole may still be
// half written by a writer that rewrites it in place and pauses between its
// writes (another program, an older release). Damage is the state a file
// keeps, not one it passes through.
constexpr int64_t kWriteSettleNanoseconds = int64_t(10) * 1000000000;

// Whether a file that does not read whole may be in the middle of a write:
// written a moment ago (a clock set back counts as a moment), or locked by
// another process for a change.
bool MayBeHalfWritten(const MString& path, const MPresetsFileStamp& stamp)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - stamp.modifiedNanoseconds;
    return (age > -kWriteSettleNanoseconds && age < kWriteSettleNanoseconds) || MFileLock::IsHeldElsewhere(path);
}

MPresetsFileRead HalfWritten(MString& message)
{
    message = MTranslateMessage(MString("The file may still be being written; it is read again later."));
    return MPresetsFileRead::kChanged;
}

// False, the preset left as it was, when its text is longer than compressed
// data may unpack to: it stays plain, where the library's bound holds it.
bool CompressOne(MXMLItem& preset)
{
    const MString name = preset.GetRequiredAttribute("name");
    const MString info = preset.GetAttribute("info", MString());
    MAttributeList outside;
    for (const MAttribute* attribute : preset.GetAttributes())
        if (StaysOutside(attribute->name))
            outside.Add(std::make_unique<MAttribute>(MAttribute{attribute->name, attribute->value}));
    for (const MAttribute* attribute : outside)
        preset.RemoveAttribute(attribute->name);
    MMemoryStream stream;
    try {
        preset.SaveCompressed(stream, "utf-8");
    } catch (const MException&) {
        preset.TakeAttributes(outside);
        return false;
    }
    preset.RemoveAllAttributes();
    preset.RemoveAllSubItems();
    preset.text.Clear();
    preset.SetAttribute("name", name);
    if (!info.IsEmpty())
        preset.SetAttribute("info", info);
    preset.SetAttribute("compressed", "1");
    preset.TakeAttributes(outside);
    preset.WriteBinaryText(stream, false);
    return true;
}

}  // namespace

MPresetsFileStamp MPresetsFileStamp::Take(const MString& path)
{
    MPresetsFileStamp stamp;
    stamp.valid = true;
    struct stat status {};
    // The stamp is taken at every LoadPresets: one conversion, no copy.
    const MCHARBuffer native = path.ToUTF8(true);
    if (::stat(native.GetBytes(), &status) != 0) {
        stamp.size = -1;
        return stamp;
    }
    stamp.exists = true;
    stamp.size = int64_t(status.st_size);
    stamp.modifiedNanoseconds = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.inode = uint64_t(status.st_ino);
    return stamp;
}

bool MPresetsFileStamp::operator==(const MPresetsFileStamp& other) const
{
    return valid && other.valid && exists == other.exists && size == other.size
        && modifiedNanoseconds == other.modifiedNanoseconds && inode == other.inode;
}

MPresetsFileRead ReadPresetsFile(const MString& path, std::unique_ptr<MXMLItem>& document, MString& movedTo,
    MString& message)
{
    const std::string native = NativePath(path);
    // Another process may save the file while it is read (a new file renamed
    // into place, or an older writer's in place): a read that spans a change
    // is no verdict on the file, and is made again.
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        message.Clear();
        struct stat status {};
        const bool seen = ::stat(native.c_str(), &status) == 0;
        if (!seen && errno == ENOENT)
            return MPresetsFileRead::kMissing;
        const MPresetsFileStamp before = MPresetsFileStamp::Take(path);
        auto fresh = std::make_unique<MXMLItem>();
        ReadingEnd end = ReadingEnd::kRefused;
        try {
            if (seen && !S_ISREG(status.st_mode))
                MThrow("The presets file is not a regular file.");
            end = ReadOnce(path, *fresh, message);
        } catch (const MException& failure) {
            // Gone or replaced since it was seen: looked at again.
            if (!(MPresetsFileStamp::Take(path) == before))
                continue;
            // Not a file this process may read.
            message = failure.GetMessage();
            return MPresetsFileRead::kUnreadable;
        }
        const MPresetsFileStamp after = MPresetsFileStamp::Take(path);
        if (!SameFile(before, after))
            continue;
        switch (end) {
        case ReadingEnd::kBlank:
            // A rewrite in place empties the file before it writes.
            if (MayBeHalfWritten(path, after))
                return HalfWritten(message);
            document = std::make_unique<MXMLItem>();
            return MPresetsFileRead::kLoaded;
        case ReadingEnd::kLoaded:
            document = std::move(fresh);
            return MPresetsFileRead::kLoaded;
        case ReadingEnd::kTooLarge:
            return MPresetsFileRead::kUnreadable;
        case ReadingEnd::kRefused:
            break;
        }
        // Moved aside now, a file still being written would take the rest of
        // its writes where no library is read, and the library would be lost.
        if (MayBeHalfWritten(path, after))
            return HalfWritten(message);
        // A file that opens but does not parse is kept for the user, under
        // a name no save ever writes.
        MString kept;
        try {
            kept = MFile::KeepAsDamaged(path);
        } catch (const MException&) {
            return MPresetsFileRead::kUnreadable;
        }
        // A save between the look above and the move: what was moved is a
        // newer file. It goes back, and is read again.
        if (!SameFile(after, MPresetsFileStamp::Take(kept))) {
            try {
                MFile::Rename(kept, path);
                continue;
            } catch (const MException&) {
                // Another file took its place meanwhile: this one stays kept.
            }
        }
        // A damaged machine-wide library comes back whenever the user has
        // none of their own: kept and told once.
        if (MFile::DropRepeatedKeep(path, kept))
            return MPresetsFileRead::kDamagedAsBefore;
        movedTo = kept;
        return MPresetsFileRead::kDamaged;
    }
    message = MTranslateMessage(MString("The file changed while it was read."));
    return MPresetsFileRead::kChanged;
}

MString UnreadablePresetsFileMessage(const MString& path, const MString& reason)
{
    MString text = MStringFormatter::Format(
        MTranslateMessage(MString("The presets file \"{0}\" could not be read; it is left as it is.")), path);
    if (!reason.IsEmpty()) {
        text += "\n";
        text += reason;
    }
    return text;
}

void WritePresetsFile(MXMLItem& document, const MString& path)
{
    RemoveNonXMLCharacters(document);
    document.SaveToFile(path, false, "utf-8");
}

int32_t CompressPresets(MXMLItem& root)
{
    int32_t count = 0;
    WalkPresetTree(root, [&](MXMLItem& item) -> PresetWalk {
        if (!IsPresetElement(item))
            return PresetWalk::kContinue;
        if (!item.FindAttribute("name")) {
            if (item.GetAttributeCount() == 0 && item.GetSubItemCount() == 0)
                return PresetWalk::kRemove;
            // Imports take nameless presets (colour and envelope presets
            // carry no name): such a preset stays as it is, and the presets
            // after it are compressed all the same.
            return PresetWalk::kSkipChildren;
        }
        if (!item.FindAttribute("compressed") && CompressOne(item))
            ++count;
        return PresetWalk::kSkipChildren;
    });
    return count;
}

int CompareFileTime(const MDateTime& a, const MDateTime& b)
{
    const int64_t left = a.ToMicroseconds();
    const int64_t right = b.ToMicroseconds();
    return left < right ? -1 : (left > right ? 1 : 0);
}

bool IsXMLCharacter(char16_t unit)
{
    if (unit < 0x20)
        return unit == 0x09 || unit == 0x0A || unit == 0x0D;
    return unit != 0xFFFE && unit != 0xFFFF;
}

MString WithoutNonXMLCharacters(const MString& text)
{
    const int32_t length = text.GetLength();
    bool clean = true;
    for (int32_t i = 0; i < length && clean; ++i) {
        const char16_t unit = text[i];
        if (!IsXMLCharacter(unit))
            clean = false;
        else if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!(text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF))
                clean = false;
            else
                ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF)
            clean = false;
    }
    if (clean)
        return text;
    MString result;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (!IsXMLCharacter(unit))
            continue;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                result += unit;
                result += text[++i];
            }
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            continue;
        result += unit;
    }
    return result;
}

int32_t RemoveNonXMLCharacters(MXMLItem& root)
{
    int32_t changed = 0;
    auto clean = [&changed](MString& text) {
        MString cleaned = WithoutNonXMLCharacters(text);
        if (cleaned.GetLength() != text.GetLength()) {
            text = cleaned;
            ++changed;
        }
    };
    auto cleanItem = [&](MXMLItem& item) {
        clean(item.name);
        clean(item.text);
        MAttributeList renamed;
        for (MAttribute* attribute : item.GetAttributes()) {
            clean(attribute->value);
            if (WithoutNonXMLCharacters(attribute->name).GetLength() != attribute->name.GetLength())
                renamed.Add(std::make_unique<MAttribute>(MAttribute{attribute->name, attribute->value}));
        }
        // Attribute names are kept sorted: a changed name is re-inserted.
        for (MAttribute* attribute : renamed) {
            item.RemoveAttribute(attribute->name);
            attribute->name = WithoutNonXMLCharacters(attribute->name);
            ++changed;
            if (!attribute->name.IsEmpty())
                item.SetAttribute(attribute->name, attribute->value);
        }
    };
    cleanItem(root);
    WalkPresetTree(root, [&](MXMLItem& item) {
        cleanItem(item);
        return PresetWalk::kContinue;
    });
    return changed;
}
