#pragma once

#include <memory>

class QLocale;
class QTranslator;

// Qt's own words (the boxes' buttons, the file and print dialogs) in the
// language of that locale, from the translations Debian installs beside Qt;
// null where Qt has none for it, and for the C locale, in which Qt speaks
// English as it is. The program's own texts have no translation.
std::unique_ptr<QTranslator> qtTranslation(const QLocale& locale);
