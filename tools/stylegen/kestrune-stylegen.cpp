// Writes our own styles at build time: "Default.mstyle" and
// "Minimalistic.mstyle" with their art drawn by code and DejaVu Sans
// embedded, and the "settings.xml" that chooses between them by screen size.
// With a fourth argument it also writes the three files as one resource blob
// under the ids "MTexturedStyles/<file>", which the product's libraries embed,
// together with the equaliser's band point images "eqeqpoint1".."eqeqpoint6".
//
//     kestrune-stylegen OUTPUT_FOLDER DejaVuSans.ttf DejaVuSans-Bold.ttf [BLOB]

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/graphs/equaliser/MEqualizerPointImages.h"
#include "gui/styles/MStyleArt.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"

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
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kestrune-stylegen OUTPUT_FOLDER REGULAR_FONT BOLD_FONT [BLOB]\n");
        return 2;
    }
    std::string regular, bold;
    if (!ReadWholeFile(argv[2], regular) || regular.empty() || !ReadWholeFile(argv[3], bold) || bold.empty()) {
        std::fprintf(stderr, "kestrune-stylegen: cannot read the fonts (Debian package fonts-dejavu-core)\n");
        return 1;
    }
    const std::string folder = argv[1];
    MStyleBlobWriter embedded;
    try {
        for (MStyleArt::Look look : {MStyleArt::Look::Default, MStyleArt::Look::Minimalistic}) {
            MStyleBlobWriter writer;
            MStyleArt::BuildStyle(look, regular, bold, writer);
            // MString borrows a C string: the path must outlive the stream.
            const std::string path = folder + "/" + MStyleArt::LookName(look) + ".mstyle";
            MFileStream file(path.c_str(), MFileStream::kCreate | MFileStream::kWrite);
            writer.Write(file);
            MMemoryStream bytes;
            writer.Write(bytes);
            embedded.AddResource(MString("MTexturedStyles/") + MStyleArt::LookName(look) + ".mstyle", bytes.GetBytes(),
                                 int32_t(bytes.GetSize()));
        }
        std::string settingsText;
        const MString text = MStyleArt::ScreenSizeChoice();
        for (int32_t i = 0; i < text.GetLength(); ++i)
            settingsText.push_back(char(text.GetChar(i)));
        std::ofstream settings(folder + "/settings.xml", std::ios::binary);
        settings << settingsText;
        if (!settings.flush())
            return 1;
        if (argc == 5) {
            embedded.AddResource("MTexturedStyles/settings.xml", settingsText.data(), int32_t(settingsText.size()));
            for (int32_t number = 1; number <= kEqualizerPointImageCount; ++number) {
                MBitmap point;
                DrawEqualizerPointImage(point, number);
                embedded.AddTGA(EqualizerPointImageId(number), point);
            }
            MFileStream blob(argv[4], MFileStream::kCreate | MFileStream::kWrite);
            embedded.Write(blob);
        }
    } catch (const MException&) {
        std::fprintf(stderr, "kestrune-stylegen: failed\n");
        return 1;
    }
    return 0;
}
