#pragma once
// A display of a test's own: an Xvfb of a given size on a free display
// number, and a window manager (openbox) on it, each ended with its object.

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// An Xvfb of the given size on a free display number, ended with the object.
// Xvfb writes its number once it takes connections: that is waited for as
// long as the server lives, however slow the machine; a server that ends
// first (two taking one free number at once) is started again.
class OwnDisplay {
public:
    OwnDisplay(int width, int height)
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        for (int tries = 0; tries < 3 && fNumber.empty(); ++tries)
            Start(size);
    }
    ~OwnDisplay() { End(SIGTERM); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", empty when the server did not start.
    std::string Name() const { return fNumber.empty() ? std::string() : ":" + fNumber; }

    // Ends the server at once, under its clients' feet.
    void Kill() { End(SIGKILL); }

private:
    void Start(const std::string& size)
    {
        int numberPipe[2];
        if (pipe(numberPipe) != 0)
            return;
        fServer = fork();
        if (fServer == 0) {
            dup2(numberPipe[1], 3);
            for (int end : numberPipe)
                if (end != 3)
                    close(end);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // -noreset: a server resets when its last client leaves and
            // turns connections away meanwhile, as after a probe.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", size.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numberPipe[1]);
        // Xvfb writes the number and a line feed once it takes connections,
        // not always in one write: the line is read whole, and the pipe
        // stays open while the server lives (a write into a closed pipe
        // would end it). The pipe ends empty when the server does.
        fNumberPipe = numberPipe[0];
        std::string number;
        char buffer[32];
        ssize_t n;
        while (number.find('\n') == std::string::npos &&
               ((n = read(fNumberPipe, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            number.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        for (char c : number) {
            if (c < '0' || c > '9')
                break;
            fNumber += c;
        }
        if (fNumber.empty())
            End(SIGTERM);
    }
    void End(int signal)
    {
        if (fServer > 0) {
            kill(fServer, signal);
            waitpid(fServer, nullptr, 0);
            fServer = -1;
        }
        if (fNumberPipe >= 0) {
            close(fNumberPipe);
            fNumberPipe = -1;
        }
    }

    pid_t fServer = -1;
    int fNumberPipe = -1;
    std::string fNumber;
};

// A window manager on a display, ended with the object: started once
// ready (the window manager has taken the display) answers true.
class OwnWindowManager {
public:
    static bool IsInstalled() { return std::system("command -v openbox > /dev/null 2>&1") == 0; }

    OwnWindowManager(const std::string& display, const std::function<bool()>& ready)
    {
        // A loaded display server may turn the first connection away: a
        // window manager that ends before it is ready starts again. A busy
        // machine may take long to start one: a minute is allowed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fRunning && std::chrono::steady_clock::now() < deadline) {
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
