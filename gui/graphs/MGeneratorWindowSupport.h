#pragma once
// What a signal generator's harmonics generator and advanced settings
// windows share: their presets hook, their help texts and the audio file
// dialog both open. The presets come from the preset engine, a later layer:
// it installs a maker per window class, and each window made afterwards
// owns what the maker gives it.

#include <cstddef>
#include <memory>

#include "core/MString.h"

class MControl;

class MGeneratorWindowPresets {
public:
    virtual ~MGeneratorWindowPresets() = default;
};

template <class Window>
struct MGeneratorWindowPresetsHook {
    using Maker = std::unique_ptr<MGeneratorWindowPresets> (*)(Window& window);
    static inline Maker maker = nullptr;
    static std::unique_ptr<MGeneratorWindowPresets> Make(Window& window)
    {
        return maker ? maker(window) : nullptr;
    }
};

// A text of the windows, translated.
MString GeneratorWindowTranslate(const char* text);

struct MGeneratorWindowHelp {
    const char* id;
    const char* text;
};
// The translated help of the id in the table; empty when it is not there.
MString GeneratorWindowHelpText(const MGeneratorWindowHelp* table, size_t count, const char* id);
template <size_t N>
MString GeneratorWindowHelpText(const MGeneratorWindowHelp (&table)[N], const char* id)
{
    return GeneratorWindowHelpText(table, N, id);
}

// The modal "AudioFileAnalysis" dialog over the owner (one saved state for
// both windows), showing wav, mp3 and flac files: the chosen path, or empty
// when it was not confirmed.
MString AskGeneratorAudioFile(MControl* owner, const char* caption);
