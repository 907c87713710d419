// Writes the Python module through which the end-to-end tests know what the
// program shows: its version, its own texts, and how the version window's
// label draws the version.
//
//   MakeTestFacts <version> <module.py>
//
// The texts come from the messages the program itself uses; the label's ink
// from the real version window, drawn on the offscreen platform with the
// window font's stand-in that the application object sets up. Glyphs sit at
// fractional positions, so a character's pixels depend on what precedes it:
// the label is drawn with the whole version, as the program shows it.

#include "app/Application.h"
#include "app/QtDesktop.h"
#include "program/Messages.h"
#include "windows/Version.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A pixel counts as ink where all three channels are below this, as the
// harness's is_dark(colour, 128) has it.
constexpr int InkLimit = 128;

// A Python string literal: UTF-8 passes as it is, the rest is escaped.
std::string pythonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool isInk(QRgb pixel)
{
    return qRed(pixel) < InkLimit && qGreen(pixel) < InkLimit && qBlue(pixel) < InkLimit;
}

// The label's ink as rows of "#" (ink) and "." (none).
std::string inkRows(const QImage& image)
{
    std::ostringstream out;
    out << "(\n";
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += isInk(image.pixel(x, y)) ? '#' : '.';
        out << "    " << pythonText(row) << ",\n";
    }
    out << ")\n";
    return out.str();
}

std::string versionLabelInk(const std::string& version)
{
    TfrmVersion dialog;
    dialog.lbVersion->setText(QString::fromStdString(version));
    const QImage label = dialog.lbVersion->grab().toImage();
    if (label.size() != dialog.lbVersion->size())
        throw std::runtime_error("the version label was drawn at another size");
    return "VERSION_LABEL_INK = " + inkRows(label);
}

std::string texts()
{
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"ExitQuestion", msg::ExitQuestion},
        {"ExitCaption", msg::ExitCaption},
        {"PictureFilter", msg::PictureFilter},
        {"FOpenError", msg::FOpenError},
        {"FCreateError", msg::FCreateError},
        {"InvalidGraphic", msg::InvalidGraphic},
        {"ReadError", msg::ReadError},
        {"WriteError", msg::WriteError},
        {"OSError", msg::OSError},
        {"InvalidPrinter", msg::InvalidPrinter},
    };
    std::ostringstream out;
    for (const auto& t : texts)
        out << t.name << " = " << pythonText(t.text) << "\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: MakeTestFacts <version> <module.py>\n";
        return 2;
    }
    const std::string version = argv[1];
    const std::string path = argv[2];
    QApplication qtApplication(argc, argv);
    QtDesktop desktop;
    TApplication application(desktop);
    try {
        std::ofstream module(path, std::ios::trunc);
        module << "\"\"\"What the program shows, as the build knows it: its version, its own texts\n"
                  "(the messages it uses, by the same names) and the version window's label\n"
                  "showing the version, as rows of ink (\"#\") and blank (\".\") pixels.\n"
                  "Written by tools/MakeTestFacts.cpp; do not edit.\"\"\"\n\n";
        module << "VERSION = " << pythonText(version) << "\n\n";
        module << texts() << "\n";
        module << versionLabelInk(version);
        module.close();
        if (!module)
            throw std::runtime_error("cannot write " + path);
    } catch (const std::exception& failure) {
        std::cerr << "MakeTestFacts: " << failure.what() << "\n";
        std::remove(path.c_str());
        return 1;
    }
    return 0;
}
