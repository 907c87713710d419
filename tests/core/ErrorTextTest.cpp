#include "app/ErrorText.h"

#include <gtest/gtest.h>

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

} // namespace
