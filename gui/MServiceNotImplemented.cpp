/*
 * Forwards the report to MStream's thrower, so the call never returns.
 */
#include "gui/MServiceNotImplemented.h"

#include "io/MStream.h"

void MThrowServiceNotImplemented(const char* service) { MStream::ThrowNotImplemented(service); }
