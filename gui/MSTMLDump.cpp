// The text form of an STML tree: one line per item or run, indented by
// depth, with every field that parsing sets.

#include "gui/MSTML.h"

namespace {

// Prints " name=<value><unit>", with kinds 0, 1 and 2 shown as px, % and metric, and any other
// kind as "?". For example, value 50 of kind 1 prints " width=50%". A metric size prints its
// metric number instead, e.g. " width=metric:3".
void AppendSize(MString& out, const char* name, const MSTMLSize& size)
{
    static constexpr const char* kKinds[] = {"px", "%", "metric"};
    const char* kind = size.kind >= 0 && size.kind <= 2 ? kKinds[size.kind] : "?";
    if (size.kind == MSTMLSize::kMetric)
        out += MString::Format(" %s=metric:%d", name, size.metric);
    else
        out += MString::Format(" %s=%d%s", name, size.value, kind);
}

void AppendColor(MString& out, const char* name, const MColor& color)
{
    out += MString::Format(" %s=", name);
    out += MColor::ToHexText(color);
}

void AppendBox(MString& out, const MSTMLItem& item)
{
    // Only fields that differ from zero are printed, so a box with no settings adds nothing to the
    // line.
    if (item.box.invert)
        out += " invert";
    if (item.box.fillAlpha != 0)
        out += MString::Format(" fillalpha=%d", item.box.fillAlpha);
    if (item.box.fill.alpha != 0)
        AppendColor(out, "fill", item.box.fill);
}

void AppendObject(MString& out, const MSTMLObject& object)
{
    // Sizes print first, then both alignments as their enum's integer values.
    AppendSize(out, "width", object.objectWidth);
    AppendSize(out, "height", object.objectHeight);
    out += MString::Format(" align=%d valign=%d", int(object.horizontalAlignment), int(object.verticalAlignment));
}

// Declared ahead because DumpItems and Dump call each other for nested items.
void Dump(MString& out, const MSTMLItem& item, int32_t depth);

void Indent(MString& out, int32_t depth)
{
    // Two spaces per level of depth.
    out.AppendRepeated(u' ', 2 * depth);
}

void DumpItems(MString& out, const MList<MSTMLItem>& items, int32_t depth)
{
    // Null entries are skipped without writing a line.
    for (const MSTMLItem* child : items)
        if (child)
            Dump(out, *child, depth);
}

void DumpObjectLine(MString& out, const MSTMLItem& item)
{
    // The casts are tried in order and the first match wins; an item that matches none prints just
    // "item".
    if (auto* image = dynamic_cast<const MSTMLImage*>(&item)) {
        out += MString::Format("image kind=%d id=%d", image->pictureKind, image->pictureId);
        AppendObject(out, *image);
    } else if (auto* line = dynamic_cast<const MSTMLLine*>(&item)) {
        out += MString::Format("line size=%d color=%d alpha=%d hspace=%d vspace=%d", line->size, line->color,
                               line->alpha, line->horizontalSpace, line->verticalSpace);
        AppendObject(out, *line);
    } else if (auto* rectangle = dynamic_cast<const MSTMLRectangle*>(&item)) {
        out += "rectangle";
        AppendColor(out, "color", rectangle->color);
        AppendColor(out, "bordercolor", rectangle->borderColor);
        AppendObject(out, *rectangle);
    } else if (auto* indicator = dynamic_cast<const MSTMLIndicator*>(&item)) {
        out += MString::Format("indicator value=%g min=%g max=%g middle=%g", indicator->value, indicator->min,
                               indicator->max, indicator->middle);
        AppendColor(out, "color", indicator->color);
        AppendColor(out, "bordercolor", indicator->borderColor);
        AppendObject(out, *indicator);
    } else {
        out += "item";
    }
}

void Dump(MString& out, const MSTMLItem& item, int32_t depth)
{
    Indent(out, depth);
    // Each run gets its own line one level deeper, with its text between quotes exactly as stored.
    // An inline object the run carries is dumped two levels below the paragraph. For example:
    // paragraph format=0, then '  run font=-1 color=-1 alpha=255 "Hi"'.
    if (auto* paragraph = dynamic_cast<const MSTMLParagraph*>(&item)) {
        out += MString::Format("paragraph format=%d", paragraph->format);
        AppendBox(out, item);
        out.AppendNewLine();
        for (const MSTMLRun* run : paragraph->runs) {
            Indent(out, depth + 1);
            out += MString::Format("run font=%d color=%d alpha=%d%s \"", run->font, run->color, run->alpha,
                                   run->highlight ? " highlight" : "");
            out += run->text;
            out += "\"";
            out.AppendNewLine();
            if (run->object)
                Dump(out, *run->object, depth + 2);
        }
        return;
    }
    // Rows list their cells one level deeper, after the row's own fields.
    if (auto* row = dynamic_cast<const MSTMLTableRow*>(&item)) {
        out += MString::Format("row padding=%d border=%d borderalpha=%d cellspaces=%d", row->padding, row->border,
                               row->borderAlpha, row->cellSpacing);
        AppendSize(out, "height", row->rowHeight);
        AppendBox(out, item);
        out.AppendNewLine();
        for (const MSTMLTableCell* cell : row->cells)
            Dump(out, *cell, depth + 1);
        return;
    }
    // Cells must be tested before containers: a cell is also a container (its methods call the
    // container's), so reversing the order would dump cells as plain containers and drop their
    // width, padding and alignment.
    if (auto* cell = dynamic_cast<const MSTMLTableCell*>(&item)) {
        out += "cell";
        AppendSize(out, "width", cell->width);
        out += MString::Format(" padding=%d border=%d borderalpha=%d valign=%d%s", cell->padding, cell->border,
                               cell->borderAlpha, int(cell->verticalAlignment), cell->autosize ? " autosize" : "");
        AppendBox(out, item);
        out.AppendNewLine();
        DumpItems(out, cell->items, depth + 1);
        return;
    }
    if (auto* container = dynamic_cast<const MSTMLContainer*>(&item)) {
        out += "container";
        AppendBox(out, item);
        out.AppendNewLine();
        DumpItems(out, container->items, depth + 1);
        return;
    }
    // Any remaining type is treated as an object and prints a single line.
    DumpObjectLine(out, item);
    out.AppendNewLine();
}

}  // namespace

MString DumpSTML(const MSTMLItem& item)
{
    MString out;
    // Depth starts at 0, so the given item is not indented, and every line, including the last,
    // ends with a newline.
    Dump(out, item, 0);
    return out;
}
