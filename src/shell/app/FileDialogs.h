#pragma once

#include <string>

class QWidget;

// A file dialog's settings and what the user last confirmed in it.
struct FileDialog {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string DefaultExt;
    std::string Filter;   // "description|pattern|description|pattern"
    int FilterIndex = 1;  // the chosen file-type entry, counted from 1
    std::string FileName; // the full path last confirmed
};

// The file dialogs the program asks its user for a picture's name with.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Shows a file dialog, as a dialog of owner as a message box is; on
    // confirmation updates FileName and FilterIndex and returns true. A name
    // confirmed without an extension gets the one of the chosen file-type
    // entry (see confirmedFileName). A cancel changes nothing.
    virtual bool execute(FileDialog& dialog, QWidget* owner) = 0;
};
