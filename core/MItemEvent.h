#pragma once

#include "core/MEvent.h"

// The record of events whose handlers receive one item (an index, a program
// number): who sent it and the item.
template <class T>
struct MOnItemParams : MEventParams {
    MOnItemParams() = default;
    MOnItemParams(MEventProcessor* deliveredBy, void* from, const T& value) : sender(from), item(value)
    {
        processor = deliveredBy;
    }
    void* sender = nullptr;
    T item{};
};

template <class T>
using MOnItemEvent = MEvent<MOnItemParams<T>, MHandlerNoAdditionals>;
