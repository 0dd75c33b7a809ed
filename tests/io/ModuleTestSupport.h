#pragma once
// A temporary folder that stands for the whole machine: the user's home
// ($HOME), the user's data folder ($XDG_DATA_HOME, set or not) and the system
// root of the machine-wide folders all lie inside it, so no test makes a
// folder outside it.

#include "FileTestSupport.h"

#include "platform/folders/Folders.h"
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <optional>
#include <string>

class DataFoldersTest : public TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        MakeFolder("home");
        MakeFolder("system");
        home.emplace("HOME", Path("home").c_str());
        dataHome.emplace("XDG_DATA_HOME", nullptr);
        machineData.emplace("VANTREL_MACHINE_DATA", nullptr);
        FoldersSetSystemRoot(Path("system"));
    }
    void TearDown() override
    {
        FoldersSetSystemRoot(std::string());
        machineData.reset();
        dataHome.reset();
        home.reset();
        TemporaryFolderTest::TearDown();
    }

    bool IsFolder(const std::string& relative) const
    {
        struct stat status;
        return lstat(Path(relative).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    std::optional<ScopedEnvironment> home;
    std::optional<ScopedEnvironment> dataHome;
    std::optional<ScopedEnvironment> machineData;
};
