// Stands in for Core Foundation's bundle location (CFBundleGetMainBundle, CFBundleCopyBundleURL, CFURLGetFileSystemRepresentation): the file of the loaded library that holds this code, found with dladdr, never the host program that loaded it; leaves out bundle resources, Info.plist and URLs.
#pragma once

#include <string>

// The absolute path of the shared library (or, when the code is linked into
// the program itself, the program) that contains this function. Empty when
// the loader cannot tell.
std::string BundleGetLibraryPath();
