#pragma once
// What the meter views' context menus and stored source settings share:
// check items, and the attributes a source stores only when they differ
// from their defaults. Main thread.

#include <cstdint>

class MMenu;
class MString;
struct XMLStoreContext;

namespace MMeters {

// A two-line item (caption over description, both translated when a
// dictionary is installed) with the "checkboxon" or "checkboxoff" icon.
void AddMeterMenuCheckItem(MMenu* menu, int32_t id, const char* caption, const char* description, bool marked);

// A switch stored as the integer 0 or 1 only when it differs from what an
// absent attribute means (removed otherwise). Reading: a present attribute
// is a base-10 integer (non-zero = on), an absent one means `absentMeans`.
void StoreMeterSwitch(XMLStoreContext& context, const char* name, bool& value, bool absentMeans);

// A double stored only when it differs from the default by 1e-20 or more;
// reading takes the attribute or the default when it is absent.
void StoreMeterDouble(XMLStoreContext& context, const char* name, double& value, double defaultValue);

}  // namespace MMeters
