#pragma once
// A display of a test's own: an Xvfb of a given size on a free display
// number, and a window manager (openbox) on it, each ended with its object.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// An Xvfb of the given size on a free display number, ended with the object.
class OwnDisplay {
public:
    OwnDisplay(int width, int height)
    {
        int numberPipe[2];
        if (pipe(numberPipe) != 0)
            return;
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        fServer = fork();
        if (fServer == 0) {
            dup2(numberPipe[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", size.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // Xvfb writes the number and a line feed once it takes connections,
        // not always in one write: the line is read whole, and the pipe
        // stays open while the server lives (a write into a closed pipe
        // would end it).
        fNumberPipe = numberPipe[0];
        std::string line;
        char c = 0;
        while (fServer > 0 && line.size() < 16 && read(fNumberPipe, &c, 1) == 1 && c != '\n')
            line += c;
        for (size_t i = 0; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
            fNumber += line[i];
    }
    ~OwnDisplay()
    {
        if (fServer > 0) {
            kill(fServer, SIGTERM);
            waitpid(fServer, nullptr, 0);
        }
        close(fNumberPipe);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", empty when the server did not start.
    std::string Name() const { return fNumber.empty() ? std::string() : ":" + fNumber; }

private:
    pid_t fServer = -1;
    int fNumberPipe = -1;
    std::string fNumber;
};

// A window manager on a display, ended with the object: started once
// ready (the window manager has taken the display) answers true, which is
// asked for up to ten seconds.
class OwnWindowManager {
public:
    static bool IsInstalled() { return std::system("command -v openbox > /dev/null 2>&1") == 0; }

    OwnWindowManager(const std::string& display, const std::function<bool()>& ready)
    {
        // A loaded display server may turn the first connection away: a
        // window manager that ends before it is ready starts again.
        for (int tries = 0; tries < 400 && !fRunning; ++tries) {
            if (fManager <= 0 || waitpid(fManager, nullptr, WNOHANG) == fManager)
                fManager = Start(display);
            fRunning = fManager > 0 && ready();
            if (!fRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~OwnWindowManager()
    {
        if (fManager > 0) {
            kill(fManager, SIGTERM);
            waitpid(fManager, nullptr, 0);
        }
    }
    OwnWindowManager(const OwnWindowManager&) = delete;
    OwnWindowManager& operator=(const OwnWindowManager&) = delete;

    bool IsRunning() const { return fRunning; }

private:
    static pid_t Start(const std::string& display)
    {
        // The child only duplicates and executes: the environment is made here.
        std::vector<std::string> variables{"DISPLAY=" + display};
        for (char** variable = environ; *variable; ++variable)
            if (std::strncmp(*variable, "DISPLAY=", 8) != 0)
                variables.emplace_back(*variable);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        char name[] = "openbox", option[] = "--sm-disable";
        char* arguments[] = {name, option, nullptr};
        const pid_t manager = fork();
        if (manager == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvpe(name, arguments, environment.data());
            _exit(127);
        }
        return manager;
    }

    pid_t fManager = -1;
    bool fRunning = false;
};
