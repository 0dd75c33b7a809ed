#pragma once
// Bar graphs: one bar per value of a caller's array, standing on a base
// level, painted across the graph editor's rectangle and set by the mouse
// (left: from the height, quantised to levels when asked; right: back to the
// base). The step sequencer's steps and the signal generator's harmonics are
// the two kinds; each says how many bars there are, how a bar is read and
// stored and how it is coloured. Main thread only.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/graphs/MGraph.h"

class MSignalGenerator;
class MSignalGeneratorEditor;

class MBarGraphBaseClass : public MGraph {
public:
    // Flag bit of bar graphs, beside MGraph's: narrow bars are filled solid
    // in the graph colour and wide ones get an outline.
    enum : uint32_t { kBarOutline = 0x20 };

    // Where the bars lie in an editor: nothing is painted or edited unless
    // every step gets at least one pixel and all ranges are proper.
    struct Geometry {
        MRectT<int> rect;
        int32_t count = 0;
        double ppu = 0;  // pixels per unit of X
        double yppu = 0; // pixels per unit of Y
        double xmin = 0, ymin = 0;
    };

    MBarGraphBaseClass();

    // The number of bars, held within what the storage has.
    virtual int32_t GetBarCount() const = 0;
    virtual double GetBarValue(int32_t index) const = 0;
    virtual void SetValue(int32_t index, double value) = 0;
    // The fill of a wide bar (and of a narrow one without the outline flag):
    // the graph colour at alpha (A+1)*100/256 for even bars, 80 for odd ones.
    virtual MColor GetBarColor(int32_t index, const MColor& color) const;
    // After a bar was painted: its whole column (x0..x1 over the rectangle).
    virtual void PaintBarColumn(MDrawer*, int32_t /*index*/, const MRectT<int>& /*column*/) {}

    // The mouse's value: clamped to the range, snapped to the quantisation.
    double QuantiseValue(double value) const;
    bool ComputeGeometry(MGraphEditor* editor, Geometry& geometry) const;
    // The row of a value (editor coordinates).
    int32_t RowOf(const Geometry& geometry, double value) const;
    // The column of bar i: x0..x1.
    static void ColumnsOf(const Geometry& geometry, int32_t index, int32_t& x0, int32_t& x1);

    double GetMinimum() const { return fMinimum; }
    double GetMaximum() const { return fMaximum; }
    void SetRange(double minimum, double maximum) { fMinimum = minimum, fMaximum = maximum; }
    double GetBaseValue() const { return fBaseValue; }
    void SetBaseValue(double value) { fBaseValue = value; }
    // 1 (or below 2): continuous; q >= 2: q levels from minimum to maximum.
    int32_t GetQuantisation() const { return fQuantisation; }
    void SetQuantisation(int32_t levels) { fQuantisation = levels; }

    // Fired with the bar index after each mouse edit.
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnChange;

protected:
    void PaintBars(MGraphEditor* editor, MDrawer* drawer);
    int32_t MouseBars(MGraphEditor* editor, MGUIMessage& message);

    double fMinimum = 0;
    double fMaximum = 1;
    double fBaseValue = 0;
    int32_t fQuantisation = 1;
};

template <class T>
class MBarGraph : public T {
public:
    void Paint(MGraphEditor* editor, MDrawer* drawer) override { this->PaintBars(editor, drawer); }
    // 1 when handled (a click beside the bars too), 0 otherwise.
    int32_t OnMouse(MGraphEditor* editor, MGUIMessage& message) override { return this->MouseBars(editor, message); }
};

// Up to N values of the caller's array and the caller's count.
template <class TValue, int32_t N>
class MBarGraphArrayWithCountBase : public MBarGraphBaseClass {
public:
    static constexpr int32_t kCapacity = N;

    // Not owned; null: no bars.
    void SetStorage(TValue* values, int32_t* count) { fValues = values, fCount = count; }
    TValue* GetValues() const { return fValues; }

    int32_t GetBarCount() const override
    {
        if (!fValues || !fCount)
            return 0;
        return *fCount < 0 ? 0 : *fCount > N ? N : *fCount;
    }
    double GetBarValue(int32_t index) const override { return fValues[index]; }
    void SetValue(int32_t index, double value) override { fValues[index] = static_cast<TValue>(value); }

protected:
    TValue* fValues = nullptr;
    int32_t* fCount = nullptr;
};

// The steps of a step sequence: up to 32 values, and with a generator the
// current type stamped onto every step the mouse sets.
class MStepSequencerGraphBase : public MBarGraphBaseClass {
public:
    static constexpr int32_t kMaxSteps = 32;

    // Not owned; null values or count: no steps.
    void SetStorage(float* values, int32_t* count) { fValues = values, fCount = count; }
    void SetGenerator(MSignalGenerator* generator, MSignalGeneratorEditor* owner)
    {
        fGenerator = generator, fOwner = owner;
    }
    MSignalGenerator* GetGenerator() const { return fGenerator; }
    // -1: none; else the step shape stamped (0..36).
    int32_t GetCurrentType() const { return fCurrentType; }
    void SetCurrentType(int32_t type) { fCurrentType = type; }
    int32_t* GetCurrentTypeStorage() { return &fCurrentType; }

    int32_t GetBarCount() const override;
    double GetBarValue(int32_t index) const override { return fValues[index]; }
    // Stamps the current type onto the generator's step (telling the owner),
    // then stores the value.
    void SetValue(int32_t index, double value) override;

protected:
    float* fValues = nullptr;
    int32_t* fCount = nullptr;
    MSignalGenerator* fGenerator = nullptr;
    MSignalGeneratorEditor* fOwner = nullptr;
    int32_t fCurrentType = -1;
};
