#pragma once

#include <optional>
#include <string>

class QString;

// What the print system (CUPS) answered when it would not do what was
// asked: its IPP status code and its own words for it.
struct QueueRefusal {
    int status = 0;
    std::string reason;
};

// Asks the named queue's scheduler for the queue's state now. A refusal
// when the scheduler cannot be reached or answers with an error; nothing
// when it answers, or when it has no such queue (which the caller finds
// out by itself). The answer also leaves this thread's last CUPS status
// fresh, so lastRefusal() after a job tells of that job alone.
std::optional<QueueRefusal> askQueue(const QString& printerName);

// The last answer CUPS gave this thread, when it was a refusal. Qt's CUPS
// print engine hands the document over (cupsPrintFile) inside
// QPainter::end() and keeps the answer to itself; this is where it lies.
std::optional<QueueRefusal> lastRefusal();
