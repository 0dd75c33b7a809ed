#pragma once
// The directory icons of the directory tree and the file list: the nearest
// ".directoryicon" PNG on the way up from a folder (MFile::GetDirectoryIcon),
// read by the drawing layer's PNG loader, which the first call installs.

class MBitmap;
class MString;

void MGetDirectoryIcon(const MString& path, MBitmap& icon);
