#pragma once
// Builds the pages of the modulator editor from tables of rows. A row names
// one control: its kind, id, caption, what it edits, its reset value, its
// help and the host parameter it reports. The builder creates the control
// in the page's current layout in the editor mode, gives its value the
// default, lists value controls with their window (so that the window's
// Actualise re-reads them), binds the host parameter and sets the help.
// Captions, item texts and help texts go through the translator unless the
// row says otherwise. Main thread, while a window is built.
//
//   MPageBuilder page(window, *MPageBuilder::CreatePage(modes, "Follower", "Follower", help));
//   page.Grid(page.IsKnobs() ? 6 : 4);
//   page.Append(rows);   // MPageRow::Value(...).Help(...), MPageRow::Check(...), ...

#include <cmath>
#include <cstddef>
#include <cstdint>

class MContainer;
class MContainerWithTabSet;
class MControl;
class MEventTarget;
class MLayoutGrid;
class MLayoutTop;
class MPanel;
class MString;
class MValue;
struct MPluginParameterInfo;

// How a value row shows its record's current value.
enum class MPageUnit : uint8_t {
    Number,       // the plain number, in the row's or the record's format
    Integer,      // the record's integer value
    Percents,     // a fraction in percent
    TimeMS,       // seconds in milliseconds
    Volume,       // a linear gain in decibels
    Frequency,    // hertz on a logarithmic scale
    FrequencyLog, // log10 of hertz, shown in hertz
    Degrees,      // a fraction of a cycle in degrees
};

// The control's position follows the value's own scale, its square or its
// fourth power.
enum class MPageScale : uint8_t { Linear, Square, FourthPower };

enum class MPageRowKind : uint8_t {
    Value,     // a value control with its caption (CreateValueControl)
    ValueOnly, // a value control without caption or label
    Check,     // a check box over a bool or a byte
    Switcher,  // a labelled switcher with arrows over a value made by the caller
    Selector,  // a labelled selector over an int and item texts
};

struct MPageRow {
    enum Option : uint16_t {
        kUntranslated = 1,       // caption (and items) shown as given
        kNoAutomation = 2,       // the record is not reported to the host
        kNotListed = 4,          // not in the window's value-control list
        kNoHorizontalRatio = 8,  // "layoutratiox" 0
        kSpanOutsideKnobs = 16,  // the span applies only outside the knobs mode
        kUntranslatedItems = 32, // selector items shown as given
    };

    MPageRowKind kind = MPageRowKind::Value;
    const char* id = "";
    const char* caption = "";
    const char* help = nullptr;          // a help text
    const char* documentation = nullptr; // a documentation key; wins over help
    // Value rows: storage, range, format and default; any row: the host
    // parameter the control reports (unless kNoAutomation).
    MPluginParameterInfo* record = nullptr;
    MPageUnit unit = MPageUnit::Number;
    MPageScale scale = MPageScale::Linear;
    // A value the caller made (the control owns it): used instead of one
    // made from the record; the caller sets its default.
    MValue* value = nullptr;
    bool* flag = nullptr;                // Check over a bool
    uint8_t* byteFlag = nullptr;         // Check over a byte
    int32_t* selection = nullptr;        // Selector
    const char* const* items = nullptr;  // Selector items
    int32_t itemCount = 0;
    const char* format = nullptr;        // value rows: replaces the record's format
    double minimum = NAN;                // value rows: replace the record's range
    double maximum = NAN;
    double defaultValue = NAN;           // value rows: the reset value; NaN: the record's default
    int32_t controlKind = -1;            // value rows: 0 slider, 1 knob, 2 button; -1 the editor mode
    int32_t span = 0;                    // grid columns the control covers; 0 as made
    int32_t minimalWidth = 0;            // "minclientsizex"; 0 none
    uint16_t options = 0;

    static MPageRow Value(const char* id, const char* caption, MPluginParameterInfo& record,
                          MPageUnit unit = MPageUnit::Number, MPageScale scale = MPageScale::Linear);
    static MPageRow CustomValue(const char* id, const char* caption, MValue* value);
    static MPageRow ValueOnly(const char* id, MPluginParameterInfo& record, MPageUnit unit = MPageUnit::Number,
                              MPageScale scale = MPageScale::Linear);
    static MPageRow Check(const char* id, const char* caption, bool& flag);
    static MPageRow CheckByte(const char* id, const char* caption, uint8_t& flag);
    static MPageRow Switcher(const char* id, const char* caption, MValue* value);
    static MPageRow Selector(const char* id, const char* caption, int32_t& selection, const char* const* items,
                             int32_t count);

    MPageRow& Help(const char* text) { help = text; return *this; }
    MPageRow& Documentation(const char* key) { documentation = key; return *this; }
    MPageRow& Default(double number) { defaultValue = number; return *this; }
    MPageRow& Range(double low, double high) { minimum = low; maximum = high; return *this; }
    MPageRow& Format(const char* text) { format = text; return *this; }
    MPageRow& Automate(MPluginParameterInfo& published) { record = &published; return *this; }
    MPageRow& Kind(int32_t kind) { controlKind = kind; return *this; }
    MPageRow& Span(int32_t columns) { span = columns; return *this; }
    MPageRow& SpanOutsideKnobs(int32_t columns) { span = columns; options |= kSpanOutsideKnobs; return *this; }
    MPageRow& MinimalWidth(int32_t width) { minimalWidth = width; return *this; }
    MPageRow& With(uint16_t option) { options |= option; return *this; }
};

// What a page needs of its window.
class MPageOwner {
public:
    virtual ~MPageOwner() = default;
    // 0 sliders, 1 knobs, 2 buttons (always one of them).
    virtual int32_t GetPageEditorMode() const = 0;
    // The window's value-control list, re-read by its Actualise.
    virtual void AppendValueControl(MControl* control) = 0;
    // The object the host reports run for (the plug-in).
    virtual MEventTarget* GetAutomationOwner() = 0;
};

class MPageBuilder {
public:
    // Builds into the page (or any panel of it).
    MPageBuilder(MPageOwner& owner, MControl& page);

    // A page without background in the mode container's page area, added
    // as the next tab (caption translated unless told otherwise), with its
    // help (translated).
    static MContainer* CreatePage(MContainerWithTabSet& modes, const char* id, const char* caption,
                                  const char* help, bool translateCaption = true);
    // The editor mode as the pages use it: a stored mode outside 0..2 is 2.
    static int32_t PageEditorMode(int32_t storedMode) noexcept;

    MControl& GetPage() const { return *fPage; }
    // Continues in another control (a panel of the page).
    void SetPage(MControl& page) { fPage = &page; }
    int32_t GetEditorMode() const { return fEditorMode; }
    bool IsKnobs() const { return fEditorMode == 1; }

    // One row in the page's current layout; the control made (null when the
    // kind makes none).
    MControl* Append(const MPageRow& row);
    // A table; made (when given) receives the controls in row order.
    void Append(const MPageRow* rows, size_t count, MControl** made = nullptr);
    template <size_t N>
    void Append(const MPageRow (&rows)[N], MControl** made = nullptr)
    {
        Append(rows, N, made);
    }

    // Layouts of the page: a grid that becomes its current layout, a top
    // band, a gap of the given height before what follows.
    MLayoutGrid* Grid(int32_t columns);
    MLayoutTop* Top();
    void Gap(int32_t height = 10);
    // A panel with background in a new top band of the page, with caption
    // (type "normal") and help, both translated.
    MPanel* Panel(const char* id, const char* caption, const char* help);

    // The text of a caption or help as the rows give it: translated.
    static MString Text(const char* text);

private:
    MValue* MakeValue(const MPageRow& row) const;
    void Finish(MControl* control, const MPageRow& row, bool listed);

    MPageOwner& fOwner;
    MControl* fPage;
    int32_t fEditorMode;
};
