#include "platform/system/System.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// Reads and sets the floating-point control word on x86.
uint32_t GetFloatingPointMode() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return _mm_getcsr();
#else
    // Other processors have no mode to read here, so 0 is reported.
    return 0;
#endif
}

void SetFloatingPointMode(uint32_t mode) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(mode);
#else
    (void)mode;
#endif
}
