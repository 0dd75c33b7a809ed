#pragma once
// The loopback preset-exchange server (exchange_server.py) as a child
// process: started in a folder of its own, its port read from the file it
// writes, stopped when the object goes. Its log holds one line per request.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

class LoopbackExchangeServer {
public:
    // folder: an existing folder for the port and log files.
    LoopbackExchangeServer(const std::string& script, const std::string& folder)
        : fPortFile(folder + "/port"), fLogFile(folder + "/log")
    {
        // The system's interpreter: a version manager's shim takes seconds to start.
        const char* python = KESTRUNE_PYTHON3;
        fChild = fork();
        if (fChild == 0) {
            execlp(python, python, script.c_str(), fPortFile.c_str(), fLogFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000 && port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            port = ReadAll(fPortFile);
        }
    }
    ~LoopbackExchangeServer()
    {
        if (fChild > 0) {
            kill(fChild, SIGTERM);
            waitpid(fChild, nullptr, 0);
        }
    }
    LoopbackExchangeServer(const LoopbackExchangeServer&) = delete;
    LoopbackExchangeServer& operator=(const LoopbackExchangeServer&) = delete;

    std::string Log() const { return ReadAll(fLogFile); }
    void ClearLog() const { std::ofstream(fLogFile, std::ios::trunc); }
    const std::string& LogPath() const { return fLogFile; }

    // Empty when the server did not start.
    std::string port;

private:
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fPortFile;
    std::string fLogFile;
    pid_t fChild = -1;
};
