/*
 * Looks up a queue's saved options through CUPS and reduces its orientation-requested value to
 * portrait or landscape.
 */
#include "print/QueueDefaults.h"

#include <QByteArray>
#include <QString>

#include <cups/cups.h>

#include <cstdlib>

namespace {

// IPP's orientation-requested values.
enum class OrientationRequested { Portrait = 3, Landscape = 4, ReverseLandscape = 5, ReversePortrait = 6 };

} // namespace

QPageLayout::Orientation queueDefaultOrientation(const QString& printerName)
{
    // Qt names a queue's instance after a slash, as lpoptions does.
    const int slash = int(printerName.indexOf(QLatin1Char('/')));
    // "office/draft" asks for queue office, instance draft; a name without a slash is all queue.
    const QByteArray queue = (slash < 0 ? printerName : printerName.left(slash)).toLocal8Bit();
    const QByteArray instance = slash < 0 ? QByteArray() : printerName.mid(slash + 1).toLocal8Bit();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        return QPageLayout::Portrait;
    const char* value = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    // A missing option or text that is no number gives 0, which matches no enumerator and so ends
    // as portrait; "5" ends as landscape.
    const auto requested = OrientationRequested(value ? std::atoi(value) : 0);
    // The value points into the destination's own options, so it must be converted before they are
    // freed.
    cupsFreeDests(1, dest);
    const bool landscape =
        requested == OrientationRequested::Landscape || requested == OrientationRequested::ReverseLandscape;
    return landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}
