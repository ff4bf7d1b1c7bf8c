// The levels and kinds of the program's log lines, and the callback through which code below
// the log writer hands it a line. Every layer may name them; only src/logging writes files.
#pragma once

#include <functional>
#include <string_view>

enum LogKind {
    LogKindReceive = 0,
    LogKindSend = 1,
    LogKindRss = 2,
    LogKindTiming = 3,  // dropped
    LogKindAdmin = 6,
    LogKindUpdate = 7,
    LogKindReporting = 8,
};

enum LogLevel {
    LogLevelNormal = 1,
    LogLevelError = 2,
    LogLevelVerbose = 3,
    LogLevelDetail = 4,
};

enum TransferDirection { TransferReceive = 0, TransferSend = 1 };

// Receives a log line: level, log kind and text. Its owner forwards it to
// CLogging::WriteOldLogEntry.
using LogLineWriter = std::function<void(int level, int kind, std::string_view text)>;
