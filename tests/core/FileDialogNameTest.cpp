#include "files/FileDialogName.h"
#include "program/Messages.h"

#include <gtest/gtest.h>

namespace {

TEST(FilterPattern, PicksTheEntrysPatternCountedFromOne)
{
    const struct {
        const char* filter;
        int index;
        const char* pattern;
    } cases[] = {
        {msg::PictureFilter, 1, "*.bmp"},
        {msg::PictureFilter, 2, "*.jpg"},
        {msg::PictureFilter, 0, ""},
        {msg::PictureFilter, 3, ""},
        {msg::PictureFilter, -1, ""},
        {"All|*.*", 1, "*.*"},
        {"Pictures|*.jpg;*.jpeg|Any|*", 2, "*"},
        {"Only a description", 1, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterPattern(c.filter, c.index), c.pattern) << c.filter << " entry " << c.index;
}

TEST(ConfirmedFileName, ANameWithoutExtensionTakesTheChosenEntrys)
{
    const struct {
        const char* typed;
        const char* pattern;
        const char* defaultExt;
        const char* confirmed;
    } cases[] = {
        // The entry decides, whatever the dialog's default.
        {"/home/u/noext", "*.jpg", "bmp", "/home/u/noext.jpg"},
        {"/home/u/noext", "*.bmp", "bmp", "/home/u/noext.bmp"},
        {"/home/u/lower", "*.bmp", "jpg", "/home/u/lower.bmp"},
        {"/home/u/lower", "*.jpg", "jpg", "/home/u/lower.jpg"},
        // A name with an extension stays as typed, whichever entry is chosen.
        {"/home/u/picture.bmp", "*.jpg", "bmp", "/home/u/picture.bmp"},
        {"/home/u/picture.JPG", "*.bmp", "jpg", "/home/u/picture.JPG"},
        {"/home/u/archive.tar", "*.bmp", "bmp", "/home/u/archive.tar"},
        {"/home/u/trailing.", "*.bmp", "bmp", "/home/u/trailing."},
        {"/home/u/.hidden", "*.bmp", "bmp", "/home/u/.hidden"},
        // A dot in a folder's name is not the file's extension.
        {"/home/u/my.pictures/sheet", "*.jpg", "bmp", "/home/u/my.pictures/sheet.jpg"},
        // An entry that names no single extension leaves it to the default.
        {"/home/u/sheet", "*.*", "bmp", "/home/u/sheet.bmp"},
        {"/home/u/sheet", "*", "jpg", "/home/u/sheet.jpg"},
        {"/home/u/sheet", "*.b?p", "bmp", "/home/u/sheet.bmp"},
        {"/home/u/sheet", "", "bmp", "/home/u/sheet.bmp"},
        {"/home/u/sheet", "*.*", "", "/home/u/sheet"},
        // Of several patterns the first one counts.
        {"/home/u/sheet", "*.jpeg;*.jpg", "bmp", "/home/u/sheet.jpeg"},
        // Multi-byte names are left whole.
        {"/home/u/筆", "*.jpg", "bmp", "/home/u/筆.jpg"},
        {"sheet", "*.jpg", "bmp", "sheet.jpg"},
        // Nothing typed after the folder: no name to complete.
        {"/home/u/", "*.jpg", "bmp", "/home/u/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(confirmedFileName(c.typed, c.pattern, c.defaultExt), c.confirmed)
            << c.typed << " with " << c.pattern << ", default " << c.defaultExt;
}

} // namespace
