/*
 * The constructor records the earlier value and applies the new one; the destructor puts the
 * earlier value back, or unsets the variable when it had none.
 */
#pragma once
// Sets or unsets one environment variable for a test and restores it.

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : fName(name)
    {
        // Copied, as a later setenv may change what getenv's pointer shows.
        if (const char* before = std::getenv(name))
            fBefore = before;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (fBefore)
            setenv(fName, fBefore->c_str(), 1);
        else
            unsetenv(fName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept: the name must outlive the object.
    const char* fName;
    std::optional<std::string> fBefore;
};
