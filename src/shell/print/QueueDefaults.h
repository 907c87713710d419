#pragma once

#include <QPageLayout>

class QString;

// The orientation a print queue gives a job that asks for none: its
// orientation-requested default, as CUPS keeps it (lpadmin -o
// orientation-requested-default=4 makes it landscape). Portrait when the
// queue names none, or there is no such queue.
QPageLayout::Orientation queueDefaultOrientation(const QString& printerName);
