#pragma once
// What binds a control's small state (a check box's state, a button's
// switched flag) to its owner: a byte of the owner's that the control then
// reads and writes in place, or a value to take into the control's own
// storage, or neither (back to the own storage).

#include <cstdint>

template <class State, class Value>
struct MStateBindingT {
    Value value{};
    State* state = nullptr; // an outside state; null: the control's own
    bool set = false;       // with no outside state: take the value

    static MStateBindingT External(State* outside) { return {Value{}, outside, false}; }
    static MStateBindingT Set(Value wanted) { return {wanted, nullptr, true}; }
    static MStateBindingT Own() { return {}; }
};

// A check box's state binding: the value is signed so that any integer
// handed in can be brought into the state's range.
using MCheckBoxBinding = MStateBindingT<uint8_t, int32_t>;
using MSwitchBinding = MStateBindingT<bool, bool>;
