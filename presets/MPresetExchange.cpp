/*
 * Runs one online preset exchange with a form-post server. A "receive" post fetches a compressed
 * preset tree, which is parsed and validated before the presets file is touched; the file is then
 * read under its lock and the new presets are merged in. A copy of the merged library, cut down to
 * the user's named, never-exchanged presets and the folders that still hold something, goes back
 * in a "send" post. The new exchange index is written only after the server answers "OK" or when
 * nothing was to be sent. The manager's view reports stages 0 to 5 in order.
 */
#include "presets/MPresetExchange.h"

#include "core/MBuffer.h"
#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MFileLock.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetMerge.h"

#include <algorithm>
#include <chrono>

namespace {

MString Translated(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

struct Endpoint {
    MString host;
    MString path;
    uint16_t port = 80;
};

// One form post; the whole reply body within the time-out.
void Post(const Endpoint& endpoint, const MStringPairList& fields, int32_t timeout, MMemoryStream& reply)
{
    // The deadline is fixed before connecting, so the connection, the request and the body all
    // share one time budget.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    MHTTPStream http;
    http.SetConnectTimeout(timeout);
    http.SetReceiveTimeout(timeout);
    http.SetSendTimeout(timeout);
    http.SetReplyTimeout(timeout);
    http.SetMaximumContentLength(kMaximumExchangeReply);
    http.Open(endpoint.host, endpoint.path, &fields, endpoint.port);
    if (!http.SendRequest(0))
        MThrow(Translated("Could not access the preset exchange server."));
    // The body shares the request's time: a server that trickles bytes, each
    // within the receive time-out, is stopped at the deadline too.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The remaining milliseconds, at least 1, so a deadline that has already passed still gives a
    // positive value.
    http.SetReadDeadline(int32_t(std::max<int64_t>(left.count(), 1)));
    char buffer[16384];
    int64_t total = 0;
    for (;;) {
        // A read shorter than the buffer, including zero or a failure, ends the body; a full
        // buffer means more may follow.
        const int32_t n = http.Read(buffer, int32_t(sizeof buffer));
        if (n > 0) {
            reply.Write(buffer, n);
            total += n;
        }
        // Checked after writing, so the stream may hold up to one buffer beyond the limit before
        // the throw.
        if (total > kMaximumExchangeReply)
            MThrow(Translated("The reply of the preset exchange server is too large."));
        if (n < int32_t(sizeof buffer))
            break;
        if (std::chrono::steady_clock::now() > deadline)
            MThrow(Translated("The preset exchange server did not answer in time."));
    }
    // Rewound so the caller reads the reply from its start.
    reply.Seek(0, MStream::kFromStart);
}

// The form fields every request carries: the manager's name as "id" and the command as "cmd".
MStringPairList Fields(const MString& id, const char* command)
{
    MStringPairList fields;
    fields.Add(MStringPair{"id", id});
    fields.Add(MStringPair{"cmd", command});
    return fields;
}

}  // namespace

void ReadExchangeReply(const void* bytes, int32_t count, MXMLItem& received)
{
    MMemoryStream stream;
    // A count of zero or less leaves the stream empty, and the load then works on no bytes.
    if (count > 0)
        stream.Write(bytes, count);
    stream.Seek(0, MStream::kFromStart);
    // Parsed and validated into a separate item, so received stays as it was when loading or
    // validation throws.
    MXMLItem parsed;
    parsed.LoadCompressed(stream);
    ValidatePresetTree(parsed);
    XMLNodeCopy(received, parsed);
}

int32_t PerformOnlinePresetExchange(MPresetManagerBase& manager, const MString& address, MControl*)
{
    Endpoint endpoint;
    MHTTPStream::SplitURL(address, endpoint.host, endpoint.path, endpoint.port);
    const int32_t timeout = manager.GetExchangeTimeout();
    // The view shows the stages and throws the cancel exception when asked.
    MPresetViewPort& view = manager.GetViewPort();
    view.ExchangeProgress(0, Translated("Searching for internet connection for online preset exchange"));

    MMemoryStream replyBytes;
    view.ExchangeProgress(1, Translated("Performing online preset exchange"));
    Post(endpoint, Fields(manager.GetName(), "receive"), timeout, replyBytes);
    view.ExchangeProgress(2, Translated("Performing online preset exchange"));
    MXMLItem received;
    {
        const MBuffer& block = replyBytes.GetBuffer();
        ReadExchangeReply(block.GetBytes(), int32_t(replyBytes.GetSize()), received);
    }

    // The file is locked only after the download and the parse, so the lock covers the merge and
    // the writes but not the network wait.
    const MString path = manager.GetPresetsFilePath();
    MFileLock lock(path);
    std::unique_ptr<MXMLItem> local;
    MString movedTo;
    MString message;
    switch (ReadPresetsFile(path, local, movedTo, message)) {
    case MPresetsFileRead::kLoaded:
    case MPresetsFileRead::kMissing:
    case MPresetsFileRead::kDamagedAsBefore:
        // A missing, empty or blank file is an empty library, and so is a
        // damaged one the user was told of when it was kept first.
        if (!local)
            local = std::make_unique<MXMLItem>();
        if (local->name.IsEmpty())
            local->name = "presets";
        break;
    case MPresetsFileRead::kDamaged:
        MThrowUntranslated(MStringFormatter::Format(
            Translated("The presets file \"{0}\" is damaged and has been kept as \"{1}\". New presets are saved in "
                       "a new file."),
            path, movedTo));
    case MPresetsFileRead::kUnreadable:
    case MPresetsFileRead::kChanged:
        // Never merged into, never replaced: the exchange stops here.
        MThrowUntranslated(UnreadablePresetsFileMessage(path, message));
    }
    MXMLItem& root = *local;
    // Set before the empty-reply check, so an exchange that fails on an empty reply still records
    // its time in the file.
    root.SetAttribute("LastOnlineExchange", MDateTime::GetCurrent().ToString());

    // A root with no attributes and no sub-items counts as no answer from the server.
    if (received.GetAttributeCount() == 0 && received.GetSubItemCount() == 0) {
        WritePresetsFile(root, path);
        MThrow(Translated("Could not access the preset exchange server."));
    }
    // The index stored by the last completed exchange; a file without it reads as 0.
    const int64_t known = root.GetAttribute("ExchangeIndex", "0").ToInteger();
    int64_t highest = 0;
    WalkPresetTree(received, [&](MXMLItem& item) {
        if (!IsPresetElement(item))
            return PresetWalk::kContinue;
        // A preset without an index counts as -1, so it is removed whenever known is 0 or more.
        // Example: known 5 and indices 3, 5, 7: 3 is removed, 5 and 7 are kept, highest becomes 7
        // and batch 8. Items inside a kept preset are not walked.
        const int64_t index = item.FindAttribute("ExchangeIndex") ? item.GetAttribute("ExchangeIndex", "").ToInteger() : -1;
        highest = std::max(highest, index);
        return index < known ? PresetWalk::kRemove : PresetWalk::kSkipChildren;
    });
    // highest starts at 0, so batch is at least 1, and this bound keeps highest + 1 within
    // int32_t.
    if (highest >= 0x7FFFFFFF)
        MThrow(Translated("The reply of the preset exchange server is not valid."));
    const int32_t batch = int32_t(highest + 1);
    // count is the value the function finally returns.
    const int32_t count = MergePresets(root, received, batch, MPresetMergeMode::kSkipExisting, false);
    view.ExchangeProgress(3, Translated("Performing online preset exchange"));

    MXMLItem outgoing;
    // Copied after the merge, so the presets just received are in the copy too, and the next walk
    // drops them by their ExchangeIndex.
    XMLNodeCopy(outgoing, root);
    int32_t sending = 0;
    WalkPresetTree(outgoing, [&](MXMLItem& item) {
        if (!IsPresetElement(item))
            return PresetWalk::kContinue;
        if (item.FindAttribute("ExchangeIndex"))
            return PresetWalk::kRemove;
        const MString name = item.GetRequiredAttribute("name");
        // Unnamed presets and those whose name contains "preset" stay local.
        if (name.IsEmpty() || name.Find("preset") >= 0)
            return PresetWalk::kRemove;
        ++sending;
        return PresetWalk::kSkipChildren;
    });
    // Folders left without anything are not sent; removing one may empty its
    // parent, so the walk repeats until nothing goes.
    for (bool removed = true; removed;) {
        removed = false;
        WalkPresetTree(outgoing, [&](MXMLItem& item) {
            if (IsDirectoryElement(item) && item.GetAttributeCount() == 0 && item.GetSubItemCount() == 0) {
                removed = true;
                return PresetWalk::kRemove;
            }
            // A preset returns kSkipChildren, so nothing inside a preset is ever pruned as an
            // empty folder.
            return IsPresetElement(item) ? PresetWalk::kSkipChildren : PresetWalk::kContinue;
        });
    }
    view.ExchangeProgress(4, Translated("Performing online preset exchange"));
    if (sending > 0) {
        // Marked on root, not on outgoing, which was copied earlier. If the send fails, the throw
        // comes before any write, so the file keeps neither these marks nor the merge.
        MarkExchangeIndex(root, false, "0");
        MMemoryStream compressed;
        outgoing.SaveCompressed(compressed, "utf-8");
        compressed.Seek(0, MStream::kFromStart);
        MStringPairList fields = Fields(manager.GetName(), "send");
        // The compressed tree travels hex-encoded as the "data" field.
        fields.Add(MStringPair{"data", MStream::ReadAllAsHex(compressed, true)});
        MMemoryStream answer;
        Post(endpoint, fields, timeout, answer);
        MString line;
        // An answer that cannot be read as a line counts as empty.
        try {
            line = MStream::ReadLineText(answer);
        } catch (const MException&) {
        }
        line.TrimLeft();
        line.TrimRight();
        if (MString::CompareNoCase(line, "OK") != 0)
            MThrowUntranslated(line.IsEmpty() ? Translated("Could not access the preset exchange server.") : line);
    }
    view.ExchangeProgress(5, Translated("Performing online preset exchange"));
    // batch is one past the highest index received, so the next exchange removes every received
    // preset whose index is at most that highest.
    root.SetAttribute("ExchangeIndex", MString::Format("%d", batch));
    WritePresetsFile(root, path);
    return count;
}
