#pragma once
// One choice of an enumeration, held as an index into the enumeration's
// name table and stored as the name. A name that is in no entry selects the
// enumeration's fallback index, never an error.

#include "values/MEnumeration.h"
#include "values/MValueIndex.h"

class MValueEnumBase : public MValueIndex {
public:
    MValueEnumBase(const MEnumDescription& description, const MValueBinding<int32_t>& binding);

    const MEnumDescription& GetDescription() const { return fDescription; }

    // The display text, so a converter decides the stored text too.
    MString GetValueText() override;
    // As typed text: through the converter or ParseText, then Clamp.
    void SetValueText(const MString& text) override;
    // "id", then "default" and "value" by name; Clamp.
    void LoadDefinitionFromXml(MXMLItem& item) override;
    bool ParseText(const MString& text) override;

protected:
    // Borrows the static name.
    MString GetEntryText(int32_t index) const override;

private:
    const MEnumDescription& fDescription;
};

template <class Enumeration>
class MValueEnum : public MValueEnumBase {
public:
    explicit MValueEnum(const MValueBinding<int32_t>& binding)
        : MValueEnumBase(MEnumDescriptionOf<Enumeration>::Get(), binding)
    {
    }
};
