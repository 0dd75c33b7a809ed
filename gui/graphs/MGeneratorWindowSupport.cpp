/*
 * Helpers shared by the generator windows: a translation through the global dictionary, a help
 * lookup by id in a static table, and a modal dialog that picks an audio file.
 */
#include "gui/graphs/MGeneratorWindowSupport.h"

#include <cstring>

#include "core/MString.h"
#include "core/MTranslate.h"
#include "gui/dialogs/MFileDialog.h"
#include "io/MFileType.h"

MString GeneratorWindowTranslate(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

MString GeneratorWindowHelpText(const MGeneratorWindowHelp* table, size_t count, const char* id)
{
    // This is a linear scan; the first entry with an equal id wins.
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(table[i].id, id) == 0)
            return GeneratorWindowTranslate(table[i].text);
    return MString();
}

MString AskGeneratorAudioFile(MControl* owner, const char* caption)
{
    MFileTypeList filter;
    filter.Add(std::make_unique<MFileType>(GeneratorWindowTranslate("Audio files"), "wav;mp3;flac"));
    MFileDialog dialog("AudioFileAnalysis", false, GeneratorWindowTranslate(caption), &filter, "/", 0x76);
    // Any result other than 1 counts as not confirmed and gives an empty path.
    if (dialog.ShowModal(owner) != 1)
        return MString();
    return dialog.GetFullPath();
}
