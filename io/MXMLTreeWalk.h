#pragma once
// Pre-order walk over an XML tree with an explicit stack, so that the depth
// of a document never reaches the machine stack. Internal to the XML code.

#include "core/MArray.h"
#include "io/MXMLItem.h"

enum class MXMLWalkStep {
    Skip,    // do not visit the item's sub-items (and no Leave for it)
    Descend, // visit the sub-items, then call Leave
    Stop,    // end the walk at once
};

// Calls enter(item, depth) for root (depth 0) and every item below it in
// document order; after the sub-items of an item that was descended into,
// calls leave(item, depth). Returns true when enter stopped the walk. The
// callbacks must not add or remove items.
template <typename Item, typename Enter, typename Leave>
bool WalkXMLTree(Item* root, Enter&& enter, Leave&& leave)
{
    const MXMLWalkStep first = enter(root, 0);
    if (first != MXMLWalkStep::Descend)
        return first == MXMLWalkStep::Stop;
    struct Frame {
        Item* item;
        int32_t next;
    };
    MArray<Frame> stack;
    stack.Add(Frame{root, 0});
    while (!stack.IsEmpty()) {
        const int32_t top = stack.GetCount() - 1;
        Item* parent = stack[top].item;
        if (stack[top].next >= parent->GetSubItemCount()) {
            stack.RemoveAt(top, false, false);
            leave(parent, top);
            continue;
        }
        Item* child = parent->GetSubItems()[stack[top].next++];
        const MXMLWalkStep step = enter(child, top + 1);
        if (step == MXMLWalkStep::Stop)
            return true;
        if (step == MXMLWalkStep::Descend)
            stack.Add(Frame{child, 0});
    }
    return false;
}
