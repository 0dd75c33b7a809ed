/*
 * Numbers the host's parameters across a list of automation adapters. Each adapter covers a run of
 * global indices starting at its fFirstIndex, with permanent adapters before temporary ones, and
 * every host operation finds the adapter for an index and calls it with the local index. Adapters
 * flagged as owned are deleted by the list. Identifiers are cached and indexed in two hashed
 * tables for lookup by text, and all of these are dropped at each renumbering. Editor refreshes
 * are queued from any thread into a list with reserved room and run on the editor timer; a flag
 * makes the timer visit every adapter when the list could not take one.
 */
#include "plugin/MAudioPluginParameters.h"

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MSortOperations.h"
#include "core/MTextSearch.h"
#include "core/MWordUtilities.h"
#include "plugin/MAutomationAdapter.h"

MAudioPluginParameters::~MAudioPluginParameters()
{
    // Only the owned adapters are deleted; the others belong to the plug-in.
    for (MAutomationAdapter* adapter : fOwnedAdapters)
        delete adapter;
}

// --- Building -------------------------------------------------------------------

void MAudioPluginParameters::AddAutomationAdapter(MAutomationAdapter* adapter)
{
    fAdapters.Add(adapter);
    // Ownership is taken now: the adapters that are not owned may be gone
    // (members of a derived plug-in) by the time this list dies.
    if (adapter->fOwned)
        fOwnedAdapters.Add(adapter);
}

void MAudioPluginParameters::Release(MAutomationAdapter* adapter)
{
    // An adapter that is not in the owned list is left alone; an owned one is removed from that
    // list and deleted once.
    for (int32_t i = 0; i < fOwnedAdapters.GetCount(); ++i) {
        if (fOwnedAdapters[i] == adapter) {
            fOwnedAdapters.RemoveAt(i, false, false);
            delete adapter;
            return;
        }
    }
}

void MAudioPluginParameters::InitializeAutomationAdapters()
{
    // Temporary adapters after the permanent ones, then by order key.
    ExchangeSort(fAdapters, [](const MAutomationAdapter* a, const MAutomationAdapter* b) {
        // Three-way result: a temporary adapter compares greater than a permanent one, so it sorts
        // last whatever its order key.
        if ((a->fTemporary != 0) != (b->fTemporary != 0))
            return a->fTemporary != 0 ? 1 : -1;
        // (a > b) - (a < b) gives 1, 0 or -1 without subtracting keys, so no overflow.
        return (a->fOrderKey > b->fOrderKey) - (a->fOrderKey < b->fOrderKey);
    });
    int32_t running = 0;
    int32_t visible = 0;
    bool anySmoothed = false;
    for (MAutomationAdapter* adapter : fAdapters) {
        // Asks every local parameter, so that any smoothed parameter sets the flag.
        for (int32_t local = 0; local < adapter->fParameterCount; ++local)
            anySmoothed = adapter->IsParameterInterpolated(local) || anySmoothed;
        // Example: adapters of 3, 0 and 5 parameters get first indices 0, 3 and 3, for a total of
        // 8.
        adapter->fFirstIndex = running;
        running += adapter->fParameterCount;
        // Temporary adapters add to the total but not to the visible count.
        if (!adapter->fTemporary)
            visible += adapter->fParameterCount;
    }
    fTotalCount = running;
    fVisibleCount = visible;
    fAnySmoothed = anySmoothed;
    // Identifiers of an earlier numbering would point at the wrong indices.
    fIDCache.Clear(false, true);
    {
        MLockGuard tables(fIDTableLock);
        // Marked unbuilt, so the next lookup rebuilds them from the new numbering.
        fExactIDs.built = fNormalisedIDs.built = 0;
    }
    // Room for every adapter, so that queuing a refresh on the audio thread
    // and taking the list on the timer do not allocate.
    {
        MLockGuard guard(fRefreshLock);
        // The reservation gives at least one slot per adapter; NeedUpdateEditor adds only while
        // the count is below capacity, so it never grows the list.
        fPendingRefresh.ReservePow2(fAdapters.GetCount());
    }
    fDueRefresh.ReservePow2(fAdapters.GetCount());
}

void MAudioPluginParameters::DestroyTemporaryAutomationAdapters()
{
    // Any MException thrown inside is caught by the entry point.
    MEntryPoint("MAudioPlugin::DestroyTemporaryAutomationAdapters", [&] {
        fAnySmoothed = 0;
        {
            MLockGuard guard(fRefreshLock);
            // Dropped because it may name temporary adapters that are about to be deleted.
            fPendingRefresh.Clear(false, false);
        }
        // The adapters that stay still have their marks: the timer finds them.
        fUnlistedRefresh.store(true, std::memory_order_release);
        fIDCache.Clear(false, true);
        {
            MLockGuard tables(fIDTableLock);
            fExactIDs.built = fNormalisedIDs.built = 0;
        }
        // Walked backwards, so RemoveAt does not shift entries that have not been visited yet.
        for (int32_t i = fAdapters.GetCount() - 1; i >= 0; --i) {
            MAutomationAdapter* adapter = fAdapters[i];
            if (!adapter->fTemporary)
                continue;
            fAdapters.RemoveAt(i, false, false);
            // Deletes the adapter only when the list owns it.
            Release(adapter);
        }
        // The permanent adapters sort first, so their numbering still holds.
        fTotalCount = fVisibleCount;
    });
}

MAutomationAdapter* MAudioPluginParameters::GetAdapterAt(int32_t position) const
{
    // Throws for a position outside the list.
    fAdapters.CheckIndex(position);
    return fAdapters[position];
}

// --- Lookup ------------------------------------------------------------------------

void MAudioPluginParameters::CheckParameterIndex(int32_t index) const
{
    // With no adapters, the error is given before the range check.
    if (fAdapters.IsEmpty())
        MThrow("Undefined automation adapter.");
    // The index must lie in 0..fTotalCount - 1.
    MCheckIndex(index, fTotalCount);
}

MAutomationAdapter* MAudioPluginParameters::GetAutomationAdapter(int32_t index, int32_t* local, int32_t* position)
{
    CheckParameterIndex(index);
    // The last adapter whose first index is at or below the index (adapters
    // without parameters share their first index with the next one).
    const int32_t last = fAdapters.GetCount() - 1;
    // Binary search by fFirstIndex, which rises with position after InitializeAutomationAdapters.
    int32_t found = FindFloorIndex(0, last, fAdapters.GetData(), index, false,
                                   [](const MAutomationAdapter* a) { return a->fFirstIndex; });
    // When the search stops at an adapter without parameters, the loop moves on. With first
    // indices 0, 3 and 3 and index 4, position 1 is passed over for position 2, giving local index
    // 1.
    while (found < last && fAdapters[found + 1]->fFirstIndex <= index)
        ++found;
    MAutomationAdapter* adapter = fAdapters[found];
    const int32_t inside = index - adapter->fFirstIndex;
    // Guards the local index against the adapter's own count.
    MCheckIndex(inside, adapter->fParameterCount);
    if (local)
        *local = inside;
    if (position)
        *position = found;
    return adapter;
}

MAutomationAdapter& MAudioPluginParameters::AdapterAt(int32_t position, int32_t local) const
{
    // Both the position and the local index are checked before the adapter is used.
    MAutomationAdapter* adapter = GetAdapterAt(position);
    MCheckIndex(local, adapter->fParameterCount);
    return *adapter;
}

// --- Host parameter operations --------------------------------------------------------

// Finds the adapter of index and calls what with it and the local index.
#define M_WITH_ADAPTER(index, what)                                                                                  \
    int32_t local;                                                                                                   \
    MAutomationAdapter* adapter = GetAutomationAdapter(index, &local);                                               \
    return adapter->what

void MAudioPluginParameters::SetParameter(int32_t index, uint8_t quiet, double value)
{
    // The macro declares local and adapter and returns the adapter call's result.
    M_WITH_ADAPTER(index, SetParameter(local, quiet, value));
}

void MAudioPluginParameters::SetParameterIfChanged(int32_t index, uint8_t quiet, double value)
{
    int32_t local;
    MAutomationAdapter* adapter = GetAutomationAdapter(index, &local);
    // Written only when the value moves by more than 1e-7, so a host repeating the same value
    // causes no SetParameter call.
    if (std::fabs(value - adapter->GetParameter(local)) > 1e-7)
        adapter->SetParameter(local, quiet, value);
}

double MAudioPluginParameters::GetParameter(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameter(local));
}

MString MAudioPluginParameters::GetParameterName(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameterName(local));
}

MString MAudioPluginParameters::GetParameterValueName(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameterValueName(local));
}

MString MAudioPluginParameters::GetParameterValueNameFrom01(int32_t index, double value)
{
    M_WITH_ADAPTER(index, GetParameterValueNameFrom01(local, value));
}

double MAudioPluginParameters::ParseParameterValueName(int32_t index, const MString& text)
{
    M_WITH_ADAPTER(index, ParseParameterValueName(local, text));
}

MString MAudioPluginParameters::GetParameterUnitsName(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameterUnitsName(local));
}

int32_t MAudioPluginParameters::GetParameterType(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameterType(local));
}

double MAudioPluginParameters::GetParameterDefaultValue(int32_t index)
{
    M_WITH_ADAPTER(index, GetParameterDefaultValue(local));
}

bool MAudioPluginParameters::IsParameterInterpolated(int32_t index)
{
    M_WITH_ADAPTER(index, IsParameterInterpolated(local));
}

#undef M_WITH_ADAPTER

double MAudioPluginParameters::GetAdapterParameter(int32_t position, int32_t local)
{
    return AdapterAt(position, local).GetParameter(local);
}

void MAudioPluginParameters::SetAdapterParameter(int32_t position, int32_t local, uint8_t quiet, double value)
{
    AdapterAt(position, local).SetParameter(local, quiet, value);
}

void MAudioPluginParameters::SetAdapterParameterInterpolation(int32_t position, int32_t local, bool on)
{
    AdapterAt(position, local).SetParameterInterpolation(local, on);
}

// --- Identifiers ---------------------------------------------------------------------------

void MAudioPluginParameters::FillIDCache()
{
    // Built aside, so a failing adapter leaves no half-filled cache.
    MStringList ids;
    for (int32_t index = 0; index < fTotalCount; ++index) {
        int32_t local;
        MAutomationAdapter* adapter = GetAutomationAdapter(index, &local);
        // Each identifier is the adapter's prefix, the parameter's group name and its name, joined
        // by JoinWithDash.
        ids.Add(JoinWithDash(JoinWithDash(adapter->fIDPrefix, adapter->GetParameterGroupName(local)),
                             adapter->GetParameterName(local)));
    }
    fIDCache = std::move(ids);
}

MString MAudioPluginParameters::GetParameterID(int32_t index)
{
    CheckParameterIndex(index);
    // An empty cache means one that has not been built yet; it is filled at the first request
    // after a renumbering.
    if (fIDCache.IsEmpty())
        FillIDCache();
    // Throws if the cache does not cover the index.
    fIDCache.CheckIndex(index);
    return fIDCache[index];
}

MString MAudioPluginParameters::NormalisedID(const MString& id)
{
    MString normalised(id);
    // "- Shape - Shape" is collapsed before the general " - " to " " replacement, so "Filter -
    // Cutoff" becomes "Filter Cutoff".
    normalised.Replace("- Shape - Shape", "Shape");
    normalised.Replace(" - ", " ");
    return normalised;
}

void MAudioPluginParameters::BuildTable(IDTable& table, bool normalised)
{
    // Marked unbuilt first: if an identifier throws, the half-built table is rebuilt at the next
    // lookup.
    table.built = 0;
    table.count = 0;
    for (MArray<IDEntry>& bucket : table.buckets)
        bucket.Clear(false, true);
    for (int32_t index = 0; index < fTotalCount; ++index) {
        const MString id = normalised ? NormalisedID(GetParameterID(index)) : GetParameterID(index);
        // 32 buckets, chosen by the low five bits of the hash; Lookup must choose the bucket the
        // same way. Each bucket is kept sorted without regard to case.
        MArray<IDEntry>& bucket = table.buckets[id.Hash() & 31];
        // After equal texts: of several parameters with one identifier, the
        // lowest index is found.
        const IDEntry* at = std::upper_bound(bucket.begin(), bucket.end(), id, [](const MString& t, const IDEntry& e) {
            return MString::CompareNoCase(t, e.text) < 0;
        });
        bucket.InsertAt(int32_t(at - bucket.begin()), IDEntry{id, index});
        ++table.count;
    }
    table.built = 1;
}

int32_t MAudioPluginParameters::Lookup(const IDTable& table, const MString& text)
{
    const MArray<IDEntry>& bucket = table.buckets[text.Hash() & 31];
    const IDEntry* at = std::lower_bound(bucket.begin(), bucket.end(), text, [](const IDEntry& e, const MString& t) {
        return MString::CompareNoCase(e.text, t) < 0;
    });
    // -1 when the bucket has no entry equal to the text without regard to case.
    if (at != bucket.end() && MString::CompareNoCase(at->text, text) == 0)
        return at->index;
    return -1;
}

int32_t MAudioPluginParameters::LookupWithBand(const IDTable& table, const MString& text)
{
    const int32_t index = Lookup(table, text);
    // A second try with "Band 1 " in front: "Gain" also finds an identifier "Band 1 Gain".
    return index >= 0 ? index : Lookup(table, MString("Band 1 ") + text);
}

int32_t MAudioPluginParameters::GetParameterIndexFromID(const MString& id)
{
    return MEntryPoint(
        "MAudioPlugin::GetParameterIndexFromID",
        [&] {
            // An empty identifier, or no parameters at all, gives -1 without building a table.
            if (id.IsEmpty() || fTotalCount <= 0)
                return -1;
            // The lock covers both building and lookup, so no caller reads a half-built table.
            MLockGuard tables(fIDTableLock);
            if (!fExactIDs.built)
                BuildTable(fExactIDs, false);
            return LookupWithBand(fExactIDs, id);
        },
        -1);
}

namespace {

// "Band Gain (Low)" becomes "Band Low Gain": each bracketed word moves in
// front of the capitalised word that the brackets follow.
void MoveBracketedWords(MString& name)
{
    for (;;) {
        // Repeats until no complete pair of brackets is left.
        const int32_t open = name.FindChar(u'(');
        if (open < 0)
            return;
        const int32_t close = name.FindChar(u')', open);
        if (close < 0)
            return;
        const MString inner = name.Mid(open + 1, close - open - 1);
        // Stays 0 when no capital is found, so the bracketed word then goes to the front.
        int32_t insertAt = 0;
        for (int32_t p = open - 1; p >= 1; --p) {
            // A capital that follows a space or control character (below 33) starts the word that
            // the bracketed word goes in front of. In "Band Gain (Low)" this is the G at 5.
            if (name[p] >= u'A' && name[p] <= u'Z' && name[p - 1] < 33) {
                insertAt = p;
                break;
            }
        }
        // Starting one character early also deletes the space before the bracket: "Band Gain
        // (Low)" loses characters 9 to 14, and "Low " is inserted at 5.
        const int32_t from = open > 0 ? open - 1 : 0;
        name.Delete(from, close - from + 1);
        name.Insert(insertAt, inner + MString(" "));
    }
}

} // namespace

int32_t MAudioPluginParameters::FindParameterIndex(MString& name, MString* id)
{
    return MEntryPoint(
        "MAudioPlugin::FindParameterIndex",
        [&] {
            // The exact identifier is tried first, before the name is changed.
            const int32_t exact = GetParameterIndexFromID(name);
            if (exact >= 0 || name.IsEmpty() || fTotalCount <= 0)
                return exact;
            // This changes the caller's name, which is the text the later steps search with.
            MoveBracketedWords(name);
            int32_t found;
            {
                MLockGuard tables(fIDTableLock);
                if (!fNormalisedIDs.built)
                    BuildTable(fNormalisedIDs, true);
                found = LookupWithBand(fNormalisedIDs, name);
            }
            // Next, the first parameter whose identifier contains the name.
            if (found < 0) {
                MTextSearch search;
                search.Set(name, false);
                for (int32_t index = 0; index < fTotalCount && found < 0; ++index) {
                    if (search.Find(GetParameterID(index), 0) >= 0)
                        found = index;
                }
            }
            // Last, the best word match. Only a strictly higher score replaces the choice, so ties
            // keep the lower index, and scores of 0 everywhere leave -1.
            if (found < 0) {
                int32_t best = 0;
                for (int32_t index = 0; index < fTotalCount; ++index) {
                    const int32_t score = WordMatchScore(name, GetParameterID(index));
                    if (score > best) {
                        best = score;
                        found = index;
                    }
                }
            }
            // The caller gets the identifier that was matched.
            if (found >= 0 && id)
                *id = GetParameterID(found);
            return found;
        },
        -1);
}

// --- Random choice -------------------------------------------------------------------------

bool MAudioPluginParameters::IsParameterRandomizable(int32_t index)
{
    return MEntryPoint(
        "MAudioPlugin::IsParameterRandomizable", [&] { return GetAutomationAdapter(index)->IsRandomizable(); },
        false);
}

int32_t MAudioPluginParameters::GetRandomParameterIndex(const MStringList& excluded)
{
    return MEntryPoint(
        "MAudioPlugin::GetRandomParameterIndex",
        [&] {
            MArray<int32_t> kept;
            for (int32_t index = 0; index < fTotalCount; ++index) {
                if (!IsParameterRandomizable(index))
                    continue;
                const MString id = GetParameterID(index);
                bool excludedHere = false;
                // A parameter is left out when its identifier contains any of the excluded texts.
                for (const MString& text : excluded)
                    excludedHere = excludedHere || id.FindExact(text, 0) >= 0;
                if (!excludedHere)
                    kept.Add(index);
            }
            if (kept.IsEmpty())
                return -1;
            // Bits 16 and up of the random word, taken modulo the count of kept parameters.
            return kept[int32_t((MRandom::Next() >> 16) % uint32_t(kept.GetCount()))];
        },
        -1);
}

// --- Deferred editor refresh ------------------------------------------------------------------

void MAudioPluginParameters::NeedUpdateEditor(MAutomationAdapter* adapter)
{
    // Only the call that turns the mark on goes on; later calls find it set and return at once.
    if (adapter == nullptr || adapter->fRefreshQueued.exchange(true, std::memory_order_acq_rel))
        return; // queued already
    // Tries the lock only once, so the audio thread never waits. When the lock is busy or the list
    // is full, the flag below makes the timer walk every adapter, and the mark that stays set lets
    // the walk find this one.
    MHeldLock guard(fRefreshLock, MSynchronizer::kTryOnce);
    if (guard.IsHeld() && fPendingRefresh.GetCount() < fPendingRefresh.GetCapacity()) {
        fPendingRefresh.Add(adapter);
        return;
    }
    fUnlistedRefresh.store(true, std::memory_order_release);
}

void MAudioPluginParameters::OnEditorTimer()
{
    // Emptied so that, after the swap, the pending list starts empty with its capacity kept.
    fDueRefresh.Clear(false, false);
    {
        MLockGuard guard(fRefreshLock);
        // Both lists keep their room: nothing is allocated under the lock.
        std::swap(fDueRefresh, fPendingRefresh);
    }
    // Refreshes only when the mark was set, so an adapter that is both listed and found by the
    // full walk is refreshed once.
    auto refresh = [](MAutomationAdapter* adapter) {
        // Cleared first: a change during the refresh queues it again.
        if (adapter->fRefreshQueued.exchange(false, std::memory_order_acq_rel))
            MEntryPoint("MAudioPlugin::OnEditorTimer", [&] { adapter->UpdateEditor(); });
    };
    for (MAutomationAdapter* adapter : fDueRefresh)
        refresh(adapter);
    // Cleared after use, so the list holds no pointer to an adapter that may be deleted later.
    fDueRefresh.Clear(false, false);
    // The full walk runs only when some request could not be listed.
    if (fUnlistedRefresh.exchange(false, std::memory_order_acq_rel)) {
        for (MAutomationAdapter* adapter : fAdapters)
            refresh(adapter);
    }
}
