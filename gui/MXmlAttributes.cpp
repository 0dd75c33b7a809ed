/*
 * Reads count attributes against a hard limit and keeps one record tally per thread. The outermost
 * MXmlRecordBudget opens and zeroes the tally and closes it on destruction, nested budgets leave
 * it alone, and ChargeXmlRecords adds to it or throws.
 */
#include "gui/MXmlAttributes.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

bool ReadCountAttribute(const MAttribute* attribute, const char* name, int32_t limit, int32_t& value)
{
    int32_t read = 0;
    if (!ReadIntAttribute(attribute, read))
        return false;
    // Only values above limit are refused; a negative count passes through to value.
    if (read > limit)
        MThrowUntranslated(MStringFormatter::Format(MTranslateMessage("\"{0}\" is {1}, more than the limit of {2}."),
                                                    MString(name), read, limit));
    value = read;
    return true;
}

namespace {

// The records charged so far on this thread, and whether a budget is open.
thread_local int64_t tChargedRecords = 0;
thread_local bool tBudgetOpen = false;

} // namespace

MXmlRecordBudget::MXmlRecordBudget() noexcept : fOutermost(!tBudgetOpen)
{
    // Only the first budget on a thread resets the tally, so loads inside it add up.
    if (fOutermost) {
        tBudgetOpen = true;
        tChargedRecords = 0;
    }
}

MXmlRecordBudget::~MXmlRecordBudget()
{
    if (fOutermost) {
        tBudgetOpen = false;
        tChargedRecords = 0;
    }
}

void ChargeXmlRecords(int64_t records)
{
    // Outside a budget, a single charge of 300001 still throws.
    const int64_t total = (tBudgetOpen ? tChargedRecords : 0) + records;
    if (total > kXmlMaximalRecords)
        MThrowUntranslated(MStringFormatter::Format(
            MTranslateMessage("The GUI description makes more than {0} rows, cells and controls."), kXmlMaximalRecords));
    if (tBudgetOpen)
        tChargedRecords = total;
}
