// The board's command line: serve, work and admin, each with its options.
#pragma once

#include <cstdint>
#include <string>

enum class BoardCommand { Serve, Work, Admin, Help };

struct BoardOptions {
    BoardCommand command = BoardCommand::Help;
    std::string db;
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string web;
    int workers = -1; // -1: the number of cores
    int verifyMilliseconds = 60000;
    int leaseSeconds = 0; // 0: the verify limit and a minute more
    int submitsPerMinute = 30;
    int readsPerMinute = 0;
    std::string adminAction; // hide, ban or stats
    int64_t adminId = 0;
};

// False with a one-line message for a bad command line.
bool parseBoardOptions(int argc, char** argv, BoardOptions& options, std::string& error);
std::string boardUsage();
