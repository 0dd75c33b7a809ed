#pragma once
// Optional operations that a class does not provide report it at once:
// MException 'Service "{0}" is not implemented.' (the pattern translated,
// the service text not), code 1.

[[noreturn]] void MThrowServiceNotImplemented(const char* service);
