#pragma once
// What a control displays, as a handle over shared, counted content data.
// This is the plain-text side that values make; the GUI core adds markup,
// icon, bitmap, font, alignment and borders to the same record.

#include "core/MRefCountedObject.h"
#include "core/MString.h"

#include <cstdint>

class MObject;

struct MContentData {
    enum : uint8_t {
        TextFlag = 0x01, // the content holds text
    };
    enum : uint8_t {
        LayoutVerticallyCentred = 0x08,
        LayoutSingleLine = 0x10, // one line, no wrapping
    };

    int32_t referenceCount = 1;
    uint8_t contentFlags = 0;
    uint8_t textLayoutFlags = LayoutVerticallyCentred;
    MString text;
    MObject* textProvider = nullptr; // supplies the text when set; never owned here

    void CopyFrom(const MContentData& other);
};

class MContent : public MRefCountedObject<MContentData> {
public:
    // An empty content (no data).
    MContent() = default;
    // A plain-text content: single line, vertically centred (flags 0x18).
    static MContent FromText(const MString& text);

    bool HasText() const { return data && (data->contentFlags & MContentData::TextFlag) != 0; }
    // The text, or the empty text when the content has none.
    MString GetText() const;
    uint8_t GetTextLayoutFlags() const { return data ? data->textLayoutFlags : 0; }
    // Detaches shared data first (copy on write).
    void SetTextLayoutFlags(uint8_t flags);

private:
    void Detach();
};
