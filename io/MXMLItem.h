#pragma once
// The framework's in-memory XML element. A tree of items is the one document
// model: configuration, window state, presets, the plug-in state chunk, the
// clipboard's structured data and the resource index are all such trees.
//
// Names are matched ignoring letter case everywhere (MString::CompareNoCase);
// values and texts keep their case. Attributes are kept sorted by name, so
// attribute lookup is a binary search; sub-items keep document order.
//
// Two one-entry caches serve the loaders' test-then-fetch idiom:
// HasAttribute then GetCachedAttribute, FindSubItem or HasSubItem then
// GetCachedSubItem. A cache is meaningful only until the tree changes; every
// operation that deletes items empties the sub-item caches of the item it
// acts on and of all that item's ancestors, so a cache never points at a
// deleted item.
//
// Nesting is bounded (kMaxLevel): deep trees would otherwise make a small
// input cost unbounded work. Every walk over a tree (delete, copy, search,
// count, write) runs without recursion.

#include "core/MList.h"
#include "core/MString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MObject;
class MStream;
class MZLibStream;

// One attribute, owned by the attribute list of its item.
struct MAttribute {
    MString name;
    MString value;

    // Attributes and items of a document being read come from the arena of io/MXMLNodePool.h.
    static void* operator new(size_t bytes);
    static void operator delete(void* block, size_t bytes) noexcept;
};

class MXMLItem;
using MAttributeList = MList<MAttribute, MItemType::Owned>;
using MXMLItemList = MList<MXMLItem, MItemType::Owned>;

class MXMLItem {
public:
    // The deepest level an item may have; a root made by the constructor has
    // level 0.
    static constexpr int32_t kMaxLevel = 1024;
    // Attached-object mode that makes the item delete its object.
    static constexpr int32_t kOwnedObject = 2;
    // The most bytes the text of one document may hold, in whatever form
    // it is stored: no count of elements or attributes is bounded, so the
    // reader takes whatever a writer of ours can write. A reader refuses a
    // longer text ("The document is larger than 64 MB; it is refused.", code
    // 256), a stream that knows its size before anything is read; a writer
    // refuses to write one ("The document would be larger than 64 MB; it is
    // not written."). A document read takes about twelve times a text of
    // attributes, at most about 45 times (a text of nothing but empty
    // elements).
    static constexpr int64_t kMaximumDocumentBytes = int64_t(64) << 20;

    // A root with empty name and text, level 0.
    MXMLItem() noexcept;
    // Deletes the attached object (mode kOwnedObject), the attributes and
    // the whole sub-tree.
    ~MXMLItem();
    MXMLItem(const MXMLItem&) = delete;
    MXMLItem& operator=(const MXMLItem&) = delete;

    static void* operator new(size_t bytes);
    static void operator delete(void* block, size_t bytes) noexcept;

    // Plain fields: callers read and assign them directly.
    MString name;
    MString text;

    MXMLItem* GetParent() const noexcept { return fParent; }
    MXMLItem* GetNextSibling() const noexcept { return fNextSibling; }
    MXMLItem* GetPreviousSibling() const noexcept { return fPreviousSibling; }
    int32_t GetLevel() const noexcept { return fLevel; }
    const MXMLItemList& GetSubItems() const noexcept { return fSubItems; }
    int32_t GetSubItemCount() const noexcept { return fSubItems.GetCount(); }
    // Throws "Index out of range." outside the list.
    MXMLItem* GetSubItem(int32_t index) const;
    const MAttributeList& GetAttributes() const noexcept { return fAttributes; }
    int32_t GetAttributeCount() const noexcept { return fAttributes.GetCount(); }

    // --- Building the tree -------------------------------------------------

    // A new last sub-item with that name: parent this, level this + 1, linked
    // after the previous last sub-item. Throws (code 0) when the new item
    // would lie deeper than kMaxLevel.
    MXMLItem* AddSubItem(const MString& subItemName);
    // The first direct sub-item with that name, or a new one.
    MXMLItem* GetOrCreateSubItem(const MString& subItemName);
    // The first direct sub-item with that name whose attribute equals value,
    // or a new one carrying that attribute.
    MXMLItem* GetOrCreateSubItemByAttribute(const MString& subItemName, const MString& attributeName,
                                            const MString& value);

    // --- Attributes --------------------------------------------------------

    // The attribute, or null. The cache is untouched.
    const MAttribute* FindAttribute(const MString& attributeName) const;
    // The value, or defaultText when there is none. The cache is untouched.
    MString GetAttribute(const MString& attributeName, const MString& defaultText) const;
    // Binary search; the attribute cache is set to the hit or emptied.
    bool HasAttribute(const MString& attributeName);
    // Throws "There is no attribute in the cache. ..." when the cache is empty.
    MString GetCachedAttribute() const;
    // Throws "Could not find required attribute ({0})." when there is none.
    MString GetRequiredAttribute(const MString& attributeName) const;
    // Replaces the value of an existing attribute (its stored name keeps its
    // letter case), or inserts a new attribute in sorted position.
    void SetAttribute(const MString& attributeName, const MString& value);
    void SetAttribute(const MString& attributeName, const char* value) { SetAttribute(attributeName, MString(value)); }
    // Decimal, '-' before negative values, no padding.
    void SetAttribute(const MString& attributeName, int value);
    void SetAttribute(const MString& attributeName, long long value);
    void SetAttribute(const MString& attributeName, unsigned long long value);
    void SetAttribute(const MString& attributeName, long value) { SetAttribute(attributeName, static_cast<long long>(value)); }
    void SetAttribute(const MString& attributeName, unsigned value)
    {
        SetAttribute(attributeName, static_cast<unsigned long long>(value));
    }
    // 12 significant digits (printf "%.12g" in the C locale).
    void SetAttribute(const MString& attributeName, double value);
    // 6 digits after the point (printf "%.06f" in the C locale).
    void SetAttribute(const MString& attributeName, float value);
    // Deletes the attribute when present.
    void RemoveAttribute(const MString& attributeName);
    void RemoveAllAttributes() noexcept;

    // --- Sub-items ---------------------------------------------------------

    // True when a direct sub-item has that name; the sub-item cache is set to
    // the first such sub-item or emptied.
    bool FindSubItem(const MString& subItemName);
    // The first direct sub-item with that name, or null. The cache is untouched.
    MXMLItem* FindFirstSubItem(const MString& subItemName) const;
    // Depth-first pre-order search of the whole sub-tree: a match deep inside
    // an earlier sub-item wins over a later direct match. The sub-item cache
    // is set to the hit or emptied (the items on the way keep it too).
    bool HasSubItem(const MString& subItemName);
    // Throws "There is no subitem in the cache. ..." when the cache is empty.
    MXMLItem* GetCachedSubItem() const;
    // Throws "Could not find required subitem ({0})." when there is none.
    MXMLItem* GetRequiredSubItem(const MString& subItemName) const;
    // The first direct sub-item with that name whose attribute exists and
    // equals value (CompareNoCase), or null. The candidates' attribute
    // caches change.
    MXMLItem* FindSubItemByAttribute(const MString& subItemName, const MString& attributeName,
                                     const MString& value);
    // Items with that name in the whole sub-tree, this item not counted.
    int32_t CountSubItems(const MString& subItemName) const;
    // Items with that name in the whole sub-tree whose attribute 1 contains
    // text1 or whose attribute 2 contains text2 (MString::Find).
    int32_t CountMatchingSubItems(const MString& subItemName, const MString& attribute1, const MString& text1,
                                  const MString& attribute2, const MString& text2) const;
    // Deletes every sub-item and frees the list's storage.
    void RemoveAllSubItems() noexcept;
    // Deletes every direct sub-item with that name; the others keep their order.
    void RemoveSubItems(const MString& subItemName) noexcept;
    // Deletes the attributes, the text and the whole sub-tree; the name, the
    // attached object and the item's place in its parent stay.
    void Clear() noexcept;
    // Removes the item from its parent's list and deletes it; a root is
    // deleted as it is.
    static void Delete(MXMLItem* item) noexcept;
    // Ascending by the attribute's value (CompareNoCase, absent = empty);
    // equal values end in no particular order. The sibling links follow the
    // new order.
    void SortSubItems(const MString& attributeName);
    // Preset folders: moves sub-item from to place to (both clamped into
    // the list; nothing without sub-items) and rebuilds the sibling links.
    void MoveSubItem(int32_t from, int32_t to) noexcept;
    // Stable ascending order of the sub-items by element name (CompareNoCase).
    void SortSubItemsByName();
    // Appends a root item (no parent) with its sub-tree as the last
    // sub-item; its levels follow. Throws before anything changes when it
    // would lie deeper than kMaxLevel.
    void AdoptSubItem(std::unique_ptr<MXMLItem> item);
    // How many levels lie below the item (0 without sub-items).
    int32_t GetDepthBelow() const noexcept;
    // Changes this tree into a random mixture of itself and other, drawing
    // from the global random seed; every sub-item of other that is matched
    // is deleted from other. Throws (code 0) when one tree contains the other.
    void RandomMerge(MXMLItem& other, bool recurse);

    // --- Attached object ---------------------------------------------------

    // Mode kOwnedObject makes the item delete the object; any other mode
    // leaves it to its owner. A previously owned object is deleted.
    void SetAttachedObject(MObject* object, int32_t mode) noexcept;
    MObject* GetAttachedObject() const noexcept { return fAttachedObject; }
    int32_t GetAttachedObjectMode() const noexcept { return fAttachedMode; }

    // --- Reading XML text (MXMLReader.cpp) ----------------------------------

    // Replaces the content with the document read from the stream at its
    // position ("utf-8" until the document declares another encoding).
    // False when the input held no markup at all.
    bool Load(MStream& stream);
    // Opens the file for reading and loads it.
    void LoadFromFile(const MString& path);
    // As LoadFromFile, for a file that must hold one whole document: one
    // that ends before its root element is closed (cut short) throws
    // "Invalid file contents. The document ends before its root element is
    // closed.", one without any element "The XML does not contain any
    // elements.".
    void LoadWholeFile(const MString& path);
    // As LoadWholeFile, from the stream's position: for a reader that
    // checks the file it opened before it reads it.
    void LoadWhole(MStream& stream);

    // --- Writing XML text and binary values (MXMLWriter.cpp) -----------------

    // The header line and this item as the root, compact or indented. A
    // text of more than maximumBytes throws before its end is written (a
    // file written aside is then never put in place).
    void Write(MStream& stream, bool compact, const MString& encoding,
               int64_t maximumBytes = kMaximumDocumentBytes) const;
    // As Write, with or without the header line.
    void WriteText(MStream& stream, bool compact, const MString& encoding, bool withHeader,
                   int64_t maximumBytes = kMaximumDocumentBytes) const;
    // The bytes WriteText would write, without a bound and without keeping
    // them: what the item takes in a document, before it is written.
    int64_t CountTextBytes(bool compact, const MString& encoding, bool withHeader) const;
    // Creates the file anew (write to a temporary, then rename).
    void SaveToFile(const MString& path, bool compact, const MString& encoding) const;
    // The compact text through zlib (level 9) into the stream; a text that
    // would unpack to more than MZLibStream::kMaximumInflatedXML, which
    // LoadCompressed refuses, is refused here before it is finished.
    void SaveCompressed(MStream& stream, const MString& encoding) const;
    void SaveCompressedToFile(const MString& path, const MString& encoding) const;
    // As SaveCompressed when the compact text fits what compressed data may
    // unpack to, else the compact text plain, which LoadCompressed reads as
    // well (up to kMaximumDocumentBytes): for documents of ours that may
    // grow past the bound of compressed data (a state, an index). A text of
    // more than maximumBytes is refused before anything is appended.
    void SaveCompressedOrPlain(MStream& stream, const MString& encoding,
                               int64_t maximumBytes = kMaximumDocumentBytes) const;
    // Reads compressed XML; data that does not inflate or parse is read again
    // from the same position as plain XML. Data that unpacks to more than
    // MZLibStream::kMaximumInflatedXML is refused with the stream's
    // exception, and the item is left empty.
    void LoadCompressed(MStream& stream);

    // The text becomes upper-case hexadecimal of all bytes of the source
    // (from its start), zlib-compressed first when compress is true.
    void WriteBinaryText(MStream& source, bool compress);
    void WriteBinaryTextFromBuffer(const void* bytes, int32_t count, bool compress);
    // Decodes the text into the target at its position, then seeks the
    // target back there. Compressed text that unpacks to more than
    // MZLibStream::kMaximumInflatedXML throws the stream's refusal as soon
    // as it passes the bound (the target then holds what came before).
    void ReadBinaryText(MStream& target, bool compressed) const;
    // Decodes into bytes[0 .. size); returns the count obtained. A short
    // value fails with mode 0, is padded with zeros with mode 2, and is
    // returned as it is with any other mode; with a mode other than 0 a
    // failure zeroes the block and returns 0.
    int32_t ReadBinaryTextToBuffer(void* bytes, int32_t size, bool compressed, int32_t mode) const;

    // The target's text becomes the binary text of the source written as
    // "utf-8" XML without header (deflated first when compress is true).
    static void SaveAsBinaryText(MXMLItem& target, const MXMLItem& source, bool compress);
    // Parses the XML that the source's binary text holds into the target.
    // Text that is no hexadecimal, does not inflate or holds no XML (when
    // compressed, no whole document) throws "The binary XML text is
    // damaged."; compressed text that unpacks past the bound of compressed
    // XML is refused as LoadCompressed refuses it. Either way the target
    // stays as it was.
    static void LoadFromBinaryText(const MXMLItem& source, MXMLItem& target, bool compressed);

    // Moves every attribute of the list into this item (the list ends
    // empty): the whole list when the item has none, else each in sorted
    // position.
    void TakeAttributes(MAttributeList& attributes);

private:
    friend void XMLNodeCopy(MXMLItem& destination, const MXMLItem& source);
    friend MXMLItem* RemoveXMLNodeAt(MXMLItem& owner, int32_t index, bool keep, bool shrink);

    void InsertAttribute(std::unique_ptr<MAttribute> attribute);
    // Load, telling whether the root's end tag was read.
    bool LoadDocument(MStream& stream, bool& rootClosed);
    // The whole document a decompressing stream gives, its trailer checked:
    // false for data that is damaged, cut short or no document. Data that
    // unpacks past MZLibStream::kMaximumInflatedXML, or a document refused
    // as it is, throws and leaves the item empty.
    bool LoadInflated(MZLibStream& inflater);
    void RelinkSubItems() noexcept;
    void ForgetSubItemCaches() noexcept;
    void ReleaseSubTree() noexcept;

    MXMLItem* fParent = nullptr;
    MXMLItem* fNextSibling = nullptr;
    MXMLItem* fPreviousSibling = nullptr;
    int32_t fLevel = 0;
    MXMLItemList fSubItems;
    MAttributeList fAttributes;
    MAttribute* fAttributeCache = nullptr;
    MXMLItem* fSubItemCache = nullptr;
    int32_t fAttachedMode = 0;
    MObject* fAttachedObject = nullptr;
};

// A deep copy of source into destination: its attributes, text and sub-items
// are replaced, its name becomes source's; destination keeps its attached
// object and its place in its own tree. Either may lie inside the other.
// Throws (code 0) before changing anything when the copy would lie deeper
// than MXMLItem::kMaxLevel.
void XMLNodeCopy(MXMLItem& destination, const MXMLItem& source);

// Merges source into target: every attribute of source is set on target
// (replacing one of the same name), then copies of all of source's sub-items
// are appended to target's. Target keeps its name, text and other contents.
void XMLNodeCopyInto(MXMLItem& target, const MXMLItem& source);

// Removes sub-item index of owner and unlinks it from its siblings; deletes
// it unless keep is true, in which case it becomes a root (no parent) that
// the caller owns and is returned. shrink lets the list give storage back.
// An index outside the list throws "Index out of range." before anything
// changes.
MXMLItem* RemoveXMLNodeAt(MXMLItem& owner, int32_t index, bool keep, bool shrink);

// The text with every character of the XML entity table replaced by its
// entity (ampersands first), as the writer escapes values and texts.
MString EscapeXMLText(const MString& text);

// Fills target from a stored element: an element with an attribute
// "compressed" holds hexadecimal bytes of compressed (or plain) XML, which
// are loaded as LoadCompressed does; any other element is copied.
void LoadCompressedSubtree(const MXMLItem& element, MXMLItem& target);

// The direct sub-items of one name, in order.
class MXMLItemIterator {
public:
    MXMLItemIterator() = default;
    MXMLItemIterator(const MXMLItem* item, const MString& wantedName) { Init(item, wantedName); }
    void Init(const MXMLItem* item, const MString& wantedName);
    // The next sub-item whose name equals the wanted name, or null at the
    // end (and on every later call).
    MXMLItem* Next();
    // The same for names that begin with the wanted name.
    MXMLItem* NextWithPrefix();
    // Throws "XML item iterator has not been initialized." when there is no
    // current item.
    MXMLItem* GetItem() const;

private:
    template <typename Matches>
    MXMLItem* Advance(Matches matches);

    const MXMLItem* fItem = nullptr;
    MXMLItem* fCurrent = nullptr;
    MString fWantedName;
    int32_t fIndex = -1;
};

// Depth-first pre-order over a whole tree, the root itself excluded. A
// caller that deletes the current item sets currentRemoved just before, so
// that the next step does not skip the item that moves into its place; that
// is allowed only after Next returned an item with an attribute or a
// sub-item.
class MXMLTreeIterator {
public:
    MXMLTreeIterator() = default;
    explicit MXMLTreeIterator(MXMLItem* root) { Init(root); }
    void Init(MXMLItem* root);
    MXMLItem* Next();
    // Throws "XML item iterator has not been initialized." when there is no
    // current item.
    MXMLItem* GetItem() const;

    bool currentRemoved = false;

private:
    struct Entry {
        MXMLItem* item;
        int32_t childIndex;
    };
    MArray<Entry> fStack;
    MXMLItem* fCurrent = nullptr;
};

// The argument of the two-way store operations: mode non-zero writes the
// object into item, 0 reads it from item.
struct XMLStoreContext {
    uint8_t mode;
    MXMLItem* item;

    bool IsWriting() const noexcept { return mode != 0; }
};

// Stores an owning list as repeated sub-elements named elementName of the
// context's item. Writing appends one sub-item per list item and lets the
// item store itself there; reading (after deleting the list's items when
// clear is true) appends one default-constructed T per such sub-item and lets
// it read itself. T needs a default constructor and Store(XMLStoreContext&).
template <typename T>
void StoreXMLList(XMLStoreContext& context, MList<T, MItemType::Owned>& list, const MString& elementName, bool clear)
{
    if (context.IsWriting()) {
        for (T* element : list) {
            if (!element)
                continue;
            XMLStoreContext elementContext{context.mode, context.item->AddSubItem(elementName)};
            element->Store(elementContext);
        }
        return;
    }
    if (clear)
        list.ClearPointerArray(false, true);
    MXMLItemIterator iterator(context.item, elementName);
    while (MXMLItem* subItem = iterator.Next()) {
        auto element = std::make_unique<T>();
        XMLStoreContext elementContext{0, subItem};
        element->Store(elementContext);
        list.Add(std::move(element));
    }
}
