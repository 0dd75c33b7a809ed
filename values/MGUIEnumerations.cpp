/*
 * Builds each GUI enumeration's name table through MDEFINE_ENUMERATION, all falling back to index
 * 0, and builds MAlignment's description by hand. MAlignment keeps its names at the positions of
 * their alignment bits and supplies its own lookup, so an unknown name throws an MException
 * instead of falling back, while an empty one still gives centre-centre.
 */
#include "values/MGUIEnumerations.h"

#include "core/MException.h"
#include "core/MString.h"
#include "core/MStringFormatter.h"

// Names sit in the order of each type's Value enum, so the position found is the value: "grayed"
// gives 2, MCheckBoxState::Grayed, and MStdMetric's first six names match its six listed values
// while the later ones have no named value.
MDEFINE_ENUMERATION(MCheckBoxState, 0, "off", "on", "grayed")
MDEFINE_ENUMERATION(MModalValue, 0, "none", "ok", "cancel", "yes", "no")
MDEFINE_ENUMERATION(MCaptionType, 0, "none", "small", "normal", "large")
MDEFINE_ENUMERATION(MControlType, 0, "empty", "nobackground", "window", "panel", "control", "static", "button",
                    "captionbutton", "checkbox", "tracker", "rotator", "knob", "hscrollbar", "vscrollbar", "edit",
                    "switcher", "progressbar", "listbox", "treecontrol", "tabset", "menu", "menubar")
MDEFINE_ENUMERATION(MStdColor, 0, "text", "shape", "red", "green", "blue")
MDEFINE_ENUMERATION(MStdFont, 0, "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4")
MDEFINE_ENUMERATION(MStdCursor, 0, "arrow", "wait", "cross", "ibeam", "link", "no", "pen", "eraser", "selection",
                    "move", "size", "arrowud", "arrowlr", "hollow")
MDEFINE_ENUMERATION(MStdBitmap, 0, "yes", "no", "notice", "question", "exclamation")
MDEFINE_ENUMERATION(MStdIcon, 0, "left", "right", "up", "down", "leftthick", "rightthick", "upthick", "downthick",
                    "leftthin", "rightthin", "upthin", "downthin", "righttriangle", "lefttriangle", "uptriangle",
                    "downtriangle", "add", "delete", "replace", "moveup", "movedown", "duplicate", "merge", "report",
                    "list", "eye", "rotate", "plus", "minus", "mul", "div", "close", "maximize", "unmaximize",
                    "minimize", "fullscreen", "help", "collapse", "collapseh", "load", "save", "saveas",
                    "deletefile", "download", "upload", "export", "import", "directory", "directoryup", "ok",
                    "cancel", "default", "enable", "pencil", "selector", "eraser", "hand", "aim", "arrow", "undo",
                    "redo", "snaphorizontal", "snapvertical", "grid", "fadeout", "fadein", "lock", "unlock",
                    "clipboard", "clipboardcopy", "clipboardpaste", "play", "mute", "pause", "record", "start",
                    "stop", "repeat", "rewindleft", "rewindright", "nextsong", "prevsong", "input", "sidechain",
                    "output", "invertphase", "eject", "panic", "sound", "zoomin", "zoomout", "zoomdefault",
                    "parallel", "serial", "swap", "feedback", "bullet1", "bullet2", "bullet3", "checkboxoff",
                    "checkboxon", "checkboxgrayed", "www", "mail", "message", "phone", "video", "audio", "midi",
                    "facebook", "twitter", "youtube", "thumbup", "thumbdown", "starfull", "starempty", "heartfull",
                    "heartempty", "presets", "randomize", "process", "settings", "menu", "reset", "analyse",
                    "normalize", "search", "dragndrop", "keyboard", "tap", "style", "eq", "graph", "clock", "layout",
                    "morphing", "network", "link", "bypass", "user", "signal", "pin", "paperclip", "bell", "book")
MDEFINE_ENUMERATION(MStdMetric, 0, "xspaceinmcontent", "yspaceinmcontent", "xborderinmcontent", "yborderinmcontent",
                    "deflayoutspace", "defgridlayoutspace", "scrollerlayoutspace", "labelspace",
                    "defaultlistboxitemheight", "listboxitemcheckboxsize", "defaulttreeitemheight",
                    "treeitemcheckboxsize", "tabsetleftsize", "tabsetrightsize", "tabsetoverlapsize",
                    "menubarleftsize", "menubarrightsize", "menubaroverlapsize", "maxstdiconsizex", "maxstdiconsizey",
                    "maxstdbitmapsizex", "maxstdbitmapsizey", "hsplittersize", "vsplittersize", "windowbordersizex",
                    "windowbordersizey")
MDEFINE_ENUMERATION(MGradientType, 0, "Vertical", "Vertical inverted", "Vertical double", "Vertical double inverted",
                    "Horizontal", "Horizontal inverted", "Horizontal double", "Horizontal double inverted")
MDEFINE_ENUMERATION(MCornerType, 0, "Round", "Round exterior", "Triangle", "Triangle exterior")
MDEFINE_ENUMERATION(MInversionMode, 0, "Not inverted", "Inverted", "By the parent", "Automatic")

namespace {

// Position equals the alignment bits: "left,top" is at 5, Left 1 plus Top 4, the value
// MContentData starts with; indices 3 and 7 are filled only so that the later names keep their
// positions.
const char* const kAlignmentNames[] = {"center,center", "left,center", "right,center", "yyy",
                                       "center,top",    "left,top",    "right,top",    "xxx",
                                       "center,bottom", "left,bottom", "right,bottom"};

// One table serves both the lookup and the description and is built at the first call; its size
// follows the name array, so a name added there resizes the table too.
MNameHashTableT<static_cast<int32_t>(std::size(kAlignmentNames))>& AlignmentTable()
{
    static MNameHashTableT<static_cast<int32_t>(std::size(kAlignmentNames))> table(kAlignmentNames);
    return table;
}

int32_t AlignmentFromName(const MString& name)
{
    // An empty name is centre-centre without a table search.
    if (name.IsEmpty())
        return 0;
    // A negative index means the name is not in the table.
    const int32_t index = AlignmentTable().Find(name);
    // Unlike the generic lookup, an unknown name is an error rather than index 0, and the message
    // carries the name that was given.
    if (index < 0)
        throw MException(MString(), MStringFormatter::Format("Invalid MAlignment identifier to parse ({0}).", name),
                         MException::kGeneral);
    // The index is the bit value itself: "right,bottom" gives 10, Right 2 plus Bottom 8.
    return index;
}

}  // namespace

// Written out instead of through the macro so that the lookup slot is set; EnumFromName then
// always calls AlignmentFromName and never consults the fallback index 0, while GetName still
// bounds indices by the 11 names.
const MEnumDescription& MAlignment::Description()
{
    static const MEnumDescription description{kAlignmentNames, static_cast<int32_t>(std::size(kAlignmentNames)), 0,
                                              &AlignmentTable(), &AlignmentFromName};
    return description;
}
