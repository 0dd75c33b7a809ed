/*
 * Sets up, stores and randomizes the arpeggiator's records and matrices, and counts the held notes
 * it plays from. The constructor points the MIDI tree's switch at running and fills the defaults.
 * Store reads or writes every record, flag and matrix along one two-way path; StoreLocked runs it
 * under the plug-in's processing lock without the Enabled record. The randomizers draw from the
 * process-wide generator and leave exactly one octave cell per step, at least one note cell per
 * step, and exactly one cell per step in each factor matrix they change. StepsPerBeat,
 * IntegerValue and FloatValue hand the step engine values clamped to their ranges.
 */
#include "modulation/MArp.h"

#include "core/MRandom.h"
#include "io/MXMLItem.h"
#include "modulation/MRecordStore.h"
#include "plugin/MAudioPlugin.h"
#include "values/MValueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

using Info = MPluginParameterInfo;

// A draw of the process-wide generator: its upper 16 bits.
uint32_t ArpDraw()
{
    return MRandom::Next() >> 16;
}

// Bit 16 of a new state of the process-wide generator.
bool ArpDrawBit()
{
    return (MRandom::Next() & 0x10000u) != 0;
}

void SetArpRowOnEveryStep(uint8_t* matrix, int32_t rows, int32_t row)
{
    // The row's 32 cells follow row * 32 bytes of earlier rows: row 18 of the note matrix starts
    // at byte 576.
    std::memset(matrix, 0, static_cast<size_t>(rows) * MArp::kSteps);
    std::memset(matrix + row * MArp::kSteps, 1, MArp::kSteps);
}

// A matrix as the compressed hexadecimal text of a sub-item. Reading takes
// the data when it has exactly size bytes (any length up to size when
// exact is false) and keeps only 0 and 1 in the cells; anything else gives
// the default row.
void StoreArpMatrix(MXMLItem& item, bool writing, const char* name, uint8_t* matrix, int32_t rows, int32_t defaultRow,
                 bool exact)
{
    // The note matrix is 25 × 32 = 800 bytes; the factor matrices are 4 × 32 = 128.
    const int32_t size = rows * MArp::kSteps;
    if (writing) {
        // Old sub-items of that name are removed first, so the item keeps one copy.
        item.RemoveSubItems(name);
        item.AddSubItem(name)->WriteBinaryTextFromBuffer(matrix, size, true);
        return;
    }
    const MXMLItem* sub = item.FindFirstSubItem(name);
    // Room for one byte beyond the largest matrix, and size + 1 is asked for, so a text longer
    // than size cannot pass the exact check.
    uint8_t read[MArp::kNoteRows * MArp::kSteps + 1] = {};
    int32_t obtained = 0;
    if (sub && !sub->text.IsEmpty())
        obtained = sub->ReadBinaryTextToBuffer(read, size + 1, true, 1);
    const bool usable = exact ? obtained == size : obtained > 0;
    if (!usable) {
        SetArpRowOnEveryStep(matrix, rows, defaultRow);
        return;
    }
    // A shorter note text leaves its remaining cells 0 from read's initializer; any nonzero byte
    // becomes 1.
    for (int32_t i = 0; i < size; ++i)
        matrix[i] = read[i] != 0 ? 1 : 0;
}

}  // namespace

MArp::MArp(MAudioPlugin& plugin) : fPlugin(&plugin)
{
    // Running is then both the processing's copy of Enabled and the MIDI tree's on/off switch.
    enabledFlag = &running;
    SetDefaults();
}

MArp::~MArp() = default;

void MArp::DeclareRecords()
{
    records[ArpEnabled].SetBool("Enabled", "Enabled", "", false, 0);
    records[ArpSteps].SetInteger("Steps", "Steps", "", 1, kSteps, 8, "", nullptr);
    // The default rate 4 gives StepsPerBeat(4) = 4 steps per quarter note.
    records[ArpRate].SetInteger("Rate", "Rate", "", 0, kRates - 1, 4, "", nullptr);
    records[ArpOctaves].SetInteger("Octaves", "Octaves", "", 1, 5, 1, "", nullptr);
    records[ArpNoteLength].SetFloat("Note length", "Note length", "", "", ConvertPercentText, 0, 1, 1);
    records[ArpShuffle].SetFloat("Shuffle", "Shuffle", "", "", ConvertPercentText, 0, 2, 0);
    records[ArpSequenceLength].SetInteger("Sequence length", "Sequence length", "", 1, kSteps, kSteps, "", nullptr);
}

void MArp::SetDefaultMatrices()
{
    SetArpRowOnEveryStep(matrix, kNoteRows, ArpRowUp);
    SetArpRowOnEveryStep(octaveMatrix, kOctaveRows, 2);
    SetArpRowOnEveryStep(velocityMatrix, kFactorRows, 0);
    SetArpRowOnEveryStep(lengthMatrix, kFactorRows, 0);
    SetArpRowOnEveryStep(probabilityMatrix, kFactorRows, 0);
}

void MArp::SetDefaults()
{
    DeclareRecords();
    running = 0;
    monophonic = false;
    ignoreVelocity = true;
    position = 0;
    nextStepTime = 0;
    currentStep = 0;
    std::fill(std::begin(counters), std::end(counters), 0);
    resynchronise = true;
    SetDefaultMatrices();
}

void MArp::Store(XMLStoreContext& context, bool storeEnabled)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    if (storeEnabled) {
        StoreRecordOnOff(item, writing, "Enabled", records[ArpEnabled]);
        // Enabled takes effect right after a read; on a write this only copies the same value
        // back.
        running = records[ArpEnabled].onOff.value;
    }
    StoreRecordInteger(item, writing, "Steps", records[ArpSteps], records[ArpSteps].integer.defaultValue);
    StoreRecordInteger(item, writing, "Rate", records[ArpRate], records[ArpRate].integer.defaultValue);
    StoreRecordInteger(item, writing, "Octaves", records[ArpOctaves], records[ArpOctaves].integer.defaultValue);
    StoreRecordValue(item, writing, "NoteLength", records[ArpNoteLength], records[ArpNoteLength].defaultValue);
    StoreRecordValue(item, writing, "Shuffle", records[ArpShuffle], records[ArpShuffle].defaultValue);
    StoreRecordInteger(item, writing, "SequenceLength", records[ArpSequenceLength], records[ArpSequenceLength].integer.defaultValue);
    StoreOptionalFlag(item, writing, "Monophonic", monophonic, false);
    StoreOptionalFlag(item, writing, "IgnoreVelocity", ignoreVelocity, true);
    // Only the note matrix accepts any length; every other matrix must match its size exactly or
    // falls back to its default row.
    StoreArpMatrix(item, writing, "Matrix", matrix, kNoteRows, ArpRowUp, false);
    StoreArpMatrix(item, writing, "OctaveMatrix", octaveMatrix, kOctaveRows, 2, true);
    StoreArpMatrix(item, writing, "VelocityMatrix", velocityMatrix, kFactorRows, 0, true);
    StoreArpMatrix(item, writing, "LengthMatrix", lengthMatrix, kFactorRows, 0, true);
    StoreArpMatrix(item, writing, "ProbabilityMatrix", probabilityMatrix, kFactorRows, 0, true);
    presets.StoreCurrentPresetID(context);
}

bool MArp::StoreLocked(MXMLItem& item)
{
    MLockGuard guard(fPlugin->GetProcessingLock());
    // Store is called with storeEnabled false, so a preset never switches the arpeggiator on or
    // off.
    XMLStoreContext context{0, &item};
    Store(context, false);
    return true;
}

void MArp::SetRowOnEveryStep(uint8_t* target, int32_t rows, int32_t row)
{
    SetArpRowOnEveryStep(target, rows, row);
}

void MArp::RandomizeNoteMatrix()
{
    std::memset(matrix, 0, sizeof matrix);
    // Every step gets the same count, 1 to 4 draws; two draws that hit the same row leave fewer
    // set cells.
    const int32_t notesPerStep = monophonic ? 1 : 1 + static_cast<int32_t>(ArpDraw() & 3u);
    const int32_t base = ArpDrawBit() ? ArpRowA : ArpRowUp;
    for (int32_t step = 0; step < kSteps; ++step) {
        for (int32_t k = 0; k < notesPerStep; ++k) {
            // Rows run from base up to 23: from A, 12 rows (12 .. 23); from Up, 6 rows (18 .. 23).
            // The semitone rows and All are never drawn.
            const int32_t row = base + static_cast<int32_t>(ArpDraw() % static_cast<uint32_t>(ArpRowAll - base));
            matrix[row * kSteps + step] = 1;
        }
    }
}

void MArp::RandomizeOctaveMatrix()
{
    std::memset(octaveMatrix, 0, sizeof octaveMatrix);
    for (int32_t step = 0; step < kSteps; ++step)
        octaveMatrix[OctaveRow(ArpDraw() % 9u) * kSteps + step] = 1;
}

int32_t MArp::OctaveRow(uint32_t draw)
{
    const double v = draw;
    // Cubic in the draw: v = 0 gives 4.09, row 4; v = 1 gives 2.96, row 3; v = 8 gives -0.12, row
    // 0.
    const double y = -0.0291311221215 * v * v * v + 0.349580668818 * v * v - 1.45887476974 * v + 4.09486225942;
    // The clamp keeps any draw, also one outside 0 .. 8, within the 5 octave rows.
    return std::clamp(static_cast<int32_t>(std::floor(y + 0.5)), 0, kOctaveRows - 1);
}

void MArp::RandomizeMatrix(uint8_t* factorMatrix)
{
    std::memset(factorMatrix, 0, static_cast<size_t>(kFactorRows) * kSteps);
    for (int32_t step = 0; step < kSteps; ++step) {
        int32_t row = 0;
        // On one draw in three, a second draw's low two bits pick row 0 to 3, which can again be
        // 0.
        if (ArpDraw() % 3u == 0)
            row = static_cast<int32_t>(ArpDraw() & 3u);
        factorMatrix[row * kSteps + step] = 1;
    }
}

void MArp::Randomize()
{
    RandomizeNoteMatrix();
    RandomizeOctaveMatrix();
    RandomizeMatrix(velocityMatrix);
    RandomizeMatrix(lengthMatrix);
    // Half the time probability is randomized; otherwise every step keeps full probability.
    if (ArpDrawBit())
        RandomizeMatrix(probabilityMatrix);
    else
        SetArpRowOnEveryStep(probabilityMatrix, kFactorRows, 0);
}

void MArp::ProcessNotePerform(MMIDINoteEvent& event)
{
    // Notes of 128 and above are dropped so they cannot index past the 128-entry arrays.
    if (event.note >= 128)
        return;
    if (event.kind == MMIDINoteEvent::kNoteOn) {
        velocities[event.note] = event.velocity;
        ++heldCount[event.note];
        resynchronise = true;
    } else if (event.kind == MMIDINoteEvent::kNoteOff && heldCount[event.note] > 0) {
        // A note-off without its note-on (a host that drops events) leaves
        // the count at 0 instead of making a phantom held note.
        --heldCount[event.note];
    }
}

double MArp::StepsPerBeat(int32_t rate)
{
    rate = std::clamp(rate, 0, kRates - 1);
    // An odd rate is the even one below it times 1.5: rate 5 gives 2² × 1.5 = 6, rate 9 gives 2⁴ ×
    // 1.5 = 24.
    const double steps = std::ldexp(1.0, rate / 2);
    return rate % 2 ? steps * 1.5 : steps;
}

int32_t MArp::IntegerValue(MArpRecord record) const
{
    const Info& info = records[record];
    // A smoothed record supplies its second value; either value is clamped into the record's
    // range.
    const int32_t value = info.HasFlag(Info::FlagInterpolating) ? info.integer.secondaryValue : info.integer.value;
    return std::clamp(value, info.integer.minimum, info.integer.maximum);
}

double MArp::FloatValue(MArpRecord record) const
{
    const Info& info = records[record];
    const double value = info.HasFlag(Info::FlagInterpolating) ? info.secondaryValue : info.value;
    return ClampToRange(value, info.minimum, info.maximum);
}
