#pragma once
// A choice among a fixed number of named entries, held as an index: the
// common ground of enumerated values (MValueEnum) and list values
// (MValueList). Entries sit at equal normalised steps; stepping stops at the
// ends of the list.

#include "values/MStorable.h"

class MValueIndex : public MValue {
public:
    int32_t GetIndex() const { return *fIndex; }
    int32_t GetDefaultIndex() const { return fDefaultIndex; }
    void SetDefaultIndex(int32_t index) { fDefaultIndex = index; }
    int32_t GetCount() const { return fCount; }
    bool IsSet() const { return fSet; }

    bool SetToDefault() override;
    // The stored value, then Clamp.
    void LoadFromXml(MXMLItem& item) override;
    const MCharFilter::Interface& GetCharFilter() override;
    MString FormatValue() override;
    MContent GetTextAtNormalized(double position) override;
    void Clamp() override;
    bool Increment(int32_t direction, int32_t power) override;
    bool StepBy(int32_t count) override;
    double GetNormalized() override;
    bool SetNormalized(double position) override;
    int32_t GetStepCount() override;
    MContent GetStepText(int32_t step) override;
    bool SetStep(int32_t step) override;

protected:
    // Binds the index, clamps it (writing it back only when it moves) and
    // takes it as the default.
    MValueIndex(const MValueBinding<int32_t>& binding, int32_t count);

    // The text of an entry; the empty text outside the list.
    virtual MString GetEntryText(int32_t index) const = 0;
    // Assignment: set flag; true when the index changed.
    bool SetIndex(int32_t index);
    // The entry at a normalised position: trunc((count - 1) x + 0.5), kept
    // within what an int holds.
    int32_t IndexAtNormalized(double position) const;

    int32_t fOwnIndex = 0;
    int32_t* fIndex;
    bool fSet;
    int32_t fDefaultIndex = 0;
    int32_t fCount;
};
