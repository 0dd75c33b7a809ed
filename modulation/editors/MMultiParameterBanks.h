#pragma once
// What the multiparameter editor does to the multiparameter it edits: bank
// capture, selection, moving, sorting and reversing, and target insertion
// and deletion. Bank operations act only on the banks in use, 0 to
// BankCount - 1: a bank beyond them would put the multiparameter's value
// above 1. Main thread; each takes the multiparameter target lock where it
// changes targets.

#include <cstdint>
#include <memory>
#include <vector>

class MMultiParameter;
class MMultiParameterParameter;

// The editor's bank count: the stored one brought into 2 .. 32.
int32_t EditorBankCount(const MMultiParameter& multiParameter);
// Stores the editor's bank count when the stored one lies outside it.
void NormalizeBankCount(MMultiParameter& multiParameter);

// Every target's bank slot takes the current value of its parameter.
// Throws MException "Index out of range." for a bank outside the banks in use.
void CaptureBank(MMultiParameter& multiParameter, int32_t bank);

// Moves one value of a target's 33 bank values from one slot to another
// (both clamped to 0 .. 32); the values between close up.
void MoveBankValue(float* values, int32_t from, int32_t to);

// Value := bank / (BankCount - 1) and the targets follow; false (nothing
// changes) for a bank outside the banks in use.
bool SelectBank(MMultiParameter& multiParameter, int32_t bank);

// Moves bank from to position to in every target and selects it; false
// (nothing changes) unless both lie among the banks in use.
bool MoveBank(MMultiParameter& multiParameter, int32_t from, int32_t to);

// One bank of every target, with the key it is sorted by.
struct MBankRecord {
    std::vector<float> values;
    float key = 0;
};
// Ascending by key; keys within 1e-20 of each other count as equal and keep
// their order.
void SortBankRecords(std::vector<MBankRecord>& records);

// Reorders the banks in use by the values of one target, rising or (with
// descending) falling; every bank keeps the values of all its targets. A
// target outside the list changes nothing.
void SortBanks(MMultiParameter& multiParameter, int32_t target, bool descending);
// Reverses the order of the banks in use.
void ReverseBanks(MMultiParameter& multiParameter);

// Inserts a target at the row (clamped to the list) with its value texts
// bound to the multiparameter; the row it landed on.
int32_t InsertTarget(MMultiParameter& multiParameter, int32_t row, std::unique_ptr<MMultiParameterParameter> target);
// Removes a target, keeping at least one: row 0 takes the second target's
// settings (the first object stays, host parameters point into it).
// Throws MException "Index out of range." for a row beyond the list.
void DeleteTarget(MMultiParameter& multiParameter, int32_t row);

// Sends the host the published value (0 Value, 1 MaxValue, 2 Range) of
// target 0 .. 3; nothing for the other targets.
void SendTargetValueAutomation(MMultiParameter& multiParameter, int32_t target, int32_t which);
