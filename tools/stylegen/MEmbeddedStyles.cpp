// The style blob is included by the assembler (.incbin), not as a C array:
// it is megabytes that a compiler would parse as text. ccache does not cache
// a file with .incbin, so a redrawn blob always reaches the object.

#include "tools/stylegen/MEmbeddedStyles.h"

#include "io/MModule.h"

#ifndef KESTRUNE_STYLE_BLOB
#error "KESTRUNE_STYLE_BLOB names the blob the style generator writes"
#endif

asm(".pushsection .kestrune_resources,\"a\",@progbits\n"
    ".balign 16\n"
    ".globl kestrune_embedded_styles\n"
    ".hidden kestrune_embedded_styles\n"
    "kestrune_embedded_styles:\n"
    ".incbin \"" KESTRUNE_STYLE_BLOB "\"\n"
    ".globl kestrune_embedded_styles_end\n"
    ".hidden kestrune_embedded_styles_end\n"
    "kestrune_embedded_styles_end:\n"
    ".popsection\n");

extern "C" {
__attribute__((visibility("hidden"))) extern const char kestrune_embedded_styles[];
__attribute__((visibility("hidden"))) extern const char kestrune_embedded_styles_end[];
}

MEmbeddedBytes MGetEmbeddedStyles() noexcept
{
    return {kestrune_embedded_styles, int32_t(kestrune_embedded_styles_end - kestrune_embedded_styles)};
}

namespace {

// Registered when the library is loaded, before any module is made.
const bool kEmbeddedStylesRegistered = [] {
    const MEmbeddedBytes styles = MGetEmbeddedStyles();
    MRegisterEmbeddedResources(styles.bytes, styles.size);
    return true;
}();

}  // namespace
