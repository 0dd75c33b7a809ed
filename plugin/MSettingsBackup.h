#pragma once
// One step of undo for an operation that replaces settings (the random
// buttons of the plug-in and of the modulator editor): the settings as they
// were before the last such operation, until they are restored once.

#include <functional>
#include <memory>

class MXMLItem;
struct XMLStoreContext;

class MSettingsBackup {
public:
    // The two-way store of the settings kept (writing and reading).
    using Store = std::function<void(XMLStoreContext&)>;

    MSettingsBackup();
    ~MSettingsBackup();
    MSettingsBackup(const MSettingsBackup&) = delete;
    MSettingsBackup& operator=(const MSettingsBackup&) = delete;

    // Replaces what is kept by the current settings and marks it.
    void Keep(const Store& store);
    // Loads the kept settings back and clears the mark; false (nothing
    // changes) when nothing is marked.
    bool Restore(const Store& store);
    bool IsMarked() const noexcept { return fMarked; }
    const MXMLItem& GetKept() const noexcept { return *fKept; }

private:
    std::unique_ptr<MXMLItem> fKept;
    bool fMarked = false;
};
