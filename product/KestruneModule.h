#pragma once
// The product's library module: the one module of every format's plug-in in
// a library image. It carries the product's name instead of the library
// file's, so that every format keeps its user data in one folder.

#include "io/MWindowsModule.h"

class MStringList;

class Module : public MWindowsModule {
public:
    // The maker, a blank and the product: also the name of the user's data
    // folder of the module.
    static constexpr const char* kName = "Vantrel Kestrune";
    static constexpr const char* kDocumentationFolderName = "DocEffects";

    // Names the module and its documentation folder, moves the user's data
    // of earlier releases into the module's folder, then initialises the
    // window module.
    void Initialize() override;

    // The folders of the user's data root that earlier releases kept the
    // module's files in: each library took the name of its own file (the
    // VST2 library "libkestrune", the VST3 bundle's "Kestrune"), and so did
    // a copy renamed by the user while its name still says "kestrune".
    static MStringList GetEarlierDataFolders(const MString& libraryPath);
};

// Makes Module the class of the module this library image creates.
void InstallKestruneModule() noexcept;
