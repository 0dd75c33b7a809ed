#pragma once

#include <atomic>
#include <cstdint>

#include "core/MArray.h"
#include "core/MString.h"
#include "core/MStringList.h"
#include "core/MSynchronizer.h"
#include "plugin/MAudioPluginParameterRegistry.h"

class MAutomationAdapter;

// The plug-in's host parameters: its automation adapters in one flat list
// of global indices, numbered from 0 in ascending order keys with the
// temporary adapters last. Answers the host parameter operations by global
// index, keeps the parameter identifiers and finds stored references again,
// and holds the pending editor refreshes.
//
// Every operation by global index refuses an index outside 0..total count
// - 1 with MException "Index out of range."; the plug-in object's entry
// points turn that into their neutral answer. SetParameter, GetParameter
// and SetParameterIfChanged run on the audio thread: a binary search and
// one virtual call.
class MAudioPluginParameters final : public MAudioPluginParameterRegistry {
public:
    MAudioPluginParameters() = default;
    MAudioPluginParameters(const MAudioPluginParameters&) = delete;
    MAudioPluginParameters& operator=(const MAudioPluginParameters&) = delete;
    // Deletes the adapters it owns.
    ~MAudioPluginParameters() override;

    // --- Building (set-up code; no block may run meanwhile) ----------------

    // An adapter whose owned flag is set now is deleted by this list.
    void AddAutomationAdapter(MAutomationAdapter* adapter);
    // Sorts (not temporary first, then ascending order keys, stable) and
    // numbers every parameter; finds the smoothed ones.
    void InitializeAutomationAdapters();
    // Removes the temporary adapters (deleting the owned ones), the pending
    // refreshes and the identifiers; numbering is invalid until the next
    // InitializeAutomationAdapters.
    void DestroyTemporaryAutomationAdapters();

    int32_t GetTotalParameterCount() const noexcept { return fTotalCount; }
    // What hosts see: the parameters of adapters that are not temporary.
    int32_t GetVisibleParameterCount() const noexcept { return fVisibleCount; }
    int32_t GetAdapterCount() override { return fAdapters.GetCount(); }
    MAutomationAdapter* GetAdapterAt(int32_t position) const;
    // Whether some parameter answered that it is smoothed when the
    // parameters were last numbered.
    bool HasSmoothedParameters() const noexcept { return fAnySmoothed != 0; }

    // The adapter of a global index and the local index in it.
    MAutomationAdapter* GetAutomationAdapter(int32_t index, int32_t* local = nullptr, int32_t* position = nullptr);

    // --- Host parameter operations by global index --------------------------

    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    // Sets only when the value differs by more than 1e-7.
    void SetParameterIfChanged(int32_t index, uint8_t quiet, double value) override;
    double GetParameter(int32_t index) override;
    MString GetParameterName(int32_t index) override;
    // join(join(id prefix, group name), parameter name); cached.
    MString GetParameterID(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const MString& text) override;
    MString GetParameterUnitsName(int32_t index) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;
    bool IsParameterInterpolated(int32_t index);

    // By position in the adapter list (the smoothing table's road).
    double GetAdapterParameter(int32_t position, int32_t local) override;
    void SetAdapterParameter(int32_t position, int32_t local, uint8_t quiet, double value) override;
    void SetAdapterParameterInterpolation(int32_t position, int32_t local, bool on) override;

    // --- Stored references ---------------------------------------------------

    // The index of an identifier (letter case ignored; "Band 1 " before it
    // is tried too); -1 when none has it, also for an empty one.
    int32_t GetParameterIndexFromID(const MString& id);
    // Tolerant lookup of an identifier or name stored by this or an earlier
    // version: exact, normalised, contained, then by shared words. Rewrites
    // "Gain (Low)" forms in name; id receives the identifier found. -1 when
    // nothing resembles the name.
    int32_t FindParameterIndex(MString& name, MString* id = nullptr);

    // --- Random choice --------------------------------------------------------

    // False when the index is refused or the adapter throws.
    bool IsParameterRandomizable(int32_t index);
    // A random randomizable parameter whose identifier holds none of the
    // excluded texts; -1 when there is none.
    int32_t GetRandomParameterIndex(const MStringList& excluded);

    // --- Deferred editor refresh ----------------------------------------------

    // Any thread, the audio thread too: queues the adapter once until the
    // next drain, without waiting or allocating. The adapter is marked
    // atomically and listed when the refresh lock is free at once; while the
    // timer holds it, the mark alone stands and the timer finds it.
    void NeedUpdateEditor(MAutomationAdapter* adapter);
    // Main thread (editor timer): refreshes every queued adapter, the listed
    // ones in queuing order, then the ones only marked. The lock is held
    // only to swap two lists of reserved room.
    void OnEditorTimer();
    // Guards the list of queued refreshes; the audio thread only tries it.
    MLock& GetRefreshLock() noexcept { return fRefreshLock; }

private:
    struct IDEntry {
        MString text;
        int32_t index;
    };
    struct IDTable {
        MArray<IDEntry> buckets[32];
        uint8_t built = 0;
        int32_t count = 0;
    };

    // Deletes the adapter when this list owns it.
    void Release(MAutomationAdapter* adapter);
    void CheckParameterIndex(int32_t index) const;
    MAutomationAdapter& AdapterAt(int32_t position, int32_t local) const;
    void FillIDCache();
    // Fills the table from the identifiers, normalised when asked.
    void BuildTable(IDTable& table, bool normalised);
    static int32_t Lookup(const IDTable& table, const MString& text);
    // The text, then "Band 1 " followed by it.
    static int32_t LookupWithBand(const IDTable& table, const MString& text);
    static MString NormalisedID(const MString& id);

    MArray<MAutomationAdapter*> fAdapters;
    MArray<MAutomationAdapter*> fOwnedAdapters;
    int32_t fTotalCount = 0;
    int32_t fVisibleCount = 0;
    uint8_t fAnySmoothed = 0;
    MArray<MAutomationAdapter*> fPendingRefresh;
    // What the timer took from the pending list (same room, main thread).
    MArray<MAutomationAdapter*> fDueRefresh;
    // Set when a queued adapter could not be listed; the timer then looks
    // at every adapter's mark.
    std::atomic<bool> fUnlistedRefresh{false};
    MLock fRefreshLock;
    MStringList fIDCache;
    // The identifier tables are built on a first lookup, which state loads
    // and the editor make from their own threads.
    MLock fIDTableLock;
    IDTable fExactIDs;
    IDTable fNormalisedIDs;
};
