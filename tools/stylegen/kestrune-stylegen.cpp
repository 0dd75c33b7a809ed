// Writes our own styles at build time: "Default.mstyle" and
// "Minimalistic.mstyle" with their art drawn by code and DejaVu Sans
// embedded, and the "settings.xml" that chooses between them by screen size.
//
//     kestrune-stylegen OUTPUT_FOLDER DejaVuSans.ttf DejaVuSans-Bold.ttf

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/MException.h"
#include "gui/styles/MStyleArt.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MFileStream.h"

namespace {

bool ReadWholeFile(const char* path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kestrune-stylegen OUTPUT_FOLDER REGULAR_FONT BOLD_FONT\n");
        return 2;
    }
    std::string regular, bold;
    if (!ReadWholeFile(argv[2], regular) || regular.empty() || !ReadWholeFile(argv[3], bold) || bold.empty()) {
        std::fprintf(stderr, "kestrune-stylegen: cannot read the fonts (Debian package fonts-dejavu-core)\n");
        return 1;
    }
    const std::string folder = argv[1];
    try {
        for (MStyleArt::Look look : {MStyleArt::Look::Default, MStyleArt::Look::Minimalistic}) {
            MStyleBlobWriter writer;
            MStyleArt::BuildStyle(look, regular, bold, writer);
            // MString borrows a C string: the path must outlive the stream.
            const std::string path = folder + "/" + MStyleArt::LookName(look) + ".mstyle";
            MFileStream file(path.c_str(), MFileStream::kCreate | MFileStream::kWrite);
            writer.Write(file);
        }
        std::ofstream settings(folder + "/settings.xml", std::ios::binary);
        const MString text = MStyleArt::ScreenSizeChoice();
        for (int32_t i = 0; i < text.GetLength(); ++i)
            settings.put(char(text.GetChar(i)));
        if (!settings)
            return 1;
    } catch (const MException&) {
        std::fprintf(stderr, "kestrune-stylegen: failed\n");
        return 1;
    }
    return 0;
}
