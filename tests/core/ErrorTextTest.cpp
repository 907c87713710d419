#include "program/ErrorText.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

TEST(ErrorBoxText, AddsAPeriodOnlyAfterCharactersAboveThePeriod)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"disk full", "disk full."},
        {"error 42", "error 42."},
        {"done.", "done."},
        {"stop!", "stop!"},
        {"a-", "a-"},
        {"trailing ", "trailing "},
        {"line\n", "line\n"},
        {"ビットマップイメージが不正です", "ビットマップイメージが不正です."},
        {"終わりました。", "終わりました。."},
        {"a/", "a/."},
        {"x:", "x:."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown) << '"' << c.message << '"';
}

TEST(ApplicationTitle, NameUpToTheFirstDotWithAllButTheFirstLetterLowered)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/tools/SAMPLE.Main.EXE", "Sample"},
        {"/home/user/build/Zunpako", "Zunpako"},
        {"/a.b/c/ZUNPAKO", "Zunpako"},
        {"zunpako.bin", "zunpako"},
        {"/x/.hidden", ""},
        {"/x/筆Ab", "筆ab"},
        {"/x/ÄBC", "Äbc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitle(c.path), c.title) << c.path;
}

// In a single-byte Turkish locale the C library lowers I to 0xFD (a dotless i
// in ISO-8859-9), which is no UTF-8 in a box title; the title lowers ASCII
// capitals alone. The locale is compiled from Debian's locale sources into a
// scratch folder, where LOCPATH lets the C library find it.
TEST(ApplicationTitle, LowersOnlyAsciiCapitalsWhateverTheLocale)
{
    ScratchFolder folder;
    const std::string compile =
        "localedef -i tr_TR -f ISO-8859-9 '" + folder.file("tr_TR.ISO-8859-9") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << "localedef could not make tr_TR.ISO-8859-9";
    ASSERT_EQ(setenv("LOCPATH", folder.path().c_str(), 1), 0);
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9"), nullptr);
    const int turkishLowerI = std::tolower('I');
    const std::string title = applicationTitle("/opt/IDIOM/KIWI.bin");
    std::setlocale(LC_CTYPE, before.c_str());
    unsetenv("LOCPATH");

    EXPECT_EQ(turkishLowerI, 0xFD) << "the locale lowers I as in ASCII: the test shows nothing";
    EXPECT_EQ(title, "Kiwi");
}

} // namespace
