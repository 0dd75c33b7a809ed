#pragma once
// The registry of the XML GUI dialect: element names to the creators of
// layouts and controls, type names to the creators of values (those come
// from the values library's loader). One process-wide registry, filled on
// its first lookup; names are compared without regard to case.

#include <memory>

#include "core/MString.h"
#include "gui/MControl.h"
#include "values/MXmlLoader.h"

class MControl::MXmlLoader : public ::MXmlLoader {
public:
    class Creator {
    public:
        explicit Creator(const MString& name);
        virtual ~Creator() = default;
        const MString& GetName() const { return fName; }
        // The name's hash with case and accents folded.
        uint32_t GetNameHash() const { return fNameHash; }
        // Makes the element's layout or control under the parent.
        virtual void Create(MControl* parent, const MXMLItem& element, bool addToLayout) = 0;

    private:
        MString fName;
        uint32_t fNameHash;
    };

    // Makes a control as a child of the parent, with a generated id and the
    // construction values of its element.
    using ControlMaker = MControl* (*)(MControl* parent);
    // Makes a layout for the owner (it becomes the owner's current layout),
    // in the mode of its element.
    using LayoutMaker = MLayout* (*)(MControl* owner);

    // The registry, registering every creator on first use.
    static MXmlLoader& Get();
    // Libraries above the GUI core add their elements through a registrar
    // run when the registry is made (at once when it exists). Called from
    // their static initialisation, so it only keeps the pointer; always
    // true. At most kMaximumRegistrars.
    using Registrar = void (*)(MXmlLoader& loader);
    static bool AddRegistrar(Registrar registrar) noexcept;
    static constexpr int32_t kMaximumRegistrars = 8;

    // The creator of an element name, or null.
    Creator* FindCreator(const MString& name) const;
    // Sorted insertion into the name's bucket; a name already present keeps
    // the creator found first (the new one goes before it).
    void InsertCreator(std::unique_ptr<Creator> creator);
    void RegisterControl(const char* name, ControlMaker make);
    void RegisterLayout(const char* name, LayoutMaker make);

    int32_t GetCreatorCount() const { return fCreatorCount; }

    MXmlLoader();
    ~MXmlLoader();

private:
    static constexpr int32_t kBucketCount = 64;
    // Every element of the dialect, in the order of its table.
    void RegisterCreators();

    MList<Creator> fBuckets[kBucketCount];
    int32_t fCreatorCount = 0;
};

// The usual maker: the class's (parent, id) constructor with a generated id.
template <class T>
MControl* MMakeControl(MControl* parent)
{
    return new T(parent, MString());
}
