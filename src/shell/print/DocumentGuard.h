#pragma once

#include "print/TPrinter.h"

// Ends a started document on every way out of the Print command: unless
// EndDoc ran, the document is dropped, so a failure while drawing prints
// nothing and leaves the printer ready for the next Print.
class DocumentGuard {
public:
    explicit DocumentGuard(TPrinter& printer) : m_printer(printer) {}
    ~DocumentGuard()
    {
        if (m_printer.Printing())
            m_printer.Abort();
    }
    DocumentGuard(const DocumentGuard&) = delete;
    DocumentGuard& operator=(const DocumentGuard&) = delete;

private:
    TPrinter& m_printer;
};
