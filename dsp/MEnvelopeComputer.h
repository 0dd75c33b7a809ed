#pragma once
// Turns an envelope's points into a piecewise function of closed-form
// segment items (dsp/MEnvelopeItems.h) and evaluates it: quickly for x that
// grows from call to call, and as runs of equally spaced values. The
// computer has no lock: one thread evaluates it at a time (evaluation moves
// its cache), under its owner's lock.

#include "core/MList.h"

#include <cstdint>

struct MEnvelope;

class MEnvelopeComputer {
public:
    // A closed-form piece of the curve, valid from the previous item's end
    // up to its own end.
    class Item {
    public:
        explicit Item(double itemEnd) : end(itemEnd) {}
        virtual ~Item() = default;
        virtual Item* Clone() const = 0;
        virtual double GetValue(double x) const = 0;
        virtual void RenderDouble(double* out, int n, double x, double dx) const;
        virtual void RenderFloat(float* out, int n, double x, double dx) const;
        // The slope approached from the left, and leaving to the right;
        // by default difference quotients of GetValue.
        virtual double GetEndSlope(double x) const;
        virtual double GetStartSlope(double x) const;

        double end;
    };
    class ItemConstant;
    class ItemLinear;
    class ItemQuadratic;
    class ItemCubic;
    class ItemFourthOrder;
    class ItemDouble;
    class ItemExponencial;
    class ItemBezier;
    class ItemStairs;
    class ItemPulses;
    class ItemSaw;
    class ItemTriangles;
    class ItemSines;

    // The end of the last item.
    static constexpr double kLastEnd = 1.7e308;

    MEnvelopeComputer() = default;
    // Builds from the envelope; a throw deletes what was made and passes on.
    explicit MEnvelopeComputer(const MEnvelope& envelope);
    MEnvelopeComputer(const MEnvelopeComputer& other) { Assign(other); }
    MEnvelopeComputer& operator=(const MEnvelopeComputer& other) { return Assign(other); }
    ~MEnvelopeComputer();

    // Replaces the items by those of the envelope's points (taken as ordered
    // by x). Throws "Invalid control point type." for a type outside 0 .. 11
    // and leaves the empty envelope's constant.
    void Build(const MEnvelope& envelope);
    // Copies the cache and x range, and clones every item of the other.
    MEnvelopeComputer& Assign(const MEnvelopeComputer& other);
    // Copies only the cache and x range: for a computer whose items are
    // already clones of the other's.
    void AssignCursor(const MEnvelopeComputer& other) noexcept;
    // Moves the segment index forward to the item holding x and returns the
    // value there.
    double FindSegmentForward(const double& x);
    // Moves the segment index back so that a following FindSegmentForward
    // finds x below the last position.
    void FindSegmentBackward(const double& x);
    // The value at any x (backward, then forward).
    double GetValueAt(double x)
    {
        FindSegmentBackward(x);
        return FindSegmentForward(x);
    }
    void RenderDouble(double* out, int n, double x, double dx);
    void RenderFloat(float* out, int n, double x, double dx);

    int32_t GetItemCount() const { return fItems.GetCount(); }
    const Item* GetItem(int32_t index) const { return fItems[index]; }
    double GetPosition() const { return fPosition; }
    int32_t GetSegmentIndex() const { return fSegmentIndex; }
    double GetMinX() const { return fMinX; }
    double GetMaxX() const { return fMaxX; }

private:
    void Clear() noexcept;
    void BuildItems(const MEnvelope& envelope);
    void SmoothCorners(const MEnvelope& envelope);
    void AdvanceTo(double x);
    template <typename T>
    void Render(T* out, int n, double x, double dx);

    MList<Item, MItemType::Owned> fItems;
    double fPosition = 0;
    int32_t fSegmentIndex = 0;
    double fMinX = 0;
    double fMaxX = 0;
};
